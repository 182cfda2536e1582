/*
 * Decides whether an edited field is stored in its entry or removed, by comparing with the entry
 * as it was shown.
 */
#include "editors/EntryKeys.h"

namespace EntryKeys {

namespace {

bool IsEmpty(const PlistValue& value)
{
    switch (value.type()) {
    case PlistValue::Type::String:
        return value.toString().isEmpty();
    case PlistValue::Type::Boolean:
        return !value.toBool();
    case PlistValue::Type::Array:
    case PlistValue::Type::Dictionary:
        return value.size() == 0;
    // Numbers and other kinds never count as empty, so a 0 is written.
    default:
        return false;
    }
}

} // namespace

void Write(PlistValue& entry, const PlistValue& shown, const QString& key, const PlistValue& value)
{
    if (!entry.isDictionary() || value.isNull())
        return;
    // The test asks shown, not entry, because entry may already hold the key from an earlier edit.
    if (IsEmpty(value) && !(shown.isDictionary() && shown.contains(key)))
        entry.remove(key);
    else
        entry.insert(key, value);
}

} // namespace EntryKeys
