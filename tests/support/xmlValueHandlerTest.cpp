/*
 * These tests cover the helpers that read and write single keys of a property-list dictionary.
 * Readers answer a missing key or a value of another kind with the empty value of their own type,
 * and they report a failure only when the container itself is not a dictionary. Writers change the
 * dictionary in place and ignore a target that is not one. RecordedFailures stands in for the
 * program's failure handler, so a test can check both which reports were made and that none were.
 */
#include "support/xmlValueHandler.h"
#include "support/Failure.h"

#include <gtest/gtest.h>

#include <limits>

using namespace xmlValueHandler;

namespace {

PlistValue str(const char* s)
{
    return PlistValue::string(QString::fromUtf8(s));
}

const QString Key = QStringLiteral("Key");

// Wraps one value under Key, so a table row can state just the value under test.
PlistValue dictWith(const PlistValue& v)
{
    return PlistValue::dictionary({{Key, v}});
}

// Records the unexpected failures reported while it lives, instead of ending the program.
class RecordedFailures
{
public:
    // The handler captures this object's address, so the object must stay where it is until the
    // destructor puts the old handler back. That is why copying is deleted.
    RecordedFailures()
    {
        mPrevious = SetUnexpectedFailureHandler(
            [this](const std::exception&, const QString& location) { locations.append(location); });
    }
    ~RecordedFailures() { SetUnexpectedFailureHandler(std::move(mPrevious)); }
    RecordedFailures(const RecordedFailures&) = delete;
    RecordedFailures& operator=(const RecordedFailures&) = delete;

    QStringList locations;

private:
    UnexpectedFailureHandler mPrevious;
};

} // namespace

TEST(xmlValueHandler, ReadersGiveTheEmptyValueForAnotherKind)
{
    // Each row lists what the readers should return for the same dictionary. The array and
    // dictionary flags say whether the stored container comes back or an empty one.
    struct Case
    {
        const char* what;
        PlistValue dict;
        QString string;
        bool boolean;
        bool array; // XMLGetArray gives back the stored elements
        bool dictionary;
    };
    const PlistValue list = PlistValue::stringArray({QStringLiteral("a")});
    const PlistValue inner = PlistValue::dictionary({{QStringLiteral("x"), str("y")}});
    const Case cases[] = {
        {"string", dictWith(str("text")), QStringLiteral("text"), false, false, false},
        {"string reading like true", dictWith(str("true")), QStringLiteral("true"), false, false, false},
        {"number 1", dictWith(PlistValue::integer(1)), QString(), true, false, false},
        {"number 2", dictWith(PlistValue::integer(2)), QString(), false, false, false},
        {"number -1", dictWith(PlistValue::integer(-1)), QString(), false, false, false},
        {"number 0", dictWith(PlistValue::integer(0)), QString(), false, false, false},
        {"real 1.0", dictWith(PlistValue::real(1.0)), QString(), true, false, false},
        {"real 1e300", dictWith(PlistValue::real(1e300)), QString(), false, false, false},
        {"real NaN", dictWith(PlistValue::real(std::numeric_limits<double>::quiet_NaN())), QString(), false, false,
         false},
        {"boolean true", dictWith(PlistValue::boolean(true)), QString(), true, false, false},
        {"boolean false", dictWith(PlistValue::boolean(false)), QString(), false, false, false},
        {"array", dictWith(list), QString(), false, true, false},
        {"dictionary", dictWith(inner), QString(), false, false, true},
        {"missing key", PlistValue::dictionary(), QString(), false, false, false},
        {"key differs in case", PlistValue::dictionary({{QStringLiteral("key"), str("text")}}), QString(), false, false,
         false},
    };
    RecordedFailures failures;
    for (const Case& c : cases) {
        EXPECT_EQ(XMLGetString(c.dict, Key), c.string) << c.what;
        EXPECT_EQ(XMLGetBoolean(c.dict, Key), c.boolean) << c.what;
        EXPECT_EQ(XMLGetArray(c.dict, Key), c.array ? list : PlistValue::array()) << c.what;
        EXPECT_EQ(XMLGetDictionary(c.dict, Key), c.dictionary ? inner : PlistValue::dictionary()) << c.what;
    }
    // A value of the wrong kind is an ordinary case and must not be reported.
    EXPECT_TRUE(failures.locations.isEmpty());
}

TEST(xmlValueHandler, ReturnedContainersAreCopies)
{
    const PlistValue dict =
        PlistValue::dictionary({{QStringLiteral("List"), PlistValue::stringArray({QStringLiteral("a")})},
                                {QStringLiteral("Inner"), PlistValue::dictionary({{QStringLiteral("x"), str("y")}})}});
    const PlistValue before = dict;

    PlistValue list = XMLGetArray(dict, QStringLiteral("List"));
    // Both returned containers are changed, one by adding and the other by adding and removing,
    // and the source must still equal the snapshot taken before.
    list.append(str("b"));
    PlistValue inner = XMLGetDictionary(dict, QStringLiteral("Inner"));
    inner.insert(QStringLiteral("z"), str("w"));
    inner.remove(QStringLiteral("x"));

    EXPECT_EQ(list.size(), 2);
    EXPECT_EQ(dict, before);
}

TEST(xmlValueHandler, PopupMatchingIgnoresCaseAndTakesTheFirstRow)
{
    struct Case
    {
        const char* what;
        PlistValue dict;
        QStringList rows;
        int expected;
    };
    const QStringList rows{QStringLiteral("Apple"), QStringLiteral("Banana"), QStringLiteral("banana")};
    const Case cases[] = {
        {"stored in lower case", dictWith(str("banana")), rows, 1},
        {"stored in upper case", dictWith(str("APPLE")), rows, 0},
        {"no row matches", dictWith(str("Cherry")), rows, -1},
        {"missing key, no empty row", PlistValue::dictionary(), rows, -1},
        {"missing key, an empty row", PlistValue::dictionary(), {QStringLiteral("Apple"), QString()}, 1},
        {"a number reads as the empty text", dictWith(PlistValue::integer(0)), {QStringLiteral("0"), QString()}, 1},
        {"no rows", dictWith(str("Apple")), {}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XMLGetMatchingIndexPopupMenu(c.dict, Key, c.rows), c.expected) << c.what;
}

TEST(xmlValueHandler, ReadersReportAMissingDictionaryUnderTheirOwnName)
{
    RecordedFailures failures;
    for (const PlistValue& notADict : {PlistValue(), PlistValue::array(), str("text")}) {
        // Cleared for each kind of value, so the list below holds the reports of one round, in
        // call order.
        failures.locations.clear();
        EXPECT_EQ(XMLGetString(notADict, Key), QString());
        EXPECT_FALSE(XMLGetBoolean(notADict, Key));
        EXPECT_EQ(XMLGetArray(notADict, Key), PlistValue::array());
        EXPECT_EQ(XMLGetDictionary(notADict, Key), PlistValue::dictionary());
        // The row list holds an empty text, which would match if the failed read were treated as
        // empty. The answer must still be -1, and the single report must carry this function's
        // name and not that of XMLGetString.
        EXPECT_EQ(XMLGetMatchingIndexPopupMenu(notADict, Key, {QString()}), -1);
        EXPECT_EQ(failures.locations, QStringList({QStringLiteral("xmlValueHandler.XMLGetString"),
                                                   QStringLiteral("xmlValueHandler.XMLGetBoolean"),
                                                   QStringLiteral("xmlValueHandler.XMLGetArray"),
                                                   QStringLiteral("xmlValueHandler.XMLGetDictionary"),
                                                   QStringLiteral("xmlValueHandler.XMLGetMatchingIndexPopupMenu")}));
    }
}

TEST(xmlValueHandler, WritersSetReplaceOrRemoveTheKey)
{
    PlistValue dict = PlistValue::dictionary({{QStringLiteral("Old"), PlistValue::integer(1)}});
    // An empty string is a value like others and is stored; for dictionaries and arrays, a null
    // value adds no key.
    AddString(dict, QStringLiteral("Empty"), QString());
    // Replacing also changes the kind of the value: Old was an integer and becomes a string.
    AddString(dict, QStringLiteral("Old"), QStringLiteral("replaced"));
    AddBoolean(dict, QStringLiteral("Flag"), true);
    const PlistValue inner = PlistValue::dictionary({{QStringLiteral("x"), str("y")}});
    AddDictionary(dict, QStringLiteral("Inner"), inner);
    AddDictionary(dict, QStringLiteral("NullInner"), PlistValue());
    const PlistValue list = PlistValue::stringArray({QStringLiteral("a")});
    AddArray(dict, QStringLiteral("List"), list);
    AddArray(dict, QStringLiteral("NullList"), PlistValue());

    PlistValue::Dict expected;
    expected.insert(QStringLiteral("Old"), str("replaced"));
    expected.insert(QStringLiteral("Empty"), PlistValue::string(QString()));
    expected.insert(QStringLiteral("Flag"), PlistValue::boolean(true));
    expected.insert(QStringLiteral("Inner"), inner);
    expected.insert(QStringLiteral("List"), list);
    EXPECT_EQ(dict, PlistValue::dictionary(expected));

    // An empty array removes the key, and changes nothing where there is no key.
    AddArray(dict, QStringLiteral("List"), PlistValue::array());
    AddArray(dict, QStringLiteral("Absent"), PlistValue::array());
    expected.remove(QStringLiteral("List"));
    EXPECT_EQ(dict, PlistValue::dictionary(expected));
}

TEST(xmlValueHandler, WritersOnANonDictionaryDoNothingQuietly)
{
    RecordedFailures failures;
    // The loop variable is a copy because the writers take their target by reference and may
    // change it.
    for (PlistValue target : {PlistValue(), PlistValue::array(), str("text")}) {
        const PlistValue before = target;
        AddString(target, Key, QStringLiteral("x"));
        AddBoolean(target, Key, true);
        AddDictionary(target, Key, PlistValue::dictionary());
        AddArray(target, Key, PlistValue::stringArray({QStringLiteral("a")}));
        EXPECT_EQ(target, before);
    }
    // Unlike the readers, the writers make no report when the target is not a dictionary.
    EXPECT_TRUE(failures.locations.isEmpty());
}

TEST(xmlValueHandler, ConversionsBetweenTextAndPropertyListArrays)
{
    const PlistValue mixed = PlistValue::array({str("one"), PlistValue::integer(2), str("three"), PlistValue::array()});
    // Elements that are not strings are skipped without leaving a gap, so four elements give two
    // texts.
    EXPECT_EQ(CFArrayToStringArray(mixed), QStringList({QStringLiteral("one"), QStringLiteral("three")}));
    // A null value and an empty array differ: the first gives a list with one empty text, the
    // second a list with nothing in it.
    EXPECT_EQ(CFArrayToStringArray(PlistValue()), QStringList{QString()});
    EXPECT_EQ(CFArrayToStringArray(PlistValue::array()), QStringList());

    const QStringList texts{QStringLiteral("a"), QString(), QStringLiteral("c")};
    EXPECT_EQ(StringArrayToCFArray(texts), PlistValue::array({str("a"), PlistValue::string(QString()), str("c")}));
    EXPECT_EQ(StringArrayToCFArray({}), PlistValue::array());
    // The empty text in the middle survives the round trip, so positions stay the same.
    EXPECT_EQ(CFArrayToStringArray(StringArrayToCFArray(texts)), texts);
}
