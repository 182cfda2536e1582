/*
 * Tests how file names are split into name and extension, two small text helpers, and the file
 * types built on extensions. The name tests fix the rule that the last dot of the last path
 * component counts. The file type tests then check the stored fields, which paths a type accepts
 * and the filter text it gives to a file dialog. Tables of cases drive most of this, with the
 * input in the failure output.
 */
#include "support/FileTypes.h"
#include "support/GeneralMethods.h"

#include <gtest/gtest.h>

namespace {

// A path with the two parts expected from its last component. The dot belongs to neither part, so
// "/tmp/ends." gives "ends" and an empty extension, the same extension as a name without a dot.
struct NameCase
{
    const char* path;
    const char* withoutExtension;
    const char* extension;
};

const NameCase kNameCases[] = {
    {"/Users/me/Kestrel", "Kestrel", ""},
    {"/Applications/Some.app", "Some", "app"},
    {"/tmp/archive.tar.gz", "archive.tar", "gz"},
    {"/tmp/ends.", "ends", ""},
    {"/home/me/.profile", "", "profile"},
    {"Info.PLIST", "Info", "PLIST"},
    // Folders follow the same rule, however the path is written.
    {"/tmp/Project.ksdoc/", "Project", "ksdoc"},
    {"/tmp/My.Folder.d//", "My.Folder", "d"},
    // Only the item's own name counts, not the folders above it.
    {"/tmp/some.dir/plain", "plain", ""},
};

// The type is held by reference, so comparisons run on the accessor's own object. The field order
// matters, because the table below fills the struct by position.
struct AcceptCase
{
    const FileType& type;
    const char* path;
    bool accepted;
};

} // namespace

TEST(GeneralMethods, FileNamesSplitAtTheLastDot)
{
    for (const NameCase& c : kNameCases) {
        const QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(GeneralMethods::NameWithoutExtension(path), QString::fromUtf8(c.withoutExtension)) << c.path;
        EXPECT_EQ(GeneralMethods::nameExtension(path), QString::fromUtf8(c.extension)) << c.path;
    }
}

TEST(GeneralMethods, AppendLineEndsEachLineInACarriageReturn)
{
    // The carriage return goes after each text, not between texts, so appending an empty string
    // still adds one and makes a blank line.
    QString text;
    GeneralMethods::AppendLine(text, QStringLiteral("first"));
    EXPECT_EQ(text, QStringLiteral("first\r"));
    GeneralMethods::AppendLine(text, QStringLiteral("second"));
    EXPECT_EQ(text, QStringLiteral("first\rsecond\r"));
    GeneralMethods::AppendLine(text, QString());
    EXPECT_EQ(text, QStringLiteral("first\rsecond\r\r"));
}

TEST(GeneralMethods, TheArticleFollowsTheName)
{
    const struct
    {
        const char* name;
        // The first letter decides, in either case: both "Osprey" and "eagle" take "an". An empty
        // name falls back to "a".
        const char* article;
    } cases[] = {{"Kestrel", "a"}, {"Osprey", "an"}, {"eagle", "an"}, {"Ibis", "an"}, {"", "a"}};
    for (const auto& c : cases)
        EXPECT_EQ(GeneralMethods::IndefiniteArticle(QString::fromUtf8(c.name)), QString::fromUtf8(c.article)) << c.name;
}

TEST(FileTypes, SetsHoldExactlyTheirMembers)
{
    struct Member
    {
        const FileType& type;
        const char* name;
        const char* extensions;
        const char* macType;
        const char* macCreator;
        QStringList extensionList;
    };
    // Extensions keeps the comma-separated text, while ExtensionList has one entry per extension
    // with its dot. For a type without extensions the list must be empty; a plain split of the
    // empty text would give one empty entry instead.
    const Member members[] = {
        {FileTypes1::Any(), "special/any", "", "????", "????", {}},
        {FileTypes1::App(), "app", ".app", "appl", "????", {QStringLiteral(".app")}},
        {FileTypes1::Plist(), "plist", ".plist,.xml", "", "", {QStringLiteral(".plist"), QStringLiteral(".xml")}},
        {FileTypes11::Any(), "special/any", "", "????", "????", {}},
    };
    for (const Member& m : members) {
        EXPECT_EQ(m.type.Name, QString::fromUtf8(m.name));
        EXPECT_EQ(m.type.Extensions, QString::fromUtf8(m.extensions)) << m.name;
        EXPECT_EQ(m.type.MacType, QString::fromUtf8(m.macType)) << m.name;
        EXPECT_EQ(m.type.MacCreator, QString::fromUtf8(m.macCreator)) << m.name;
        EXPECT_EQ(m.type.ExtensionList(), m.extensionList) << m.name;
    }
    // Built once and kept: every read gives the same member.
    EXPECT_EQ(&FileTypes1::App(), &FileTypes1::App());
}

TEST(FileTypes, AcceptsByExtensionWithoutRegardToCase)
{
    // The extension must match whole and come last, so "Some.app.zip" and "Entitlements.xmlx" are
    // refused. A bare ".app" passes because its name part is empty and its extension is "app". A
    // trailing slash is ignored, but "Some.app/Contents" is judged by "Contents". A type with no
    // extensions accepts every path listed here.
    const AcceptCase cases[] = {
        {FileTypes1::App(), "/Applications/Some.app", true},
        {FileTypes1::App(), "/Applications/Some.APP/", true},
        {FileTypes1::App(), "/tmp/Some.app.zip", false},
        {FileTypes1::App(), "/tmp/Someapp", false},
        {FileTypes1::App(), "/tmp/Some.app/Contents", false},
        {FileTypes1::App(), ".app", true},
        {FileTypes1::App(), "/tmp/.app", true},
        {FileTypes1::Plist(), "/tmp/Entitlements.plist", true},
        {FileTypes1::Plist(), "/tmp/Entitlements.xml", true},
        {FileTypes1::Plist(), "/tmp/ENTITLEMENTS.XML", true},
        {FileTypes1::Plist(), "/tmp/Entitlements.plist.bak", false},
        {FileTypes1::Plist(), "/tmp/Entitlements.xmlx", false},
        {FileTypes1::Plist(), "/tmp/plist", false},
        {FileTypes1::Any(), "/tmp/anything", true},
        {FileTypes1::Any(), "/tmp/folder/", true},
        {FileTypes11::Any(), "/tmp/Some.app", true},
    };
    for (const AcceptCase& c : cases)
        EXPECT_EQ(c.type.Accepts(QString::fromUtf8(c.path)), c.accepted) << qPrintable(c.type.Name) << " " << c.path;
}

TEST(FileTypes, DialogFilters)
{
    // Each extension becomes a pattern, separated by spaces as Qt's file dialogs expect. A type
    // without extensions gets a general label and the pattern for everything, not its own name
    // "special/any".
    EXPECT_EQ(FileTypes1::App().DialogFilter(), QStringLiteral("app (*.app)"));
    EXPECT_EQ(FileTypes1::Plist().DialogFilter(), QStringLiteral("plist (*.plist *.xml)"));
    EXPECT_EQ(FileTypes1::Any().DialogFilter(), QStringLiteral("All files (*)"));
    EXPECT_EQ(FileTypes11::Any().DialogFilter(), QStringLiteral("All files (*)"));
}
