#pragma once

#include "support/PlistValue.h"

#include <QString>
#include <QStringList>

// Typed access to property-list dictionaries. Readers never hand back a missing value: a missing
// key or a value of another kind reads as the empty value of the wanted kind. Given something that
// is not a dictionary, a reader reports an unexpected failure under its own location text and
// returns the empty value. Writers set a key and swallow every failure.
namespace xmlValueHandler {

QString XMLGetString(const PlistValue& dict, const QString& key);
// A boolean's value; a number reads as true exactly when its integer part is 1.
bool XMLGetBoolean(const PlistValue& dict, const QString& key);
// A copy of the stored container (its entries are shared), always of the wanted kind.
PlistValue XMLGetArray(const PlistValue& dict, const QString& key);
PlistValue XMLGetDictionary(const PlistValue& dict, const QString& key);
// The first row whose text equals XMLGetString of the key, ignoring case; -1 when none does (and
// after a reported failure).
int XMLGetMatchingIndexPopupMenu(const PlistValue& dict, const QString& key, const QStringList& rowTexts);

void AddString(PlistValue& dict, const QString& key, const QString& value);
void AddBoolean(PlistValue& dict, const QString& key, bool value);
// Stores nothing unless value is a dictionary.
void AddDictionary(PlistValue& dict, const QString& key, const PlistValue& value);
// An empty array removes the key; a value that is not an array changes nothing.
void AddArray(PlistValue& dict, const QString& key, const PlistValue& array);

// The strings of the array in order, other elements skipped; for a value that is not an array,
// one empty string.
QStringList CFArrayToStringArray(const PlistValue& array);
PlistValue StringArrayToCFArray(const QStringList& strings);

} // namespace xmlValueHandler
