/*
 * Checks how EntryKeys::Write treats an empty value: the key is removed if the entry lacked it
 * when it was shown, and kept with the empty value if it was there. The shown entry decides, not
 * the entry as edited since.
 */
#include "editors/EntryKeys.h"

#include <gtest/gtest.h>

namespace {

PlistValue Entry(std::initializer_list<std::pair<const char*, PlistValue>> entries)
{
    PlistValue d = PlistValue::dictionary();
    for (const auto& [key, value] : entries)
        d.insert(QString::fromLatin1(key), value);
    return d;
}

TEST(EntryKeys, AnEmptyValueLeavesOutOnlyAKeyTheShownEntryLacked)
{
    const PlistValue shown = Entry({{"Had", PlistValue::string(QStringLiteral("x"))}});
    // False and empty containers count as empty, but the number 0 does not and is stored.
    const struct
    {
        const char* name;
        const char* key;
        PlistValue value;
        bool present;
    } cases[] = {
        {"an empty text, new key", "New", PlistValue::string(QString()), false},
        {"false, new key", "New", PlistValue::boolean(false), false},
        {"an empty list, new key", "New", PlistValue::array(), false},
        {"an empty dictionary, new key", "New", PlistValue::dictionary(), false},
        {"an empty text, a key it had", "Had", PlistValue::string(QString()), true},
        {"a text, new key", "New", PlistValue::string(QStringLiteral("y")), true},
        {"true, new key", "New", PlistValue::boolean(true), true},
        {"zero, new key", "New", PlistValue::integer(0), true},
    };
    for (const auto& c : cases) {
        // The entry as edited since: the key set, then written again with the value.
        PlistValue entry = shown;
        // Puts the key in first, so that its absence afterwards proves Write removed it and did
        // not merely skip adding it.
        entry.insert(QString::fromLatin1(c.key), PlistValue::string(QStringLiteral("typed")));
        EntryKeys::Write(entry, shown, QString::fromLatin1(c.key), c.value);
        EXPECT_EQ(entry.contains(QString::fromLatin1(c.key)), c.present) << c.name;
        if (c.present) {
            EXPECT_EQ(entry.value(QString::fromLatin1(c.key)), c.value) << c.name;
        }
    }
    PlistValue entry = shown;
    // Null is not an empty value: it neither writes nor removes.
    EntryKeys::Write(entry, shown, QStringLiteral("Had"), PlistValue());
    EXPECT_EQ(entry, shown) << "a null value changes nothing";
}

} // namespace
