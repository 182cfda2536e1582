#pragma once

#include "support/PlistValue.h"

#include <QString>

// How the type editors write a field into the entry they show.
namespace EntryKeys {

// Writes value under key into entry. An empty value (an empty text, list or dictionary, or false)
// under a key that the entry did not hold when the pane showed it leaves the key out instead: a
// field cleared again, or an edit undone, gives back the entry as it was, never a key the user did
// not set. A null value changes nothing.
void Write(PlistValue& entry, const PlistValue& shown, const QString& key, const PlistValue& value);

} // namespace EntryKeys
