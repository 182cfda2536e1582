/*
 * Builds small bundle trees on disk and checks which items a search returns for signing, and in
 * which order. The fixture creates folders, files, links, applications and frameworks below a
 * temporary root; the search then yields either a list of full paths or an error with its reason.
 * Nested items come before what contains them and the bundle itself comes last, so the lists are
 * compared with their order. The later tests cover the pure path functions that name an item and
 * leave out the ones a user has excluded.
 */
#include "SigningFixture.h"
#include "platform/FileFaults.h"

#include "signing/BundleDiscovery.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

namespace {

// Spaces, quotes, "$", a line feed and non-ASCII letters: none of it may change what is found.
const QString OddName = QStringLiteral("Kestrel \"Tëst\" $HOME\nÅpp.app");

// Shortens paths for comparison: with root "/r", "/r/T.app/" becomes "T.app/", keeping the final
// slash, which tells a framework folder from a plain item. A path outside the root stays whole and
// so shows up as a mismatch.
QStringList relativeTo(const QString& root, const QStringList& paths)
{
    QStringList out;
    for (const QString& p : paths)
        out.append(p.startsWith(root + QLatin1Char('/')) ? p.mid(root.size() + 1) : p);
    return out;
}

class BundleDiscoveryTest : public ::testing::Test
{
protected:
    // Has to stay above the fixture: members are initialised in this order, and the fixture takes
    // its root from this folder's path.
    QTemporaryDir mDir;
    SigningFixture mFix{mDir.path()};
};

TEST_F(BundleDiscoveryTest, ListsEveryKindOfItemInSigningOrderInnermostApplicationsFirst)
{
    const QString t = OddName;
    mFix.App(t);
    mFix.File(t + QStringLiteral("/Contents/Frameworks/libA.dylib"));
    // Points to a library that is listed itself; the link must not appear as a second item.
    mFix.Link(t + QStringLiteral("/Contents/Frameworks/libB.dylib"), QStringLiteral("libA.dylib"));
    mFix.File(t + QStringLiteral("/Contents/Frameworks/Sub/libC.dylib"));
    // A plain text file among the libraries, expected to be left out.
    mFix.File(t + QStringLiteral("/Contents/Frameworks/readme.txt"));
    mFix.Framework(t + QStringLiteral("/Contents/Frameworks/Foo.framework"));
    // Lies inside a framework version, yet counts among the target's libraries and so comes before
    // that framework in the list.
    mFix.File(t + QStringLiteral("/Contents/Frameworks/Foo.framework/Versions/A/Libraries/libInner.dylib"));
    mFix.Framework(t + QStringLiteral("/Contents/Frameworks/Foo.framework/Versions/A/Frameworks/Bar.framework"));
    mFix.App(t + QStringLiteral("/Contents/Frameworks/Helper.app"));
    mFix.File(t + QStringLiteral("/Contents/Frameworks/Helper.app/Contents/Frameworks/libH.dylib"));
    const QString login = t + QStringLiteral("/Contents/Library/LoginItems/Login Ïtem.app");
    mFix.App(login);
    // Inside a plug-in bundle the executable file is listed, not the bundle's folder.
    mFix.File(login + QStringLiteral("/Contents/PlugIns/P.bundle/Contents/MacOS/P"), "x", 0755);
    mFix.App(login + QStringLiteral("/Contents/Library/Inner.app"));
    mFix.File(t + QStringLiteral("/Contents/PlugIns/Q.plugin/Contents/MacOS/Q"), "x", 0755);
    mFix.File(t + QStringLiteral("/Contents/PlugIns/Q.plugin/Contents/Info.plist"), "x", 0644);
    mFix.File(t + QStringLiteral("/Contents/PlugIns/tool"), "x", 0700);
    // Mode 0601 gives the execute bit to others but not to the owner. One such bit is enough to be
    // listed, while the 0644 files beside it are not.
    mFix.File(t + QStringLiteral("/Contents/PlugIns/other-x"), "x", 0601);
    mFix.File(t + QStringLiteral("/Contents/PlugIns/data.txt"), "x", 0644);
    // Leads to an executable that is listed under its own name, so the link is expected to be
    // missing.
    mFix.Link(t + QStringLiteral("/Contents/PlugIns/linked-tool"), QStringLiteral("tool"));

    const auto items = BundleDiscovery::SearchBundle(mFix.Path(t));
    ASSERT_TRUE(items.ok()) << items.error().toStdString();
    const QStringList expected = {
        // A nested application inside Frameworks: its library, then itself.
        t + QStringLiteral("/Contents/Frameworks/Helper.app/Contents/Frameworks/libH.dylib"),
        t + QStringLiteral("/Contents/Frameworks/Helper.app"),
        // An application inside a nested application comes before it.
        login + QStringLiteral("/Contents/Library/Inner.app"),
        login + QStringLiteral("/Contents/PlugIns/P.bundle/Contents/MacOS/P"),
        login,
        // The target: libraries (regular files only), framework versions (inner first), plug-ins.
        t + QStringLiteral("/Contents/Frameworks/Foo.framework/Versions/A/Libraries/libInner.dylib"),
        t + QStringLiteral("/Contents/Frameworks/Sub/libC.dylib"),
        t + QStringLiteral("/Contents/Frameworks/libA.dylib"),
        t + QStringLiteral("/Contents/Frameworks/Foo.framework/Versions/A/Frameworks/Bar.framework/Versions/A/"),
        t + QStringLiteral("/Contents/Frameworks/Foo.framework/Versions/A/"),
        t + QStringLiteral("/Contents/PlugIns/Q.plugin/Contents/MacOS/Q"),
        t + QStringLiteral("/Contents/PlugIns/other-x"),
        t + QStringLiteral("/Contents/PlugIns/tool"),
        t,
    };
    // Order within a group counts as well. Capitals sort before small letters, so Sub/libC.dylib
    // precedes libA.dylib, and Q.plugin precedes other-x and tool.
    EXPECT_EQ(relativeTo(mFix.Root(), *items), expected);
    // The shortening above lets a path that is already relative through unchanged, so this checks
    // separately that the search returned full paths.
    for (const QString& item : *items)
        EXPECT_TRUE(item.startsWith(mFix.Root() + QLatin1Char('/'))) << item.toStdString();
}

TEST_F(BundleDiscoveryTest, BundleWithoutNestedItemsListsItselfOnly)
{
    mFix.App(QStringLiteral("Plain.app"));
    // Asked with a final slash, answered without one: the bundle's own entry has a single spelling
    // however it was given.
    const auto items = BundleDiscovery::SearchBundle(mFix.Path(QStringLiteral("Plain.app/")));
    ASSERT_TRUE(items.ok());
    EXPECT_EQ(*items, QStringList{mFix.Path(QStringLiteral("Plain.app"))});
}

TEST_F(BundleDiscoveryTest, FrameworkVersionIsWhereCurrentLeadsInsideTheFramework)
{
    const QString outside = mFix.Path(QStringLiteral("Outside"));
    // A real folder for the links that lead out of the framework. They are refused for where they
    // go, not for pointing at nothing.
    mFix.Folder(QStringLiteral("Outside/A"));
    struct Case
    {
        const char* name;
        // Receives the path of the Versions folder, which does not exist yet, so a case can leave
        // it out or make it a link.
        std::function<void(const QString& versions)> make;
        // Either the folder of the current version or a lone "/", which means that the framework's
        // top folder is the item.
        const char* expectedTail; // after .../X.framework
    };
    const Case cases[] = {
        {"link to A",
         [&](const QString& v) {
             mFix.Folder(v + QStringLiteral("/A")), mFix.Link(v + QStringLiteral("/Current"), QStringLiteral("A"));
         },
         "/Versions/A/"},
        {"link to ./B",
         [&](const QString& v) {
             mFix.Folder(v + QStringLiteral("/B")), mFix.Link(v + QStringLiteral("/Current"), QStringLiteral("./B"));
         },
         "/Versions/B/"},
        {"Current is a folder", [&](const QString& v) { mFix.Folder(v + QStringLiteral("/Current")); },
         "/Versions/Current/"},
        {"no Current", [&](const QString& v) { mFix.Folder(v + QStringLiteral("/A")); }, "/"},
        {"no Versions", [&](const QString&) {}, "/"},
        {"dangling", [&](const QString& v) { mFix.Link(v + QStringLiteral("/Current"), QStringLiteral("Z")); }, "/"},
        {"loop", [&](const QString& v) { mFix.Link(v + QStringLiteral("/Current"), QStringLiteral("Current")); }, "/"},
        {"to a file",
         [&](const QString& v) {
             // The link resolves and stays inside, but ends at a file. A version has to be a
             // folder, so the framework itself is listed.
             mFix.File(v + QStringLiteral("/A")), mFix.Link(v + QStringLiteral("/Current"), QStringLiteral("A"));
         },
         "/"},
        {"relative outside",
         [&](const QString& v) {
             // Five steps up from Versions pass X.framework, Frameworks, Contents and the
             // application to reach the root, where Outside lies.
             mFix.Link(v + QStringLiteral("/Current"), QStringLiteral("../../../../../Outside/A"));
         },
         "/"},
        {"absolute outside",
         [&](const QString& v) { mFix.Link(v + QStringLiteral("/Current"), outside + QStringLiteral("/A")); }, "/"},
        {"up into the framework",
         [&](const QString& v) {
             // From Versions, ".." is X.framework itself: not outside, but not a version folder
             // either.
             mFix.Folder(v + QStringLiteral("/A")), mFix.Link(v + QStringLiteral("/Current"), QStringLiteral(".."));
         },
         "/"},
        {"Versions is a link", [&](const QString& v) { mFix.Link(v, outside); }, "/"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // An application for each case, C0.app, C1.app and so on, so that nothing one case creates
        // is found by the next.
        const QString app = QStringLiteral("C%1.app").arg(n++);
        mFix.App(app);
        const QString framework = app + QStringLiteral("/Contents/Frameworks/X.framework");
        mFix.Folder(framework);
        c.make(framework + QStringLiteral("/Versions"));
        const auto items = BundleDiscovery::SearchBundle(mFix.Path(app));
        ASSERT_TRUE(items.ok()) << c.name << ": " << items.error().toStdString();
        // The framework is listed in each case, whatever Current does, and the application follows
        // it. For the first case that is .../X.framework/Versions/A/ and then C0.app.
        EXPECT_EQ(*items, (QStringList{mFix.Path(framework) + QString::fromLatin1(c.expectedTail), mFix.Path(app)}))
            << c.name;
    }
}

TEST_F(BundleDiscoveryTest, LinksAreNeverFollowed)
{
    // Real items of three kinds outside the bundle. Each would be listed if the link to its place
    // were followed.
    mFix.App(QStringLiteral("Elsewhere/Other.app"));
    mFix.File(QStringLiteral("Elsewhere/lib/libOut.dylib"));
    mFix.File(QStringLiteral("Elsewhere/plugins/tool"), "x", 0755);
    mFix.App(QStringLiteral("T.app"));
    mFix.Link(QStringLiteral("T.app/Contents/Frameworks"), mFix.Path(QStringLiteral("Elsewhere/lib")));
    mFix.Link(QStringLiteral("T.app/Contents/PlugIns"), mFix.Path(QStringLiteral("Elsewhere/plugins")));
    mFix.Link(QStringLiteral("T.app/Contents/Linked.app"), mFix.Path(QStringLiteral("Elsewhere/Other.app")));
    // Leads from Resources back to Contents, so a search that followed it would go round without
    // end. The link below points to itself and cannot be resolved at all.
    mFix.Link(QStringLiteral("T.app/Contents/Resources/loop"), QStringLiteral(".."));
    mFix.Link(QStringLiteral("T.app/Contents/Resources/self"), QStringLiteral("self"));

    const auto items = BundleDiscovery::SearchBundle(mFix.Path(QStringLiteral("T.app")));
    ASSERT_TRUE(items.ok()) << items.error().toStdString();
    // Links are passed over without an error: the scan succeeds and finds the bundle alone.
    EXPECT_EQ(*items, QStringList{mFix.Path(QStringLiteral("T.app"))});
}

TEST_F(BundleDiscoveryTest, AFailedScanSaysWhyAndIsNoEmptyList)
{
    mFix.Folder(QStringLiteral("Empty.app"));
    mFix.File(QStringLiteral("FileContents.app/Contents"));
    // A proper folder, so the only thing wrong with LinkedContents.app is that its Contents is a
    // link.
    mFix.Folder(QStringLiteral("Elsewhere/Contents"));
    mFix.Folder(QStringLiteral("LinkedContents.app"));
    mFix.Link(QStringLiteral("LinkedContents.app/Contents"), mFix.Path(QStringLiteral("Elsewhere/Contents")));
    const struct
    {
        QString bundle;
        const char* reason;
    } cases[] = {
        {QString(), "No application bundle"},
        {mFix.Path(QStringLiteral("Missing.app")), "does not exist"},
        {mFix.Path(QStringLiteral("Empty.app")), "has no Contents folder"},
        {mFix.Path(QStringLiteral("FileContents.app")), "has no Contents folder"},
        // Said as it is: there is a Contents, but it is a link.
        {mFix.Path(QStringLiteral("LinkedContents.app")), "/LinkedContents.app/Contents” is a symbolic link"},
    };
    for (const auto& c : cases) {
        const auto items = BundleDiscovery::SearchBundle(c.bundle);
        // Fatal, because the error text read next has no meaning for a scan that succeeded.
        ASSERT_FALSE(items.ok()) << c.bundle.toStdString();
        // Looks for part of the message, as the rest holds a temporary path. The reasons are
        // decoded as UTF-8 because one contains a curly quotation mark.
        EXPECT_TRUE(items.error().contains(QString::fromUtf8(c.reason))) << items.error().toStdString();
    }
}

TEST_F(BundleDiscoveryTest, AnUnreadableFolderFailsTheScan)
{
    mFix.App(QStringLiteral("T.app"));
    // The locked folder lies one level below Frameworks, so the failure has to travel up from a
    // nested listing and not just from the first one.
    mFix.File(QStringLiteral("T.app/Contents/Frameworks/Locked/libL.dylib"));
    const QString locked = mFix.Path(QStringLiteral("T.app/Contents/Frameworks/Locked"));
    // Refused by the system where permission bits bind this user, and through the fault seam
    // everywhere (root reads any folder).
    for (const bool throughSeam : {true, false}) {
        // For a user whom permission bits do not bind, the chmod would change nothing and the scan
        // would succeed, so that round is left out.
        if (!throughSeam && !SigningFixture::PermissionsBindUs())
            continue;
        if (throughSeam)
            FileFaults::Install([&](FileFaults::Operation op, const QString& path) {
                // The returned number is the error to act out, and 0 lets the operation go ahead.
                // Listing any other folder still works.
                return op == FileFaults::Operation::ListFolder && path == locked ? EACCES : 0;
            });
        else
            ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
        const auto items = BundleDiscovery::SearchBundle(mFix.Path(QStringLiteral("T.app")));
        // Both the fault and the permissions are undone before the checks. A failed assertion
        // leaves the test at once, and the temporary folder could then not be removed, nor would
        // later tests be free of the fault.
        FileFaults::Install({});
        ::chmod(QFile::encodeName(locked).constData(), 0755);
        ASSERT_FALSE(items.ok()) << throughSeam;
        EXPECT_TRUE(items.error().contains(QLatin1String("Locked"))) << items.error().toStdString();
        // The same system text is expected in both rounds, so the acted fault and the real refusal
        // must be reported alike.
        EXPECT_TRUE(items.error().contains(QString::fromLocal8Bit(std::strerror(EACCES))))
            << items.error().toStdString();
    }
}

// A final slash does not make the name empty: the framework version ending in "A/" is named "A".
// Without any slash the whole text is the name.
TEST(BundleDiscovery, ItemNameIsTheLastComponent)
{
    const struct
    {
        const char* path;
        const char* name;
    } cases[] = {
        {"/a/T.app", "T.app"},
        {"/a/T.app/Contents/Frameworks/F.framework/Versions/A/", "A"},
        {"/a/T.app/Contents/Frameworks/F.framework/", "F.framework"},
        {"/a/lib with space.dylib", "lib with space.dylib"},
        {"plain", "plain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BundleDiscovery::ItemName(QString::fromUtf8(c.path)), QString::fromUtf8(c.name)) << c.path;
}

TEST(BundleDiscovery, ExclusionsFilterACopyExactly)
{
    const QString bundle = QStringLiteral("/b/T.app");
    // The library is in the list twice on purpose: excluding it must remove both entries, and
    // excluding nothing must keep both.
    const QStringList items = {QStringLiteral("/b/T.app/Contents/Frameworks/libA.dylib"),
                               QStringLiteral("/b/T.app/Contents/Frameworks/F.framework/Versions/A/"),
                               QStringLiteral("/b/T.app/Contents/Frameworks/libA.dylib"), QStringLiteral("/b/T.app")};
    // Kept to show at the end that the calls worked on a copy and left the caller's list as it
    // was.
    const QStringList before = items;
    // No exclusion list at all and an empty one mean the same: nothing is left out.
    EXPECT_EQ(BundleDiscovery::WithoutExcluded(bundle, items, std::nullopt), items);
    EXPECT_EQ(BundleDiscovery::WithoutExcluded(bundle, items, QStringList{}), items);
    // Letter case and the final "/" of a framework version count.
    EXPECT_EQ(BundleDiscovery::WithoutExcluded(
                  bundle, items,
                  QStringList{QStringLiteral("Contents/Frameworks/LIBA.dylib"),
                              QStringLiteral("/b/T.app/Contents/Frameworks/F.framework/Versions/A")}),
              items);
    // Relative entries (this format) and whole paths (older projects) both exclude.
    EXPECT_EQ(BundleDiscovery::WithoutExcluded(bundle, items, QStringList{items[0], items[1]}), QStringList{items[3]});
    // The "." stands for the bundle itself. With it and both library entries gone, the framework
    // version is what remains.
    EXPECT_EQ(BundleDiscovery::WithoutExcluded(
                  bundle, items, QStringList{QStringLiteral("Contents/Frameworks/libA.dylib"), QStringLiteral(".")}),
              QStringList{items[1]});
    EXPECT_EQ(items, before);
}

TEST(BundleDiscovery, ExclusionKeysAreRelativeToTheBundle)
{
    const struct
    {
        // An entry inside the bundle loses the bundle's path, and anything else is kept as
        // written. "/b/T.apple" starts with the same letters as "/b/T.app" but is another folder,
        // so comparing the beginning of the text is not enough. An empty bundle path shortens
        // nothing.
        const char *bundle, *entry, *key;
    } cases[] = {
        {"/b/T.app", "/b/T.app/Contents/Frameworks/libA.dylib", "Contents/Frameworks/libA.dylib"},
        {"/b/T.app/", "/b/T.app/Contents/F.framework/Versions/A/", "Contents/F.framework/Versions/A/"},
        {"/b/T.app", "/b/T.app", "."},
        {"/b/T.app", "/b/T.apple/Contents/x", "/b/T.apple/Contents/x"},
        {"/b/T.app", "/a/T.app/Contents/x", "/a/T.app/Contents/x"},
        {"/b/T.app", "Contents/x", "Contents/x"},
        {"", "/b/T.app/Contents/x", "/b/T.app/Contents/x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BundleDiscovery::ExclusionKey(QString::fromUtf8(c.bundle), QString::fromUtf8(c.entry)),
                  QString::fromUtf8(c.key))
            << c.bundle << " " << c.entry;
}

TEST_F(BundleDiscoveryTest, ANameThatIsNotUtf8FailsTheScan)
{
    // Two names that differ only in bytes that are not UTF-8 would read as one path.
    mFix.App(QStringLiteral("Bad.app"));
    mFix.Folder(QStringLiteral("Bad.app/Contents/Frameworks"));
    // The file names are put together as raw bytes, since a QString could not carry them unchanged
    // to the system.
    const QByteArray frameworks = QFile::encodeName(mFix.Path(QStringLiteral("Bad.app/Contents/Frameworks")));
    // The bytes 0xFF and 0xFE do not occur in valid UTF-8. Each escape ends at the dot; a
    // hexadecimal digit there would be read as part of it.
    for (const char* name : {"/lib\xff.dylib", "/lib\xfe.dylib"}) {
        std::FILE* file = std::fopen((frameworks + name).constData(), "w");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
    }
    const Result<QStringList> found = BundleDiscovery::SearchBundle(mFix.Path(QStringLiteral("Bad.app")));
    // The whole scan fails. Leaving such a file out quietly would give a list that looks complete
    // while a library stays unsigned.
    ASSERT_FALSE(found.ok());
    EXPECT_TRUE(found.error().contains(QStringLiteral("not valid UTF-8"))) << found.error().toStdString();
}

} // namespace
