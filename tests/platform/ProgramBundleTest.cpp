/*
 * Writes different Info.plist contents into a temporary folder, points the bundle lookup there,
 * and compares the identifier and version it reports with the expected ones.
 */
#include "platform/ProgramBundle.h"
#include "common/TestEnvironment.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// Info.plist is read as a property list, so escaped text, comments and the binary form all work,
// and a damaged file falls back to the built-in values.
TEST(ProgramBundle, InfoPlistIsReadAsAPropertyList)
{
    struct Case
    {
        const char* what;
        QByteArray contents;
        QString identifier;
        QString version;
    };
    // The commented-out key comes first, so a plain text search would find the wrong identifier.
    // The integer identifier is refused for its type, and that file has no version key, so both
    // values fall back.
    const Case cases[] = {
        {"escaped text and a comment",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
         "\t<!-- <key>CFBundleIdentifier</key><string>commented.out</string> -->\n"
         "\t<key>CFBundleIdentifier</key>\n\t<string>org.example.a&amp;b</string>\n"
         "\t<key>CFBundleShortVersionString</key>\n\t<string>2.0</string>\n</dict>\n</plist>\n",
         QStringLiteral("org.example.a&b"), QStringLiteral("2.0")},
        {"identifier of another kind", "<plist><dict><key>CFBundleIdentifier</key><integer>1</integer></dict></plist>",
         QStringLiteral(KESTREL_BUNDLE_IDENTIFIER), QStringLiteral(KESTREL_VERSION)},
        {"damaged", "<plist><dict><key>CFBundleIdentifier</key><string>half", QStringLiteral(KESTREL_BUNDLE_IDENTIFIER),
         QStringLiteral(KESTREL_VERSION)},
    };
    QTemporaryDir contents;
    ProgramBundle::SetContentsFolderForTesting(contents.path());
    // Every case overwrites the same file, so a value remembered from the case before would fail
    // here.
    for (const Case& c : cases) {
        ASSERT_TRUE(TestEnvironment::WriteFile(contents.filePath(QStringLiteral("Info.plist")), c.contents));
        EXPECT_EQ(ProgramBundle::BundleIdentifier(), c.identifier) << c.what;
        EXPECT_EQ(ProgramBundle::ShortVersion(), c.version) << c.what;
    }
    // Ends the override while the temporary folder still exists, so later tests do not look in a
    // removed one.
    TestEnvironment::UseBuiltBundle();
    EXPECT_EQ(ProgramBundle::BundleIdentifier(), QStringLiteral(KESTREL_BUNDLE_IDENTIFIER));
}
