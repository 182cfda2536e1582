/*
 * Checks the functions that turn a project's paths and property lists into the texts of the
 * summary cards, and those that locate and read its icon. The small builders Dict, Str and List
 * let a test write nested property lists as literals. Wrong types and absent values are mixed into
 * the input throughout, because these functions answer them with an empty result or a skipped
 * entry, not an error. Only the icon picture test touches the disk, in a temporary directory that
 * is removed afterwards.
 */
#include "navigation/SummaryTexts.h"

#include "common/TestEnvironment.h"
#include "icons/IcnsCodec.h"
#include "support/GeneralMethods.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace SummaryTexts;

namespace {

// Ends every line of a card text, the last one included; DisplayText later turns it into what is
// shown.
const QString CR(QChar(13));

// Takes pairs so that a dictionary can be written in place and nested; keys are read as UTF-8.
PlistValue Dict(std::initializer_list<std::pair<const char*, PlistValue>> entries)
{
    PlistValue::Dict dict;
    for (const auto& [key, value] : entries)
        dict.insert(QString::fromUtf8(key), value);
    return PlistValue::dictionary(dict);
}

PlistValue Str(const char* text)
{
    return PlistValue::string(QString::fromUtf8(text));
}

PlistValue List(std::initializer_list<PlistValue> items)
{
    return PlistValue::array(PlistValue::Array(items));
}

} // namespace

TEST(SummaryTexts, ShellPathEscapesWhatTheShellWouldRead)
{
    // Spaces, quotes and shell operators each get a backslash. A line break cannot, because the
    // shell drops a backslash together with the newline after it, so it is written as $'\n'
    // instead. Letters outside ASCII stay as they are.
    struct Case
    {
        const char* path;
        const char* expected;
    } cases[] = {
        {"/Applications/Plain.app", "/Applications/Plain.app"},
        {"/Users/me/My App.app", "/Users/me/My\\ App.app"},
        {"/a/$(rm -rf)/b'c\"d", "/a/\\$\\(rm\\ -rf\\)/b\\'c\\\"d"},
        {"/x;y|z&w", "/x\\;y\\|z\\&w"},
        {"/line\nbreak", "/line$'\\n'break"},
        {"/caf\xc3\xa9", "/caf\xc3\xa9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GeneralMethods::ShellPath(QString::fromUtf8(c.path)), QString::fromUtf8(c.expected)) << c.path;
}

TEST(SummaryTexts, CardTextsFollowTheirSources)
{
    EXPECT_EQ(PathsText({}, {}), QString());
    EXPECT_EQ(PathsText(QStringLiteral("/A b.app"), {}), QStringLiteral("App Bundle: /A\\ b.app") + CR);
    EXPECT_EQ(PathsText(QStringLiteral("/A.app"), QStringLiteral("/Out")),
              QStringLiteral("App Bundle: /A.app") + CR + QStringLiteral("Destination: /Out") + CR);
    EXPECT_EQ(PathsText({}, QStringLiteral("/Out")), QStringLiteral("Destination: /Out") + CR);

    const PlistValue plist = Dict({{"Empty", Str("")},
                                   {"Flag", PlistValue::boolean(true)},
                                   {"Count", PlistValue::integer(42)},
                                   {"Nested", Dict({{"a", Str("b")}})},
                                   {"Items", List({Str("x")})},
                                   {"When", PlistValue::date(QDateTime::currentDateTimeUtc())}});
    // The text is searched line by line and not compared as a whole, so the test does not depend
    // on the order of the keys.
    const QString text = PlistText(plist);
    EXPECT_TRUE(text.contains(QStringLiteral("Empty=") + CR));
    EXPECT_TRUE(text.contains(QStringLiteral("Flag=True") + CR));
    EXPECT_TRUE(text.contains(QStringLiteral("Count=42") + CR));
    // Dictionaries, arrays and dates are left out with their keys, whereas an empty string keeps
    // its line as "Empty=".
    EXPECT_FALSE(text.contains(QStringLiteral("Nested")));
    EXPECT_FALSE(text.contains(QStringLiteral("Items")));
    EXPECT_FALSE(text.contains(QStringLiteral("When")));
    EXPECT_EQ(PlistText(PlistValue()), QString());
    EXPECT_EQ(PlistText(Str("not a dictionary")), QString());

    // Name, rank and role are joined by single spaces, and a value that is absent or no string
    // counts as empty. So the first entry gives "Doc" with two spaces after it, and the last gives
    // " None " because its name is an array. An entry that is no dictionary gives no line at all.
    const PlistValue types = List(
        {Dict({{"CFBundleTypeName", Str("Doc")}}), Str("not a dictionary"),
         Dict({{"CFBundleTypeName", Str("Pic")}, {"LSHandlerRank", Str("Owner")}, {"CFBundleTypeRole", Str("Editor")}}),
         Dict({{"CFBundleTypeName", List({})}, {"LSHandlerRank", Str("None")}})});
    EXPECT_EQ(FileTypesText(types),
              QStringLiteral("Doc  ") + CR + QStringLiteral("Pic Owner Editor") + CR + QStringLiteral(" None ") + CR);

    const PlistValue resources =
        List({Dict({{"FilePath", Str("/r/one")}}), Dict({{"FilePath", PlistValue::integer(3)}}), Str("/not/an/entry"),
              Dict({}), Dict({{"FilePath", Str("/r/two")}})});
    // Five entries give two lines. Here an entry without a string path is skipped entirely, unlike
    // a file type with a field missing.
    EXPECT_EQ(ResourcesText(resources), QStringLiteral("/r/one") + CR + QStringLiteral("/r/two") + CR);

    // Only the name of the entitlement is listed, without its value.
    EXPECT_EQ(EntitlementsText(Dict({{"com.apple.security.app-sandbox", PlistValue::boolean(true)}})),
              QStringLiteral("com.apple.security.app-sandbox") + CR);
    EXPECT_EQ(EntitlementsText(Dict({})), QString());
}

TEST(SummaryTexts, DisplayTextBreaksLinesWithoutATrailingEmptyOne)
{
    // The break between the lines becomes a Unicode line separator, which starts a new line within
    // the same paragraph. The final one is dropped, so "a", "b" shows two lines and a lone CR
    // shows nothing.
    EXPECT_EQ(DisplayText(QStringLiteral("a") + CR + QStringLiteral("b") + CR),
              QStringLiteral("a") + QChar(QChar::LineSeparator) + QStringLiteral("b"));
    EXPECT_EQ(DisplayText(CR), QString());
    EXPECT_EQ(DisplayText(QString()), QString());
}

TEST(SummaryTexts, IconFileIsAPlainNameInsideIcons)
{
    const QString package = QStringLiteral("/p/My.kestrel");
    // The name comes from the project's own data and is joined to a path, so only a single plain
    // component is accepted. Anything with a slash, the two dot names, an empty string and values
    // of another type give an empty path. The name is used as written: "App" gets no extension.
    struct Case
    {
        PlistValue name;
        QString expected;
    } cases[] = {
        {Str("App.icns"), package + QStringLiteral("/Icons/App.icns")},
        {Str("App"), package + QStringLiteral("/Icons/App")},
        {Str("../../etc/passwd"), {}},
        {Str("sub/App.icns"), {}},
        {Str("/abs/App.icns"), {}},
        {Str(".."), {}},
        {Str("."), {}},
        {Str(""), {}},
        {PlistValue::integer(7), {}},
        {List({Str("App.icns")}), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IconFilePath(package, Dict({{"CFBundleIconFile", c.name}})), c.expected)
            << c.name.toString().toStdString();
    EXPECT_EQ(IconFilePath(QString(), Dict({{"CFBundleIconFile", Str("App.icns")}})), QString());
    EXPECT_EQ(IconFilePath(package, PlistValue()), QString());
}

TEST(SummaryTexts, IconPictureComesFromTheFamilyAtTheAskedWidth)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Each size has its own solid colour, so one pixel of the result tells which picture it was
    // made from.
    QImage small(32, 32, QImage::Format_ARGB32);
    small.fill(Qt::red);
    QImage large(128, 128, QImage::Format_ARGB32);
    large.fill(Qt::blue);
    IcnsCodec::SetResolution(small, 72);
    IcnsCodec::SetResolution(large, 72);
    const Result<QByteArray> bytes = IcnsCodec::Write({small, large});
    ASSERT_TRUE(bytes);
    const QString good = dir.filePath(QStringLiteral("App.icns"));
    ASSERT_TRUE(TestEnvironment::WriteFile(good, *bytes));

    // At 100 the picture of 32 is too small, so the one of 128 is scaled down. At 300 both are too
    // small, and the larger one is scaled up to the full width asked for.
    const QImage picture = ReadIconPicture(good, 100);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.width(), 100);
    EXPECT_EQ(QColor(picture.pixel(50, 50)), QColor(Qt::blue)); // scaled down from the larger one
    EXPECT_EQ(ReadIconPicture(good, 300).width(), 300);         // only smaller ones: the largest

    // A file cut short still gives the pictures before the cut.
    const QString damaged = dir.filePath(QStringLiteral("Damaged.icns"));
    // The missing 10 bytes belong to the large picture, which is written last. The small one
    // before it is still whole, so the result is red.
    ASSERT_TRUE(TestEnvironment::WriteFile(damaged, bytes->left(bytes->size() - 10)));
    EXPECT_EQ(QColor(ReadIconPicture(damaged, 100).pixel(50, 50)), QColor(Qt::red));
    const QString junk = dir.filePath(QStringLiteral("Junk.icns"));
    // Begins with the letters that open an icon family but contains no picture. Like a missing
    // file or a directory, it must give a null image.
    ASSERT_TRUE(TestEnvironment::WriteFile(junk, "icns-app"));
    for (const QString& path : {junk, dir.filePath(QStringLiteral("Missing.icns")), dir.path()})
        EXPECT_TRUE(ReadIconPicture(path, 100).isNull()) << path.toStdString();
}
