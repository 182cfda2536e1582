#pragma once

#include "support/PlistValue.h"
#include "support/Result.h"

#include <QByteArray>
#include <QString>

// Property-list files, binary or XML, read by our own readers (which refuse values that do not
// parse rather than guessing); XML is written in the platform's layout.
// Every file is written atomically.
namespace PlistIO {

// Containers nested deeper than this are refused when reading; real property lists stay far below.
inline constexpr int MaxNesting = 512;

// Reads an XML or binary property list of any root kind. Damaged input gives a failure with a
// message the user can read. Integers above the signed 64-bit range stay (unsigned) integers; a UID of a
// keyed archive becomes the platform's XML form of it, a dictionary whose one key "CF$UID" holds
// the number.
Result<PlistValue> ReadPlistData(const QByteArray& bytes);
Result<PlistValue> ReadPlistFile(const QString& path);

// The XML form (see PlistXmlWriter).
QByteArray WriteXml(const PlistValue& v);

// Writes the XML form through a temporary file that replaces path only when complete.
Status WritePlistFile(const QString& path, const PlistValue& v);

} // namespace PlistIO
