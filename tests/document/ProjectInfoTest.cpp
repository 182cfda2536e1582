/*
 * Checks how project content is turned into a property list and back, and the helpers around that
 * conversion. The tests on storing and reading cover the round trip, what is left out, older key
 * names and damaged values. The others feed small literal inputs to the window frame parser, the
 * entry filter, the debug entitlements and the merge of changes. All of them work on values in
 * memory, so no window or file is needed.
 */
#include "document/ProjectInfo.h"

#include "document/ProjectFixture.h"

#include <gtest/gtest.h>

using ProjectFixture::Dict;
using ProjectFixture::Str;

// Two builds from the same content: first with almost nothing set, then with the optional parts
// filled in, so the difference in keys comes from those fields alone.
TEST(ProjectInfo, BuildLeavesOutEmptyListsAndAMissingTarget)
{
    ProjectContent content;
    content.plistEntries = Dict({{"CFBundleVersion", Str("1.0")}});
    content.Installer = Dict({{"InstallerName", Str("Foo.pkg")}});
    const PlistValue root = ProjectInfo::Build(content);
    EXPECT_EQ(root.keys(), (QStringList{QStringLiteral("CodeSigning"), QStringLiteral("Installer"),
                                        QStringLiteral("plistEntries")}));
    // CodeSigning was never set, yet it is stored as an empty dictionary. Unlike the lists and the
    // bookmark, it is not left out.
    EXPECT_EQ(root.value(QStringLiteral("CodeSigning")), PlistValue::dictionary());

    // Assigning a null string still sets the optional, so this differs from the untouched bookmark
    // of the first build.
    content.AppBookmark = QString();
    content.ResourceFiles = PlistValue::array({Dict({{"FilePath", Str("/x")}})});
    content.WindowFrame = QRect(10, 20, 800, 600);
    const PlistValue full = ProjectInfo::Build(content);
    EXPECT_TRUE(full.value(QStringLiteral("AppBookmark")).isString()); // an empty bookmark is stored
    EXPECT_EQ(full.value(QStringLiteral("ResourceFiles")).size(), 1);
    // The text holds x, y, width and height, not the right and bottom edges, which QRect would
    // give as 809 and 619.
    EXPECT_EQ(full.value(QStringLiteral("WindowFrame")).toString(), QStringLiteral("10 20 800 600"));
    // A list that is still empty stays out even when its neighbours are stored.
    EXPECT_FALSE(full.contains(QStringLiteral("CFBundleDocumentTypes")));
}

// Each field gets a distinct value, so two lists swapped between Build and Read would be noticed.
// A new field of ProjectContent needs a line in both halves of this test.
TEST(ProjectInfo, ReadGivesBackWhatBuildStored)
{
    ProjectContent content;
    // The line break inside the bookmark has to survive unchanged.
    content.AppBookmark = QStringLiteral("AAAA\nBBBB");
    content.plistEntries = Dict({{"CFBundleVersion", Str("1.0")}, {"LSUIElement", PlistValue::boolean(true)}});
    content.CFBundleDocumentTypes = PlistValue::array({Dict({{"CFBundleTypeName", Str("Doc")}})});
    content.UTImportedTypeDeclarations = PlistValue::array({Dict({{"UTTypeIdentifier", Str("a.b")}})});
    content.UTExportedTypeDeclarations = PlistValue::array({Dict({{"UTTypeIdentifier", Str("c.d")}})});
    content.ResourceFiles = PlistValue::array({Dict({{"DestinationFolder", Str("Helpers")}})});
    content.CodeSigning = Dict({{"Verify", PlistValue::boolean(true)}});
    content.Installer = Dict({{"AppStoreCompatible", PlistValue::boolean(false)}});
    // A negative x is a valid position, for example on a screen to the left of the main one, so
    // the sign must survive the trip through text.
    content.WindowFrame = QRect(-5, 30, 972, 594);

    const ProjectContent back = ProjectInfo::Read(ProjectInfo::Build(content));
    EXPECT_EQ(back.AppBookmark, content.AppBookmark);
    EXPECT_EQ(back.plistEntries, content.plistEntries);
    EXPECT_EQ(back.CFBundleDocumentTypes, content.CFBundleDocumentTypes);
    EXPECT_EQ(back.UTImportedTypeDeclarations, content.UTImportedTypeDeclarations);
    EXPECT_EQ(back.UTExportedTypeDeclarations, content.UTExportedTypeDeclarations);
    EXPECT_EQ(back.ResourceFiles, content.ResourceFiles);
    EXPECT_EQ(back.CodeSigning, content.CodeSigning);
    EXPECT_EQ(back.Installer, content.Installer);
    EXPECT_EQ(back.WindowFrame, content.WindowFrame);
}

TEST(ProjectInfo, OlderTopLevelKeysMoveIntoThePlainEntries)
{
    // Version collides with an entry already in plistEntries: the older top-level key wins, so 1.0
    // becomes 2.0. Kept has no older counterpart and stays as it is.
    const PlistValue root = Dict({
        {"plistEntries", Dict({{"CFBundleVersion", Str("1.0")}, {"Kept", Str("yes")}})},
        {"Version", Str("2.0")},
        {"ShortVersion", Str("2")},
        {"BundleIdentifier", Str("com.example.Old")},
        {"CFBundleIconFile", Str("Old.icns")},
        {"Category", PlistValue::integer(7)}, // copied whatever its kind
    });
    const ProjectContent content = ProjectInfo::Read(root);
    EXPECT_EQ(content.plistEntries, Dict({
                                        {"CFBundleVersion", Str("2.0")},
                                        {"Kept", Str("yes")},
                                        {"CFBundleShortVersionString", Str("2")},
                                        {"CFBundleIdentifier", Str("com.example.Old")},
                                        {"CFBundleIconFile", Str("Old.icns")},
                                        {"LSApplicationCategoryType", PlistValue::integer(7)},
                                    }));
    // Saved again, the older keys are gone.
    const PlistValue saved = ProjectInfo::Build(content);
    // CFBundleIconFile is not in this list because it keeps its name when it moves; the other four
    // are renamed.
    for (const char* older : {"Version", "ShortVersion", "BundleIdentifier", "Category"})
        EXPECT_FALSE(saved.contains(QString::fromLatin1(older))) << older;
}

// Reading must not fail on a damaged project. Each wrong value falls back to the empty form of its
// own field: a list, a dictionary or an unset optional. UTImportedTypeDeclarations is missing from
// the input altogether and ends up as an empty list just the same.
TEST(ProjectInfo, ValuesOfTheWrongKindReadAsEmpty)
{
    const PlistValue root = Dict({
        {"AppBookmark", PlistValue::integer(3)},
        {"plistEntries", PlistValue::array({Str("x")})},
        {"CFBundleDocumentTypes", Str("not a list")},
        {"UTExportedTypeDeclarations", Dict({})},
        {"ResourceFiles", PlistValue::boolean(true)},
        {"CodeSigning", Str("broken")},
        {"Installer", PlistValue::array()},
        {"WindowFrame", PlistValue::integer(12)},
    });
    const ProjectContent content = ProjectInfo::Read(root);
    // Bookmark and frame become unset rather than empty or zero, so callers can tell that there is
    // nothing to use.
    EXPECT_FALSE(content.AppBookmark);
    EXPECT_EQ(content.plistEntries, PlistValue::dictionary());
    EXPECT_EQ(content.CFBundleDocumentTypes, PlistValue::array());
    EXPECT_EQ(content.UTExportedTypeDeclarations, PlistValue::array());
    EXPECT_EQ(content.UTImportedTypeDeclarations, PlistValue::array());
    EXPECT_EQ(content.ResourceFiles, PlistValue::array());
    // Present but damaged: the CodeSign pane gets an empty dictionary rather than keeping its own.
    ASSERT_TRUE(content.CodeSigning);
    EXPECT_EQ(*content.CodeSigning, PlistValue::dictionary());
    EXPECT_EQ(content.Installer, PlistValue::dictionary());
    EXPECT_FALSE(content.WindowFrame);

    // With no CodeSigning key at all the optional stays unset, in contrast to the damaged one
    // above. Installer makes no such distinction and is an empty dictionary in both cases.
    const ProjectContent empty = ProjectInfo::Read(PlistValue::dictionary());
    EXPECT_FALSE(empty.CodeSigning);
    EXPECT_EQ(empty.Installer, PlistValue::dictionary());
}

TEST(ProjectInfo, WindowFrameNeedsExactlyFourWholeNumbers)
{
    // Numbers are separated by exactly one space, so doubled and trailing spaces are refused and
    // the text can't be tidied before parsing. 8e2 equals 800 as a floating-point number but is
    // not a whole number in plain digits, so it fails too.
    const QList<std::pair<QString, std::optional<QRect>>> cases{
        {QStringLiteral("10 20 800 600"), QRect(10, 20, 800, 600)},
        {QStringLiteral("-40 -10 972 594"), QRect(-40, -10, 972, 594)},
        {QStringLiteral("10 20 800"), std::nullopt},
        {QStringLiteral("10 20 800 600 5"), std::nullopt},
        {QStringLiteral("10  20 800 600"), std::nullopt},
        {QStringLiteral("10 20 800 600 "), std::nullopt},
        {QStringLiteral("a b c d"), std::nullopt},
        {QStringLiteral("10 20 8e2 600"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto& [text, frame] : cases) {
        // Names the failing text, since all cases share one assertion.
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(ProjectInfo::ParseWindowFrame(text), frame);
    }
}

TEST(ProjectInfo, PlainEntriesKeepOnlyStringsBooleansAndNumbers)
{
    // The choice goes by kind, not by content: LSUIElement is kept although it is false, while the
    // empty array and dictionary are dropped along with the date and the raw data.
    const PlistValue info = Dict({
        {"CFBundleIdentifier", Str("com.example.Foo")},
        {"LSUIElement", PlistValue::boolean(false)},
        {"Build", PlistValue::integer(42)},
        {"Scale", PlistValue::real(1.5)},
        {"CFBundleDocumentTypes", PlistValue::array()},
        {"NSAppTransportSecurity", Dict({})},
        {"Stamp", PlistValue::date(QDateTime::currentDateTimeUtc())},
        {"Blob", PlistValue::data("x")},
    });
    // The keys come back sorted by name, not in the order of insertion above. Comparing keys alone
    // also keeps the changing current time out of the result.
    EXPECT_EQ(ProjectInfo::PlainEntries(info).keys(),
              (QStringList{QStringLiteral("Build"), QStringLiteral("CFBundleIdentifier"), QStringLiteral("LSUIElement"),
                           QStringLiteral("Scale")}));
}

TEST(ProjectInfo, DebugEntitlementsAlwaysAllowTheNetworkClient)
{
    const QString client = QStringLiteral("com.apple.security.network.client");
    // Even an empty set gains the entry. The temporary Latin-1 bytes live until the end of the
    // full expression, long enough for Dict to make its own key from them.
    EXPECT_EQ(ProjectInfo::DebugEntitlements(PlistValue::dictionary()),
              Dict({{client.toLatin1().constData(), PlistValue::boolean(true)}}));
    // An explicit false is overridden, not just a missing key, and the sandbox entry beside it
    // must pass through.
    const PlistValue off = Dict({{"com.apple.security.app-sandbox", PlistValue::boolean(true)},
                                 {"com.apple.security.network.client", PlistValue::boolean(false)}});
    const PlistValue debug = ProjectInfo::DebugEntitlements(off);
    EXPECT_TRUE(debug.value(client).toBool());
    EXPECT_TRUE(debug.value(QStringLiteral("com.apple.security.app-sandbox")).toBool());
    EXPECT_FALSE(off.value(client).toBool()); // the project's own set is left alone
}

// WithChanges takes the difference between two states and applies it to a third. Where the first
// two agree, the saved value stands, even if it differs from both.
TEST(ProjectInfo, WithChangesCarriesOnlyWhatChangedIntoTheSavedContent)
{
    // Name differs from the edited states below and Kept is absent from them, so both show whether
    // saved values are overwritten or lost without a change.
    const PlistValue saved = Dict(
        {{"Info", Dict({{"Cert", Str("")}, {"Name", Str("saved")}, {"Kept", Str("k")}})}, {"Target", Str("/a.app")}});
    // In the deep case Cert goes from empty to Dev and is carried over, while Name is edited on
    // both sides and so stays saved. In the removal case Target disappears because only the later
    // state lacks it; Info is missing from both, which is no change, so it remains. When a
    // dictionary turns into a string there is nothing to merge, and the string replaces Info
    // whole, Kept included.
    const struct
    {
        const char* name;
        // The state before the change, which may already hold unsaved edits.
        PlistValue from;
        // The state after it; a key found only in the earlier state counts as removed.
        PlistValue to;
        PlistValue expected;
    } cases[] = {
        {"nothing changed", Dict({{"Info", Dict({{"Cert", Str("")}, {"Name", Str("edited")}})}}),
         Dict({{"Info", Dict({{"Cert", Str("")}, {"Name", Str("edited")}})}}), saved},
        // The user's edit (the name) stays a difference from the saved content; the program's stays none.
        {"a value deep inside", Dict({{"Info", Dict({{"Cert", Str("")}, {"Name", Str("edited")}})}}),
         Dict({{"Info", Dict({{"Cert", Str("Dev")}, {"Name", Str("edited")}})}}),
         Dict({{"Info", Dict({{"Cert", Str("Dev")}, {"Name", Str("saved")}, {"Kept", Str("k")}})},
               {"Target", Str("/a.app")}})},
        {"a key added", Dict({{"Info", PlistValue::dictionary()}}), Dict({{"Info", Dict({{"New", Str("n")}})}}),
         Dict({{"Info", Dict({{"Cert", Str("")}, {"Name", Str("saved")}, {"Kept", Str("k")}, {"New", Str("n")}})},
               {"Target", Str("/a.app")}})},
        {"a key removed", Dict({{"Target", Str("/a.app")}}), PlistValue::dictionary(),
         Dict({{"Info", saved.value(QStringLiteral("Info"))}})},
        {"another kind", Dict({{"Info", PlistValue::dictionary()}}), Dict({{"Info", Str("flat")}}),
         Dict({{"Info", Str("flat")}, {"Target", Str("/a.app")}})},
    };
    // The case name is added to the failure message, as the compared values alone would not tell
    // which row failed.
    for (const auto& c : cases)
        EXPECT_EQ(ProjectInfo::WithChanges(saved, c.from, c.to), c.expected) << c.name;
}
