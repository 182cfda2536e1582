#pragma once

#include "support/PlistValue.h"

#include <QList>
#include <QString>

// The rules of the Property List pane: how a row (Key, Type, Value) is stored into the entries the
// bundle update writes, and how loaded entries become rows.
namespace PlistEntries {

struct Row
{
    QString Key;
    QString Type;
    QString Value;
};

// The entries of the rows, top to bottom (a later row wins a repeated key): "Integer" a 32-bit
// number, "String" a string, "Boolean" true exactly for "yes" in any case; any other Type stores
// nothing, nor does a key "CFBundleExecutable" in any case.
PlistValue Build(const QList<Row>& rows);
// One row per string key of the dictionary (null counts as empty), "CFBundleExecutable" left out.
// Arrays and dictionaries show as their XML text; a number that is no 32-bit integer shows as
// "Number" and, like them, stores nothing, so the bundle keeps its own value.
QList<Row> RowsFrom(const PlistValue& entries);
// The number a typed text begins with: blanks, an optional sign, digits; clamped to 32 bits;
// 0 when there are no digits.
qint32 ParseInteger(const QString& text);
// Whether a key is the one that is never stored.
bool IsExecutableKey(const QString& key);

} // namespace PlistEntries
