/*
 * Tests what an installer project stores and how its background is laid out. Settings go from a
 * property list dictionary through FromDictionary and back through ToDictionary, with defaults
 * filled in on reading. Resource files are reached through InstallerResources::Folder, which must
 * succeed first because its path is what Read, Write and Remove work in. Placement turns the menu
 * texts for alignment and scaling into values and then into a rectangle inside the well.
 */
#include "packaging/InstallerSettings.h"
#include "packaging/BackgroundPlacement.h"
#include "packaging/InstallerResources.h"
#include "support/Base64Lines.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Lets the cases below write a stored dictionary inline, as pairs of key and value.
PlistValue dict(std::initializer_list<std::pair<const char*, PlistValue>> entries)
{
    PlistValue::Dict values;
    for (const auto& [key, value] : entries)
        values.insert(QString::fromLatin1(key), value);
    return PlistValue::dictionary(values);
}

PlistValue str(const char* s)
{
    return PlistValue::string(QString::fromUtf8(s));
}

// Just the last part of this path matters to the settings: its ".ksdoc" is replaced by ".pkg" to
// make the default name, org.example.App.pkg. The settings tests never create the package on disk.
const QString kPackage = QStringLiteral("/projects/org.example.App.ksdoc");

} // namespace

TEST(InstallerSettings, AProjectWithoutSettingsGetsTheDefaults)
{
    // The fallback is handed over as Base64 text, the form a bookmark is stored in, while
    // DestinationBookmark holds the decoded bytes.
    const QString fallback = EncodeBase64Lines("default bookmark");
    const InstallerSettings s = InstallerSettings::FromDictionary(PlistValue::dictionary(), kPackage, fallback);
    EXPECT_EQ(s.InstallerCert, QString());
    EXPECT_EQ(s.DestName, QStringLiteral("org.example.App.pkg"));
    EXPECT_EQ(s.InstallerPath, QStringLiteral("/Applications"));
    EXPECT_EQ(s.InstallerTitle, QString());
    EXPECT_FALSE(s.AppStoreCompatible);
    EXPECT_EQ(s.Scale, QStringLiteral("To Fit"));
    EXPECT_EQ(s.Align, QStringLiteral("Center"));
    EXPECT_EQ(s.DestinationBookmark, QByteArray("default bookmark"));
    EXPECT_TRUE(
        InstallerSettings::FromDictionary(PlistValue::dictionary(), kPackage, QString()).DestinationBookmark.isEmpty());
    // Something that is not a dictionary reads as an empty one.
    EXPECT_EQ(InstallerSettings::FromDictionary(str("junk"), kPackage, QString()),
              InstallerSettings::FromDictionary(PlistValue::dictionary(), kPackage, QString()));
}

// Bad or odd stored values never make reading fail: a value that cannot be used gives the default,
// or an empty text where there is no default.
TEST(InstallerSettings, StoredValuesReadForgivingly)
{
    struct Case
    {
        const char* name;
        PlistValue stored;
        // Looks at just the fields its case is about; the others are left unchecked.
        std::function<void(const InstallerSettings&)> check;
    };
    const Case cases[] = {
        {"empty path is /Applications", dict({{"InstallerPath", str("")}}),
         [](const InstallerSettings& s) { EXPECT_EQ(s.InstallerPath, QStringLiteral("/Applications")); }},
        {"stored name kept without .pkg", dict({{"InstallerName", str("My Setup")}}),
         [](const InstallerSettings& s) { EXPECT_EQ(s.DestName, QStringLiteral("My Setup")); }},
        {"empty name is the default", dict({{"InstallerName", str("")}}),
         [](const InstallerSettings& s) { EXPECT_EQ(s.DestName, QStringLiteral("org.example.App.pkg")); }},
        {"menu texts match ignoring case",
         dict({{"BackgroundScale", str("to fit")}, {"BackgroundAlign", str("bottom LEFT")}}),
         [](const InstallerSettings& s) {
             // The result has the menu's own spelling, not the stored one. That matters because
             // BackgroundAlignmentNamed and BackgroundScalingNamed match case exactly, so "bottom
             // LEFT" passed on unchanged would find no alignment.
             EXPECT_EQ(s.Scale, QStringLiteral("To Fit"));
             EXPECT_EQ(s.Align, QStringLiteral("Bottom Left"));
         }},
        {"unknown menu texts keep the menus' selection",
         dict({{"BackgroundScale", str("Huge")}, {"BackgroundAlign", PlistValue::integer(3)}}),
         [](const InstallerSettings& s) {
             // A number where a text belongs is treated like an unknown text, so both fall back to
             // the defaults.
             EXPECT_EQ(s.Scale, QStringLiteral("To Fit"));
             EXPECT_EQ(s.Align, QStringLiteral("Center"));
         }},
        {"App Store as number 1", dict({{"AppStoreCompatible", PlistValue::integer(1)}}),
         [](const InstallerSettings& s) { EXPECT_TRUE(s.AppStoreCompatible); }},
        {"App Store as number 0", dict({{"AppStoreCompatible", PlistValue::integer(0)}}),
         [](const InstallerSettings& s) { EXPECT_FALSE(s.AppStoreCompatible); }},
        {"App Store as a string", dict({{"AppStoreCompatible", str("true")}}),
         [](const InstallerSettings& s) { EXPECT_FALSE(s.AppStoreCompatible); }},
        {"a stored destination wins over the default",
         dict({{"DestinationBookmark", PlistValue::string(EncodeBase64Lines("mine"))}}),
         [](const InstallerSettings& s) { EXPECT_EQ(s.DestinationBookmark, QByteArray("mine")); }},
        {"texts of another type read as empty",
         dict({{"InstallerTitle", PlistValue::boolean(true)}, {"InstallerSigningCerificate", PlistValue::integer(5)}}),
         [](const InstallerSettings& s) {
             // Values are not converted to text: the title does not become "true", nor the
             // certificate "5".
             EXPECT_EQ(s.InstallerTitle, QString());
             EXPECT_EQ(s.InstallerCert, QString());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets a default bookmark, which is what the stored destination "mine" has to
        // win against.
        c.check(InstallerSettings::FromDictionary(c.stored, kPackage, EncodeBase64Lines("default")));
    }
}

TEST(InstallerSettings, DictionaryRoundTrip)
{
    // Each field set here differs from its default, so one that is not written, or not read back,
    // makes the comparison below fail instead of being hidden by the default.
    InstallerSettings s;
    s.InstallerCert = QStringLiteral("Developer ID Installer: O'Brien \"$HOME\" Ltd");
    s.DestName = QStringLiteral("Setup.pkg");
    s.InstallerPath = QStringLiteral("/Applications/Tools");
    s.InstallerTitle = QStringLiteral("Example <Installer>");
    s.AppStoreCompatible = true;
    s.Scale = QStringLiteral("Proportional");
    s.Align = QStringLiteral("Top Right");
    const PlistValue withoutDestination = s.ToDictionary();
    // Seven keys: certificate, name, path, title, App Store flag, scale and alignment. An empty
    // bookmark is left out altogether, so that a later read can still use the fallback.
    EXPECT_EQ(withoutDestination.size(), 7);
    EXPECT_FALSE(withoutDestination.contains(QStringLiteral("DestinationBookmark")));

    s.DestinationBookmark = QByteArray(200, 'b');
    const PlistValue stored = s.ToDictionary();
    // The fallback differs from the stored bookmark, so equality also shows that the 200 bytes
    // came from the dictionary.
    EXPECT_EQ(InstallerSettings::FromDictionary(stored, kPackage, EncodeBase64Lines("other")), s);
    // Empty texts are written too.
    const PlistValue empty = InstallerSettings().ToDictionary();
    EXPECT_EQ(empty.value(QStringLiteral("InstallerSigningCerificate")).toString(), QString());
    EXPECT_TRUE(empty.contains(QStringLiteral("InstallerTitle")));
}

// Folder needs an existing package and then makes the resources folder inside it. The steps run in
// order on one package, and two further packages hold something else in the folder's place.
TEST(InstallerResources, FilesStayInsideThePackage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString package = dir.filePath(QStringLiteral("org.example.App.ksdoc"));
    EXPECT_FALSE(InstallerResources::Folder(package).ok()); // no package yet
    ASSERT_TRUE(QDir().mkpath(package));
    const Result<QString> folder = InstallerResources::Folder(package);
    ASSERT_TRUE(folder.ok()) << folder.error().toStdString();
    EXPECT_TRUE(QFileInfo(*folder).isDir());

    // A file that does not exist reads as empty and counts as success; a failure would give "x"
    // here. The read after the write uses "" instead, so there a failure cannot pass for the
    // content.
    EXPECT_EQ(InstallerResources::Read(*folder, InstallerResources::Welcome).valueOr("x"), QByteArray());
    ASSERT_TRUE(InstallerResources::Write(*folder, InstallerResources::Welcome, "{\\rtf1 hi}").ok());
    EXPECT_EQ(InstallerResources::Read(*folder, InstallerResources::Welcome).valueOr(""), QByteArray("{\\rtf1 hi}"));
    EXPECT_TRUE(InstallerResources::Remove(*folder, InstallerResources::Welcome).ok());
    EXPECT_FALSE(QFile::exists(QDir(*folder).filePath(InstallerResources::Welcome)));
    // Removing a file that is already gone succeeds, so callers need not check for it first.
    EXPECT_TRUE(InstallerResources::Remove(*folder, InstallerResources::Welcome).ok());

    QImage picture(40, 30, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(InstallerResources::WriteBackground(*folder, picture).ok());
    // Read back explicitly as PNG, so a file in another format under the same name would give a
    // null image and fail the size check.
    EXPECT_EQ(QImage(QDir(*folder).filePath(InstallerResources::Background), "PNG").size(), QSize(40, 30));
    // A null image has nothing to encode and is refused.
    EXPECT_FALSE(InstallerResources::WriteBackground(*folder, QImage()).ok());

    // A resources folder that is a link to elsewhere is refused, and nothing is written there.
    const QString other = dir.filePath(QStringLiteral("other.ksdoc"));
    const QString outside = dir.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(other));
    ASSERT_TRUE(QDir().mkpath(outside));
    // The link must have the very name Folder looks for. Under another name Folder would make a
    // real directory beside it and succeed, and the check would fail.
    ASSERT_TRUE(QFile::link(outside, QDir(other).filePath(QStringLiteral("InstallerResources"))));
    EXPECT_FALSE(InstallerResources::Folder(other).ok());
    // A file in the folder's place is no folder.
    const QString third = dir.filePath(QStringLiteral("third.ksdoc"));
    ASSERT_TRUE(QDir().mkpath(third));
    QFile blocker(QDir(third).filePath(QStringLiteral("InstallerResources")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(InstallerResources::Folder(third).ok());
}

TEST(BackgroundPlacement, NineAlignmentsThreeScalings)
{
    // The free space is the well less the scaled picture, and the alignment shares it out. For the
    // small picture it is 170 by 163: left and top put it at 0, right and bottom at 170 and 163,
    // the centre at 85 and 81.5.
    const QSizeF well(270, 213);
    const QSizeF small(100, 50);
    const QSizeF large(540, 213); // twice as wide as the well
    struct Case
    {
        const char* align;
        const char* scale;
        QSizeF picture;
        QRectF expected;
    };
    // To Fit stretches both sides to the well, so the alignment has no effect. Proportional
    // shrinks by the tighter side: the large picture is scaled by 270 / 540 = 0.5 to 270 by 106.5,
    // leaving 106.5 of height, which puts the centre at 53.25 and the bottom at 106.5. With None
    // the free width may be negative: (270 - 540) / 2 = -135.
    const Case cases[] = {
        {"Center", "None", small, {85, 81.5, 100, 50}},
        {"Left", "None", small, {0, 81.5, 100, 50}},
        {"Right", "None", small, {170, 81.5, 100, 50}},
        {"Top", "None", small, {85, 0, 100, 50}},
        {"Bottom", "None", small, {85, 163, 100, 50}},
        {"Top Left", "None", small, {0, 0, 100, 50}},
        {"Top Right", "None", small, {170, 0, 100, 50}},
        {"Bottom Left", "None", small, {0, 163, 100, 50}},
        {"Bottom Right", "None", small, {170, 163, 100, 50}},
        {"Bottom Right", "To Fit", small, {0, 0, 270, 213}},
        {"Top", "To Fit", large, {0, 0, 270, 213}},
        {"Center", "Proportional", small, {85, 81.5, 100, 50}}, // never enlarged
        {"Center", "Proportional", large, {0, 53.25, 270, 106.5}},
        {"Top", "Proportional", large, {0, 0, 270, 106.5}},
        {"Bottom Right", "Proportional", large, {0, 106.5, 270, 106.5}},
        {"Center", "None", large, {-135, 0, 540, 213}}, // cut at both sides
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.align) + " / " + c.scale);
        const auto alignment = BackgroundAlignmentNamed(QString::fromLatin1(c.align));
        const auto scaling = BackgroundScalingNamed(QString::fromLatin1(c.scale));
        // Both names must be known before the optionals are dereferenced below.
        ASSERT_TRUE(alignment && scaling);
        EXPECT_EQ(PlaceBackground(c.picture, well, *alignment, *scaling), c.expected);
    }
    EXPECT_FALSE(BackgroundAlignmentNamed(QStringLiteral("center")).has_value()); // menu texts exactly
    EXPECT_FALSE(BackgroundScalingNamed(QStringLiteral("Stretch")).has_value());
    // A default QSizeF is -1 by -1, not zero. Put through the centring sum it would give an offset
    // of 135.5 and 107, so a picture without a size has to yield an empty rectangle instead.
    EXPECT_EQ(PlaceBackground(QSizeF(), well, Qt::AlignCenter, BackgroundScaling::None), QRectF());
}
