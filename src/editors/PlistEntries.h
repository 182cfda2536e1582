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
// Rows of these types (arrays, dictionaries, numbers that are no 32-bit integer) show what the
// bundle holds; they store nothing, so they cannot be edited in place.
bool IsShownOnly(const QString& type);
// The row "Add Common Values" adds for a key of the catalogue: what the bundle's Info.plist holds
// under it, shown as a loaded row, when it holds the key (so that no empty value of another kind
// replaces the bundle's); otherwise the key with the catalogue's type and no value.
Row CommonKeyRow(const QString& key, const QString& type, const PlistValue& bundleInfo);
// The number a typed text begins with: blanks, an optional sign, digits; clamped to 32 bits;
// 0 when there are no digits.
qint32 ParseInteger(const QString& text);
// Whether a key is the one that is never stored.
bool IsExecutableKey(const QString& key);

} // namespace PlistEntries
