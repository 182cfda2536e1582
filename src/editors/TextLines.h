#pragma once

#include "support/PlistValue.h"

#include <QString>
#include <QStringList>

// Multi-line fields as string arrays.
namespace TextLines {

// Every line, empty ones included: CR LF, CR and LF each end one; an empty text has none.
QStringList Split(const QString& text);
// Only the lines that are not empty (CRs count as line ends).
QStringList SplitSkippingEmpty(const QString& text);
// The string elements of a value, one per line; empty for a value that is not an array.
QString Join(const PlistValue& array);

} // namespace TextLines
