/*
 * Checks the decisions around code signing: the command line and environment for one item, the
 * choice of tools and entitlements file, and the summing up of results into an outcome and a
 * title. Most tests are tables whose rows pair inputs with expected values, run through one loop
 * that tags a failure with its row. No signing tool is run: commands are compared as data, and the
 * file lookups work on a temporary tree built by SigningFixture.
 */
#include "SigningFixture.h"

#include "signing/SigningCommands.h"
#include "signing/SigningTally.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using SigningCommands::SigningTools;

namespace {

// The expected order is -fv, then -i with the identifier for a file, -s with the identity,
// --entitlements with its path if one is given, and the item last.
TEST(SigningCommands, SigningCommandLines)
{
    // Quotes, blanks, a dollar sign, a newline and non-ASCII letters must stay in one unchanged
    // argument, so the expected lists hold the raw strings without shell quoting.
    const QString item = QStringLiteral("/b/Kestrel \"Tëst\" $HOME\nÅpp.app/Contents/Frameworks/lib A.dylib");
    const QString identity = QStringLiteral("Developer ID Application: O'Brien \"Q\" $(id) (AB12)");
    const QString identifier = QStringLiteral("org.example.app");
    const QString entitlements = QStringLiteral("/p/org.example.app.ksdoc/Entitlements.plist");
    // An empty allocate path must leave the environment empty; with helpers, CODESIGN_ALLOCATE has
    // to carry the path.
    const SigningTools plain{QStringLiteral("/usr/bin/codesign"), QString()};
    const SigningTools helpers{QStringLiteral("/k/Contents/Helpers/codesign"),
                               QStringLiteral("/k/Contents/Helpers/codesign_allocate")};
    const QString fv = QStringLiteral("-fv"), i = QStringLiteral("-i"), s = QStringLiteral("-s"),
                  ent = QStringLiteral("--entitlements");
    struct Command
    {
        QString Program;
        QStringList Arguments;
        QMap<QString, QString> Environment;
    };
    const struct
    {
        const char* name;
        SigningTools tools;
        QString item;
        // True leaves out -i, although the loop passes the identifier in every case.
        bool folder;
        QString entitlements;
        Command expected;
    } cases[] = {
        {"file", plain, item, false, QString(), {plain.Codesign, {fv, i, identifier, s, identity, item}, {}}},
        {"folder gets no identifier",
         plain,
         QStringLiteral("/b/T.app"),
         true,
         QString(),
         {plain.Codesign, {fv, s, identity, QStringLiteral("/b/T.app")}, {}}},
        {"entitlements",
         plain,
         item,
         false,
         entitlements,
         {plain.Codesign, {fv, i, identifier, s, identity, ent, entitlements, item}, {}}},
        {"framework version with entitlements",
         plain,
         QStringLiteral("/b/F.framework/Versions/A/"),
         true,
         entitlements,
         {plain.Codesign, {fv, s, identity, ent, entitlements, QStringLiteral("/b/F.framework/Versions/A/")}, {}}},
        {"allocate tool",
         helpers,
         item,
         false,
         QString(),
         {helpers.Codesign,
          {fv, i, identifier, s, identity, item},
          {{QStringLiteral("CODESIGN_ALLOCATE"), helpers.CodesignAllocate}}}},
        {"a path that looks like an option",
         plain,
         QStringLiteral("-lib.dylib"),
         false,
         QString(),
         {plain.Codesign, {fv, i, identifier, s, identity, QStringLiteral("./-lib.dylib")}, {}}},
    };
    // The item -lib.dylib must come out as ./-lib.dylib, since a leading dash would be read as an
    // option. Other paths stay as given, including the trailing slash of the framework version.
    for (const auto& c : cases) {
        const ToolRequest got =
            SigningCommands::SigningCommand(c.tools, c.item, c.folder, identifier, identity, c.entitlements);
        EXPECT_EQ(got.Program, c.expected.Program) << c.name;
        EXPECT_EQ(got.Arguments, c.expected.Arguments) << c.name;
        EXPECT_EQ(got.Environment, c.expected.Environment) << c.name;
    }
}

TEST(SigningCommands, VerificationUsesTheCodesignOnTheSearchPath)
{
    const ToolRequest verify = SigningCommands::VerificationCommand(QStringLiteral("/b/My App.app"));
    // A bare name leaves the lookup to the search path, unlike the absolute paths expected for
    // signing.
    EXPECT_EQ(verify.Program, QStringLiteral("codesign"));
    EXPECT_EQ(verify.Arguments, (QStringList{QStringLiteral("--verify"), QStringLiteral("--deep"),
                                             QStringLiteral("--verbose=2"), QStringLiteral("/b/My App.app")}));
    EXPECT_TRUE(verify.Environment.isEmpty());
}

// The two tools fall back separately: without a codesign in the folder the result is
// /usr/bin/codesign, without a codesign_allocate it is an empty path. The folder alloc shows the
// mix, with the system codesign next to its own allocate tool.
TEST(SigningCommands, ToolsComeFromHelpersEachOnItsOwn)
{
    QTemporaryDir dir;
    SigningFixture fix(dir.path());
    fix.File(QStringLiteral("both/codesign"), "", 0755);
    fix.File(QStringLiteral("both/codesign_allocate"), "", 0755);
    fix.File(QStringLiteral("sign/codesign"), "", 0755);
    fix.File(QStringLiteral("alloc/codesign_allocate"), "", 0755);
    // This folder exists but holds no tools, while missing is never created; both must give the
    // same fallbacks.
    fix.Folder(QStringLiteral("empty"));
    const QString usr = QStringLiteral("/usr/bin/codesign");
    const struct
    {
        QString folder;
        QString codesign;
        QString allocate;
    } cases[] = {
        {fix.Path(QStringLiteral("both")), fix.Path(QStringLiteral("both/codesign")),
         fix.Path(QStringLiteral("both/codesign_allocate"))},
        {fix.Path(QStringLiteral("sign")), fix.Path(QStringLiteral("sign/codesign")), QString()},
        {fix.Path(QStringLiteral("alloc")), usr, fix.Path(QStringLiteral("alloc/codesign_allocate"))},
        {fix.Path(QStringLiteral("empty")), usr, QString()},
        {fix.Path(QStringLiteral("missing")), usr, QString()},
    };
    for (const auto& c : cases) {
        const SigningTools tools = SigningCommands::FindSigningTools(c.folder);
        EXPECT_EQ(tools.Codesign, c.codesign) << c.folder.toStdString();
        EXPECT_EQ(tools.CodesignAllocate, c.allocate) << c.folder.toStdString();
    }
}

// A path comes back only if the entitlements hold the sandbox key, a project folder is given and
// the file matching the debug flag exists there. Otherwise the result is an empty string.
TEST(SigningCommands, EntitlementsOnlyForASandboxedProjectAndOnlyTheMatchingFile)
{
    QTemporaryDir dir;
    SigningFixture fix(dir.path());
    // The folder both serves either value of the debug flag; normal and debug each lack one file,
    // so a fallback to the other file would show up there.
    fix.File(QStringLiteral("both/Entitlements.plist"));
    fix.File(QStringLiteral("both/EntitlementsDebug.plist"));
    fix.File(QStringLiteral("normal/Entitlements.plist"));
    fix.File(QStringLiteral("debug/EntitlementsDebug.plist"));
    PlistValue sandboxed = PlistValue::dictionary();
    // Only the key counts, not its value.
    sandboxed.insert(QStringLiteral("com.apple.security.app-sandbox"), PlistValue::boolean(false));
    // A filled dictionary without the sandbox key, which shows that having some entitlements is
    // not enough.
    PlistValue open = PlistValue::dictionary();
    open.insert(QStringLiteral("com.apple.security.network.client"), PlistValue::boolean(true));
    const struct
    {
        const char* name;
        PlistValue entitlements;
        QString folder;
        bool debug;
        QString expected;
    } cases[] = {
        {"normal", sandboxed, fix.Path(QStringLiteral("both")), false,
         fix.Path(QStringLiteral("both/Entitlements.plist"))},
        {"debug", sandboxed, fix.Path(QStringLiteral("both")), true,
         fix.Path(QStringLiteral("both/EntitlementsDebug.plist"))},
        {"debug without its file", sandboxed, fix.Path(QStringLiteral("normal")), true, QString()},
        {"normal never takes the debug file", sandboxed, fix.Path(QStringLiteral("debug")), false, QString()},
        {"not sandboxed", open, fix.Path(QStringLiteral("both")), false, QString()},
        {"no snapshot", PlistValue(), fix.Path(QStringLiteral("both")), false, QString()},
        {"no project folder", sandboxed, QString(), false, QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SigningCommands::ChooseEntitlementsFile(c.entitlements, c.folder, c.debug), c.expected) << c.name;
}

// Signings are recorded first, then the verification if there was one, and only then are the
// outcome and title read. Without a verification the signings alone decide, so an empty tally ends
// Finished.
TEST(SigningTally, EndsFinishedOnlyWhenEverySigningAndTheVerificationSucceeded)
{
    const QString lib = QStringLiteral("/b/T.app/Contents/Frameworks/libA.dylib");
    // Titles show the last part of a path, and a trailing slash does not count: this one appears
    // as A.
    const QString fw = QStringLiteral("/b/T.app/Contents/Frameworks/F.framework/Versions/A/");
    const QString app = QStringLiteral("/b/T.app");
    using End = SigningTally::End;
    // None means that Verified is not called at all, which is not the same as a failed
    // verification.
    enum Verify { None, Pass, Fail };
    const struct
    {
        const char* name;
        // Recorded in this order, which is also the order of the failed names in the title. Four
        // failures give three names and an ellipsis.
        QList<std::pair<QString, bool>> signings;
        Verify verify;
        End end;
        // A failed signing outweighs a passed verification, which the title then leaves out; a
        // failed verification is added after the names.
        QString title;
    } cases[] = {
        {"nothing to sign", {}, None, End::Finished, QStringLiteral("0 items signed")},
        {"all signed", {{lib, true}, {app, true}}, None, End::Finished, QStringLiteral("2 items signed")},
        {"signed and verified",
         {{lib, true}, {app, true}},
         Pass,
         End::Finished,
         QStringLiteral("All items signed and verified")},
        {"verification failed",
         {{lib, true}, {app, true}},
         Fail,
         End::Failed,
         QStringLiteral("2 items signed; verification failed")},
        {"one signing failed",
         {{lib, true}, {fw, false}, {app, true}},
         None,
         End::Failed,
         QStringLiteral("Signing failed for 1 of 3 items: A")},
        {"a failed signing is no verified bundle",
         {{lib, false}, {app, true}},
         Pass,
         End::Failed,
         QStringLiteral("Signing failed for 1 of 2 items: libA.dylib")},
        {"both failed",
         {{lib, false}, {app, false}},
         Fail,
         End::Failed,
         QStringLiteral("Signing failed for 2 of 2 items: libA.dylib, T.app; verification failed")},
        {"many failed",
         {{lib, false}, {fw, false}, {QStringLiteral("/b/x"), false}, {app, false}},
         None,
         End::Failed,
         QStringLiteral("Signing failed for 4 of 4 items: libA.dylib, A, x, …")},
    };
    for (const auto& c : cases) {
        SigningTally tally;
        for (const auto& [path, ok] : c.signings)
            tally.ItemSigned(path, ok);
        // This count includes failed signings: one failure among three still reads "3 items
        // signed", and only the end title tells them apart.
        EXPECT_EQ(tally.CountTitle(), QStringLiteral("%1 items signed").arg(c.signings.size())) << c.name;
        if (c.verify != None)
            tally.Verified(c.verify == Pass);
        EXPECT_EQ(tally.Outcome(), c.end) << c.name;
        EXPECT_EQ(tally.EndTitle(), c.title) << c.name;
    }
}

} // namespace
