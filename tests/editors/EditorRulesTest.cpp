/*
 * Checks the conversions between the rows and texts an editor shows and the property lists that
 * are stored, without creating a widget. Each test hands rows or text to plain functions and
 * compares the result, so the expectations state what is written, what is left out and which of
 * two equal keys wins. The entitlement tests go both ways: Load fills a list of row states that
 * runs parallel to the table, and Build turns it back into a dictionary. Keys with no row of their
 * own travel beside the rows, from Unlisted into Build.
 */
#include "editors/EntitlementTable.h"
#include "editors/InfoPlistCatalogue.h"
#include "editors/PlistEntries.h"
#include "editors/TextLines.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// An empty text gives an empty string value, which the tests keep apart from the null PlistValue
// that stands for nothing stored.
PlistValue str(const char* s)
{
    return PlistValue::string(QString::fromUtf8(s));
}

// Looks for key and type letter together, because one key can stand in two rows:
// ubiquity-container-identifiers has an 'a' row and a 'b' row.
int rowOf(const char* key, char type)
{
    const QList<EntitlementTable::Entry>& entries = EntitlementTable::Entries();
    for (int i = 0; i < entries.size(); ++i)
        if (entries.at(i).Key == QLatin1String(key) && entries.at(i).Type == QLatin1Char(type))
            return i;
    // The callers use the result as a subscript straight away, so they must ask for a pair the
    // table holds.
    return -1;
}

} // namespace

// Each case builds a list of a single row, so an outcome depends on its own type and text alone. A
// key that was left out compares equal to the null value in the table.
TEST(PlistEntries, WriteRulesOfEveryType)
{
    struct Case
    {
        const char* type;
        const char* value;
        PlistValue stored; // null: nothing stored
    };
    // Type names match in either case. An integer is read from the front of the text: "12abc"
    // gives 12, "1.5" stops at the point and gives 1, and "abc" has no digits and gives 0. Numbers
    // beyond 32 bits are clamped, so 99999999999 becomes 2147483647. For a boolean, "YES" gives
    // true, while "true" and "1" give false. An empty type, an array and a "Number" store nothing.
    const Case cases[] = {
        {"Integer", "12abc", PlistValue::integer(12)},
        {"integer", "abc", PlistValue::integer(0)},
        {"Integer", "-7", PlistValue::integer(-7)},
        {"Integer", "+7", PlistValue::integer(7)},
        {"Integer", "  42", PlistValue::integer(42)},
        {"Integer", "1.5", PlistValue::integer(1)},
        {"Integer", "99999999999", PlistValue::integer(std::numeric_limits<qint32>::max())},
        {"Integer", "-99999999999999999999", PlistValue::integer(std::numeric_limits<qint32>::min())},
        {"String", "text", str("text")},
        {"STRING", "", str("")},
        {"Boolean", "YES", PlistValue::boolean(true)},
        {"Boolean", "true", PlistValue::boolean(false)},
        {"Boolean", "1", PlistValue::boolean(false)},
        {"Boolean", "", PlistValue::boolean(false)},
        {"", "x", PlistValue()},
        {"Array", "<plist/>", PlistValue()},
        {"Number", "1.5", PlistValue()},
    };
    for (const Case& c : cases) {
        const PlistValue list =
            PlistEntries::Build({{QStringLiteral("K"), QString::fromUtf8(c.type), QString::fromUtf8(c.value)}});
        EXPECT_EQ(list.value(QStringLiteral("K")), c.stored) << c.type << " " << c.value;
    }
}

// Rows are taken from top to bottom, so a repeated key ends with its last value. The executable's
// key is refused even in lower case, and an empty key counts as an ordinary one.
TEST(PlistEntries, RowsKeysAndTheExecutable)
{
    const PlistValue list = PlistEntries::Build({
        {QStringLiteral("CFBundleName"), QStringLiteral("String"), QStringLiteral("first")},
        {QStringLiteral("cfbundleexecutable"), QStringLiteral("String"), QStringLiteral("x")},
        {QString(), QStringLiteral("String"), QStringLiteral("empty key")},
        {QStringLiteral("CFBundleName"), QStringLiteral("String"), QStringLiteral("second")},
    });
    EXPECT_EQ(list.value(QStringLiteral("CFBundleName")), str("second"));
    EXPECT_EQ(list.value(QString()), str("empty key"));
    EXPECT_FALSE(list.contains(QStringLiteral("cfbundleexecutable")));
    // Four rows went in; one was replaced by a later row of its key and one was refused, which
    // leaves two.
    EXPECT_EQ(list.size(), 2);
}

// Takes one value of each kind through RowsFrom and back through Build, to show which kinds
// survive the trip and which are for display.
TEST(PlistEntries, LoadedValuesOfEveryKind)
{
    // Long enough that a limit on the text anywhere on the way would show up in the comparison
    // after Build.
    const QString huge(200000, QLatin1Char('x'));
    // 5000000000 is above the 32-bit maximum of 2147483647. It therefore gets the type "Number",
    // which Build does not store, instead of being clamped to a wrong value.
    const PlistValue entries = PlistValue::dictionary({
        {QStringLiteral("CFBundleExecutable"), str("App")},
        {QStringLiteral("Int"), PlistValue::integer(5)},
        {QStringLiteral("Big"), PlistValue::integer(5000000000LL)},
        {QStringLiteral("Real"), PlistValue::real(1.5)},
        {QStringLiteral("Bool"), PlistValue::boolean(false)},
        {QStringLiteral("Huge"), PlistValue::string(huge)},
        {QStringLiteral("List"), PlistValue::array({str("a"), PlistValue::integer(1)})},
        {QStringLiteral("When"), PlistValue::date(QDateTime::fromSecsSinceEpoch(0, Qt::UTC))},
    });
    const QList<PlistEntries::Row> rows = PlistEntries::RowsFrom(entries);
    // Collected by key so that the checks do not depend on the order in which RowsFrom gives the
    // rows.
    QMap<QString, PlistEntries::Row> byKey;
    for (const PlistEntries::Row& row : rows)
        byKey.insert(row.Key, row);
    // The executable gets no row at all, in step with Build, which would refuse it.
    EXPECT_FALSE(byKey.contains(QStringLiteral("CFBundleExecutable")));
    EXPECT_EQ(byKey.value(QStringLiteral("Int")).Type, QStringLiteral("Integer"));
    EXPECT_EQ(byKey.value(QStringLiteral("Big")).Type, QStringLiteral("Number"));
    EXPECT_EQ(byKey.value(QStringLiteral("Real")).Value, QStringLiteral("1.5"));
    // A boolean is shown as a word, and "No" is read back as false by the same rule that turns
    // other texts into false.
    EXPECT_EQ(byKey.value(QStringLiteral("Bool")).Value, QStringLiteral("No"));
    EXPECT_EQ(byKey.value(QStringLiteral("List")).Type, QStringLiteral("Array"));
    // An array is shown as its XML text. That text is for reading; Build does not parse it back.
    EXPECT_TRUE(byKey.value(QStringLiteral("List")).Value.contains(QLatin1String("<string>a</string>")));
    // A date gets an empty type, which is one of the types Build stores nothing for.
    EXPECT_EQ(byKey.value(QStringLiteral("When")).Type, QString());

    // What is stored again: plain values as they were; numbers that do not fit, arrays and dates
    // not at all, so the bundle keeps its own.
    const PlistValue list = PlistEntries::Build(rows);
    EXPECT_EQ(list.value(QStringLiteral("Int")), PlistValue::integer(5));
    EXPECT_EQ(list.value(QStringLiteral("Bool")), PlistValue::boolean(false));
    EXPECT_EQ(list.value(QStringLiteral("Huge")), PlistValue::string(huge));
    // The keys must be absent, not merely different. The real 1.5, for one, is left out and not
    // cut down to the integer 1.
    for (const char* key : {"Big", "Real", "List", "When"})
        EXPECT_FALSE(list.contains(QString::fromUtf8(key))) << key;
}

// A common key the bundle already holds is added as the bundle holds it, never as an empty value
// of the catalogue's kind; arrays, dictionaries and odd numbers show only and store nothing.
TEST(PlistEntries, CommonKeysTakeWhatTheBundleHolds)
{
    // LSUIElement is held as the text "1" although the catalogue calls it a Boolean, so the two
    // sources disagree about its type on purpose.
    const PlistValue bundle = PlistValue::dictionary({
        {QStringLiteral("LSArchitecturePriority"), PlistValue::array({str("arm64"), str("x86_64")})},
        {QStringLiteral("LSUIElement"), str("1")},
        {QStringLiteral("CFBundleIdentifier"), str("org.example.app")},
        {QStringLiteral("LSMinimumSystemVersionByArchitecture"),
         PlistValue::dictionary({{QStringLiteral("x86_64"), str("10.9")}})},
    });
    // The first four cases find the key in the bundle, whose type then wins over catalogueType.
    // The last two find nothing, once because the key is missing and once because there is no
    // bundle dictionary, and fall back to the catalogue's type with an empty text. The flag stored
    // means that the key is present: an empty Boolean is stored as false and still counts.
    const struct
    {
        const char* key;
        const char* catalogueType;
        PlistValue info;
        const char* type;
        const char* value; // null: not compared
        bool stored;
    } cases[] = {
        {"LSArchitecturePriority", "String", bundle, "Array", nullptr, false},
        {"LSMinimumSystemVersionByArchitecture", "String", bundle, "Dictionary", nullptr, false},
        {"LSUIElement", "Boolean", bundle, "String", "1", true},
        {"CFBundleIdentifier", "String", bundle, "String", "org.example.app", true},
        {"LSBackgroundOnly", "Boolean", bundle, "Boolean", "", true},
        {"CFBundleIdentifier", "String", PlistValue(), "String", "", true},
    };
    for (const auto& c : cases) {
        const PlistEntries::Row row =
            PlistEntries::CommonKeyRow(QString::fromUtf8(c.key), QString::fromUtf8(c.catalogueType), c.info);
        EXPECT_EQ(row.Key, QString::fromUtf8(c.key));
        EXPECT_EQ(row.Type, QString::fromUtf8(c.type)) << c.key;
        if (c.value) {
            EXPECT_EQ(row.Value, QString::fromUtf8(c.value)) << c.key;
        }
        // Both checks use the same flag, so IsShownOnly and Build have to agree. A row offered for
        // editing whose value is then dropped would fail here.
        EXPECT_EQ(PlistEntries::IsShownOnly(row.Type), !c.stored) << c.key;
        EXPECT_EQ(PlistEntries::Build({row}).contains(row.Key), c.stored) << c.key;
    }
    // The type is recognised in lower case too. An empty type is not shown-only, even though Build
    // stores nothing for it.
    EXPECT_TRUE(PlistEntries::IsShownOnly(QStringLiteral("number")));
    EXPECT_FALSE(PlistEntries::IsShownOnly(QString()));
}

// A carriage return followed by a line feed is one line end, so the third text gives three lines
// and not five.
TEST(TextLines, LineEndsAndEmptyLines)
{
    const QStringList expected{QStringLiteral("one"), QString(), QStringLiteral("two")};
    EXPECT_EQ(TextLines::Split(QStringLiteral("one\n\ntwo")), expected);
    EXPECT_EQ(TextLines::Split(QStringLiteral("one\r\rtwo")), expected);
    EXPECT_EQ(TextLines::Split(QStringLiteral("one\r\n\r\ntwo")), expected);
    // A line end at the very end opens one more, empty line: "one", "", "two" and "" make four.
    EXPECT_EQ(TextLines::Split(QStringLiteral("one\n\ntwo\n")).size(), 4);
    // An empty text has no lines, unlike QString::split, which would return one empty string.
    EXPECT_TRUE(TextLines::Split(QString()).isEmpty());
    // Only empty lines are skipped. Blanks around a name are kept, and different line ends may be
    // mixed in one text.
    EXPECT_EQ(TextLines::SplitSkippingEmpty(QStringLiteral(" jpg\r\n\rjpeg ")),
              (QStringList{QStringLiteral(" jpg"), QStringLiteral("jpeg ")}));
    // Elements that are not strings are passed over without leaving an empty line, so the 3
    // vanishes between "a" and "b".
    EXPECT_EQ(TextLines::Join(PlistValue::array({str("a"), PlistValue::integer(3), str("b")})), QStringLiteral("a\nb"));
}

TEST(EntitlementTable, TheTableAndItsDictionary)
{
    const QList<EntitlementTable::Entry>& entries = EntitlementTable::Entries();
    // The lines below address rows by position, so the test stops here if the table has another
    // length.
    ASSERT_EQ(entries.size(), 39);
    EXPECT_EQ(EntitlementTable::ShortName(entries.at(0).Key), QStringLiteral("app-sandbox"));
    EXPECT_EQ(EntitlementTable::ShortName(entries.at(37).Key), QStringLiteral("ubiquity-container-identifiers"));

    // State i belongs to entry i, which is why the list has the size of the table. Fresh states
    // are unticked and build an empty dictionary.
    QList<EntitlementTable::RowState> rows(entries.size());
    EXPECT_EQ(EntitlementTable::Build(rows), PlistValue::dictionary());
    rows[13].Ticked = true;
    rows[rowOf("com.apple.security.application-groups", 'a')] = {true, true, QStringLiteral("one\r\n\r\ntwo")};
    rows[rowOf("com.apple.developer.ubiquity-kvstore-identifier", 's')].Ticked = true;
    const PlistValue dict = EntitlementTable::Build(rows);
    EXPECT_EQ(dict.value(QStringLiteral("com.apple.security.device.usb")), PlistValue::boolean(true));
    // Two line ends make three elements; the empty one in the middle is kept.
    EXPECT_EQ(dict.value(QStringLiteral("com.apple.security.application-groups")),
              PlistValue::array({str("one"), str(""), str("two")}));
    // A ticked text row with nothing typed still stores its key, with an empty string.
    EXPECT_EQ(dict.value(QStringLiteral("com.apple.developer.ubiquity-kvstore-identifier")), str(""));

    // Of two ticked rows of one key, the later one stands.
    rows[rowOf("com.apple.developer.ubiquity-container-identifiers", 'b')].Ticked = true;
    // Build sees the states and not the order of ticking, so "later" means lower in the table.
    // With the 'b' row alone the value is true; once the 'a' row is ticked as well, its empty
    // array replaces it.
    EXPECT_EQ(EntitlementTable::Build(rows).value(QStringLiteral("com.apple.developer.ubiquity-container-identifiers")),
              PlistValue::boolean(true));
    rows[rowOf("com.apple.developer.ubiquity-container-identifiers", 'a')].Ticked = true;
    EXPECT_EQ(EntitlementTable::Build(rows).value(QStringLiteral("com.apple.developer.ubiquity-container-identifiers")),
              PlistValue::array());
}

TEST(EntitlementTable, LoadingRoundTripsAndNeverUnticks)
{
    // Covers a denied entitlement, two keys whose value type has to choose the row, an array with
    // a number among its strings, and a key without a row.
    const PlistValue stored = PlistValue::dictionary({
        {QStringLiteral("com.apple.security.app-sandbox"), PlistValue::boolean(false)},
        {QStringLiteral("com.apple.developer.ubiquity-container-identifiers"), PlistValue::boolean(true)},
        {QStringLiteral("com.apple.developer.ubiquity-kvstore-identifier"), str("store")},
        {QStringLiteral("com.apple.security.temporary-exception.apple-events"),
         PlistValue::array({str("a"), PlistValue::integer(1), str("b")})},
        {QStringLiteral("com.example.unknown"), PlistValue::boolean(true)},
    });
    QList<EntitlementTable::RowState> rows(EntitlementTable::Entries().size());
    // Ticked before loading, to show that Load adds to the states it is given and does not start
    // afresh.
    rows[5].Ticked = true;
    EntitlementTable::Load(stored, rows);
    EXPECT_TRUE(rows[5].Ticked) << "loading never unticks";
    // The type of the stored value decides which row of a key is ticked: true belongs to the 'b'
    // row and leaves the 'a' row alone, and a string does not tick the 'b' row.
    EXPECT_FALSE(rows[rowOf("com.apple.developer.ubiquity-container-identifiers", 'a')].Ticked);
    EXPECT_FALSE(rows[rowOf("com.apple.developer.ubiquity-kvstore-identifier", 'b')].Ticked);

    EXPECT_EQ(EntitlementTable::Unlisted(stored),
              PlistValue::dictionary({{QStringLiteral("com.example.unknown"), PlistValue::boolean(true)}}));
    // The rows have no place for an unlisted key, so it has to be passed to Build separately or it
    // would be lost on saving.
    const PlistValue built = EntitlementTable::Build(rows, EntitlementTable::Unlisted(stored));
    EXPECT_EQ(built.value(QStringLiteral("com.apple.security.app-sandbox")), PlistValue::boolean(false))
        << "a denied entitlement stays denied";
    EXPECT_EQ(built.value(QStringLiteral("com.apple.developer.ubiquity-container-identifiers")),
              PlistValue::boolean(true));
    EXPECT_EQ(built.value(QStringLiteral("com.apple.developer.ubiquity-kvstore-identifier")), str("store"));
    // The 1 does not come back, because a row keeps an array as lines of text and a number gives
    // no line.
    EXPECT_EQ(built.value(QStringLiteral("com.apple.security.temporary-exception.apple-events")),
              PlistValue::array({str("a"), str("b")}));
    EXPECT_EQ(built.value(QStringLiteral("com.example.unknown")), PlistValue::boolean(true))
        << "a key the table does not list is kept";

    // What is written reads back to the same dictionary.
    QList<EntitlementTable::RowState> again(EntitlementTable::Entries().size());
    // Compared with built and not with stored: the first pass dropped the number and added row 5,
    // and from then on nothing more may change.
    EntitlementTable::Load(built, again);
    EXPECT_EQ(EntitlementTable::Build(again, EntitlementTable::Unlisted(built)), built);
}

TEST(InfoPlistCatalogue, TablesAndHelp)
{
    const QList<InfoPlistCatalogue::CommonKey> keys = InfoPlistCatalogue::CommonKeys();
    // Pins the length of the catalogue, so that adding or removing an entry is noticed here.
    ASSERT_EQ(keys.size(), 35);
    int separators = 0, strings = 0, booleans = 0;
    QSet<QString> names;
    for (const InfoPlistCatalogue::CommonKey& key : keys) {
        // Each bool adds 0 or 1, which makes these plain counts.
        separators += key.IsSeparator();
        strings += key.Type == QLatin1String("String");
        booleans += key.Type == QLatin1String("Boolean");
        if (!key.Type.isEmpty())
            names.insert(key.Text);
    }
    EXPECT_EQ(separators, 4);
    EXPECT_EQ(strings, 20);
    EXPECT_EQ(booleans, 10);
    // 20 strings and 10 booleans give 30 different names, so no typed key is offered twice.
    EXPECT_EQ(names.size(), 30);

    const QList<InfoPlistCatalogue::Category> categories = InfoPlistCatalogue::Categories();
    // Positions matter, because a menu's answer is an index into this list. A title that starts
    // with "-" is a heading; the first one has no identifier to store.
    ASSERT_EQ(categories.size(), 42);
    EXPECT_EQ(categories.at(0).Title, QStringLiteral("-General Categories"));
    EXPECT_TRUE(categories.at(0).Identifier.isEmpty());
    EXPECT_EQ(categories.at(7).Identifier, QStringLiteral("public.app-category.graphics-design"));
    EXPECT_EQ(categories.at(22).Title, QStringLiteral("-Games Categories"));
    EXPECT_EQ(categories.at(36).Identifier, QStringLiteral("public.app-category.role-playing-games"));

    EXPECT_EQ(InfoPlistCatalogue::HelpDictionary().size(), 32);
    // Help is found whatever the case of the key.
    EXPECT_EQ(InfoPlistCatalogue::HelpFor(QStringLiteral("cfbundleidentifier")),
              InfoPlistCatalogue::HelpFor(QStringLiteral("CFBundleIdentifier")));
    EXPECT_TRUE(InfoPlistCatalogue::HelpFor(QStringLiteral("CFBundleIdentifier"))
                    .startsWith(QLatin1String("CFBundleIdentifier (String")));
    EXPECT_EQ(InfoPlistCatalogue::HelpFor(QStringLiteral("CFBundleGetInfoString")),
              QStringLiteral("Obsolete. Use NSHumanReadableCopyright instead.\n"));
    // A key without help gives an empty text and no placeholder.
    EXPECT_TRUE(InfoPlistCatalogue::HelpFor(QStringLiteral("LSUIPresentationMode")).isEmpty());
}
