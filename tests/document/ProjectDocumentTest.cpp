/*
 * Exercises a project window's dealings with its files: opening an application bundle or a stored
 * project, saving it, and comparing the plist files on disk with what the window holds. A test
 * stages its files first, opens a window through the fixture, changes it through setters or panes,
 * calls SavefileHandler and reads the package back. The messages collected by the fixture's
 * prompter show whether a failure was reported, and the modified flag shows whether a failed save
 * still leaves work to be saved. The last two tests check file permissions against the process's
 * mask, which they read without setting it.
 */
#include "document/widgets/MainWindow.h"

#include "app/widgets/App.h"
#include "common/HangCeiling.h"
#include "document/ProjectFixture.h"
#include "document/ProjectInfo.h"
#include "document/ProjectPaths.h"
#include "editors/widgets/EntitlementsEdit.h"
#include "icons/widgets/IconEdit.h"
#include "platform/FileFaults.h"
#include "signing/widgets/SigningWindow.h"
#include "support/Base64Lines.h"
#include "support/Bookmark.h"
#include "support/PlistIO.h"
#include "support/SSFolderitem.h"

#include "common/TestEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTest>

#include <atomic>
#include <optional>
#include <utility>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace ProjectFixture;

namespace {

// Atomic because umask() can be called from any thread. It counts from program start, so a test
// compares two readings instead of expecting zero.
std::atomic<int> maskSettings{0};

} // namespace

// Every umask() of this test program comes here and is counted: the call sets the process's mask,
// even when it is made only to read it, and a file another thread creates meanwhile (a job's
// write, the cache's copy) takes the mask set then.
extern "C" mode_t umask(mode_t mask) noexcept
{
    ++maskSettings;
    // The system call is made directly: a call to umask() here would enter this same function
    // again and recurse without end. The caller still gets the previous mask, as the standard
    // function promises.
    return mode_t(::syscall(SYS_umask, mask));
}

namespace {

// Builds one resource row with a fixed destination folder, so that callers differ only in the
// source path.
PlistValue resourceEntry(const char* path)
{
    PlistValue entry = PlistValue::dictionary();
    entry.insert(QStringLiteral("FilePath"), Str(path));
    entry.insert(QStringLiteral("DestinationFolder"), Str("Frameworks"));
    return entry;
}

} // namespace

// Adds to the shared window fixture a way to stage a package from raw bytes, which lets a test
// feed the loader truncated or mistyped content.
class ProjectDocument : public ProjectWindowTest
{
protected:
    // A package holding only the given Info.xml bytes.
    QString PackageWith(const QString& name, const QByteArray& infoXml)
    {
        const QString package = AppDataFolder() + QLatin1Char('/') + name;
        // mkpath also succeeds when the folder is already there, so a test may use one package
        // name for several cases in a row.
        QDir().mkpath(package);
        TestEnvironment::WriteFile(package + QStringLiteral("/Info.xml"), infoXml);
        return package;
    }
};

TEST_F(ProjectDocument, SavedProjectReopensWithTheSameKeysAndValues)
{
    const QString bundle = Bundle(QStringLiteral("Foo.app"), QStringLiteral("com.example.Foo"));
    MainWindow* window = Open(bundle);
    ASSERT_NE(window, nullptr);
    // Copied now because the window is closed halfway through the test, and the package must then
    // be found without it.
    const QString package = window->savedLoc;
    window->SetResourceList(PlistValue::array({resourceEntry("/opt/lib/libx.dylib")}));
    PlistValue entitlements = PlistValue::dictionary();
    entitlements.insert(QStringLiteral("com.apple.security.app-sandbox"), PlistValue::boolean(true));
    window->SetEntitlements(entitlements);
    // The pane's current settings are taken, two keys are changed and the whole is loaded back, so
    // the other settings keep their values. The spelling of the certificate key is the one used in
    // saved projects and has to match exactly.
    PlistValue signing = window->SigningPane()->GetInfo();
    signing.insert(QStringLiteral("AppSigningCerificate"), Str("Developer ID Application: Example"));
    signing.insert(QStringLiteral("ExclusionList"), PlistValue::array({Str("/x/Contents/Helpers/tool")}));
    window->SigningPane()->LoadInfo(signing);
    // Low enough that the frame around the window, title bar included, is on the screen: a frame
    // that is not is moved onto it.
    window->SetContentFrame(QRect(40, 90, 700, 460));
    // Called before the modified flag is read, so the test does not depend on the setters above
    // raising that flag by themselves.
    window->CheckPendingChanges();
    EXPECT_TRUE(window->isWindowModified());
    ASSERT_TRUE(window->SavefileHandler());
    EXPECT_FALSE(window->isWindowModified());
    const PlistValue saved = ReadPlist(package + QStringLiteral("/Info.xml"));
    // The frame is stored as left, top, width and height parted by single spaces, so QRect(40, 90,
    // 700, 460) becomes "40 90 700 460".
    EXPECT_EQ(saved.value(QStringLiteral("WindowFrame")).toString(), QStringLiteral("40 90 700 460"));
    EXPECT_EQ(ReadPlist(package + QStringLiteral("/Entitlements.plist")), entitlements);
    // The debug file is compared with what DebugEntitlements derives from the same dictionary, not
    // with a fixed list, so this check follows changes to that derivation.
    EXPECT_EQ(ReadPlist(package + QStringLiteral("/EntitlementsDebug.plist")),
              ProjectInfo::DebugEntitlements(entitlements));
    CloseAndWait(window);

    MainWindow* reopened = Open(package);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->savedLoc, package);
    ASSERT_NE(reopened->appBundle, nullptr);
    EXPECT_EQ(reopened->appBundle->NativePath(), bundle);
    EXPECT_EQ(reopened->ContentFrame(), QRect(40, 90, 700, 460));
    EXPECT_EQ(reopened->Entitlements(), entitlements);
    EXPECT_EQ(Open(package), reopened); // the open project comes forward, no second window

    // Saving straight after loading closes the circle: a key that the load dropped or altered
    // would make this second Info.xml differ from the first.
    ASSERT_TRUE(reopened->SavefileHandler());
    EXPECT_EQ(ReadPlist(package + QStringLiteral("/Info.xml")), saved);
    EXPECT_EQ(ReadPlist(package + QStringLiteral("/Entitlements.plist")), entitlements);
    EXPECT_TRUE(prompter->Messages().isEmpty());
}

// The old form is one plist file with several bundle keys at its root. Loading merges these into
// the plist entries in memory, and the first save turns the file into a package folder at the same
// path.
TEST_F(ProjectDocument, OlderSingleFileProjectIsMigratedAtItsFirstSave)
{
    PlistValue root = PlistValue::dictionary();
    PlistValue entries = PlistValue::dictionary();
    // Deliberately in conflict with the root's Version of "2.0" below. The loaded list must show
    // 2.0, which proves that the root value wins over the one in plistEntries.
    entries.insert(QStringLiteral("CFBundleVersion"), Str("1.0"));
    entries.insert(QStringLiteral("NSHumanReadableCopyright"), Str("(c) Example"));
    root.insert(QStringLiteral("plistEntries"), entries);
    root.insert(QStringLiteral("Version"), Str("2.0"));
    root.insert(QStringLiteral("ShortVersion"), Str("2"));
    root.insert(QStringLiteral("BundleIdentifier"), Str("com.example.Old"));
    root.insert(QStringLiteral("CFBundleIconFile"), Str("Old.icns"));
    root.insert(QStringLiteral("Category"), Str("public.app-category.utilities"));
    root.insert(QStringLiteral("ResourceFiles"), PlistValue::array({resourceEntry("/opt/a")}));
    const QString project = AppDataFolder() + QStringLiteral("/com.example.Old.ksdoc");
    ASSERT_TRUE(PlistIO::WritePlistFile(project, root));

    MainWindow* window = Open(project);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->DocumentTitle(), QStringLiteral("com.example.Old.ksdoc"));
    // Kept for the end of the test, where the entries written by the save must equal this merged
    // list.
    const PlistValue plain = window->plistList();
    EXPECT_EQ(plain.value(QStringLiteral("CFBundleVersion")), Str("2.0"));
    EXPECT_EQ(plain.value(QStringLiteral("CFBundleShortVersionString")), Str("2"));
    EXPECT_EQ(plain.value(QStringLiteral("CFBundleIdentifier")), Str("com.example.Old"));
    EXPECT_EQ(plain.value(QStringLiteral("CFBundleIconFile")), Str("Old.icns"));
    EXPECT_EQ(plain.value(QStringLiteral("LSApplicationCategoryType")), Str("public.app-category.utilities"));
    EXPECT_EQ(plain.value(QStringLiteral("NSHumanReadableCopyright")), Str("(c) Example"));
    EXPECT_TRUE(QFileInfo(project).isFile()); // loading changes nothing on disk

    ASSERT_TRUE(window->SavefileHandler());
    ASSERT_TRUE(QFileInfo(project).isDir());
    EXPECT_EQ(Entries(project), (QStringList{QStringLiteral("Entitlements.plist"),
                                             QStringLiteral("EntitlementsDebug.plist"), QStringLiteral("Info.xml")}));
    // The converted project is the sole entry listed, so the save leaves no copy of the old file
    // beside it under another name.
    EXPECT_EQ(Entries(AppDataFolder()), QStringList{QStringLiteral("com.example.Old.ksdoc")});
    const PlistValue saved = ReadPlist(project + QStringLiteral("/Info.xml"));
    // These root keys must be gone after the save, since their values now live in plistEntries.
    // Were they still written, the next load would have two sources for each value.
    for (const char* older : {"Version", "ShortVersion", "BundleIdentifier", "CFBundleIconFile", "Category"})
        EXPECT_FALSE(saved.contains(QString::fromLatin1(older))) << older;
    EXPECT_EQ(saved.value(QStringLiteral("plistEntries")), plain);
    EXPECT_EQ(saved.value(QStringLiteral("ResourceFiles")), root.value(QStringLiteral("ResourceFiles")));
}

// Conversion replaces the user's file with a folder, so it is refused for a file that lies
// elsewhere. The save must fail with one message, leave the bytes alone and keep the window marked
// as changed.
TEST_F(ProjectDocument, SingleFileProjectOutsideTheProjectsFolderIsNeverReplaced)
{
    PlistValue root = PlistValue::dictionary();
    root.insert(QStringLiteral("Version"), Str("3.0"));
    const QString project = apps->path() + QStringLiteral("/Elsewhere.ksdoc");
    ASSERT_TRUE(PlistIO::WritePlistFile(project, root));
    const QByteArray before = TestEnvironment::ReadFile(project);

    MainWindow* window = Open(project);
    ASSERT_NE(window, nullptr);
    // Set by hand, as nothing was edited; the check after the refused save needs a flag that could
    // have been cleared.
    window->setWindowModified(true);
    EXPECT_FALSE(window->SavefileHandler());
    EXPECT_EQ(TestEnvironment::ReadFile(project), before);
    ASSERT_EQ(prompter->Messages().size(), 1);
    EXPECT_TRUE(prompter->Messages().at(0).contains(QStringLiteral("outside the Kestrel documents folder")));
    EXPECT_TRUE(window->isWindowModified());
    EXPECT_EQ(Entries(apps->path()), QStringList{QStringLiteral("Elsewhere.ksdoc")});
}

TEST_F(ProjectDocument, WindowFrameOfFourNumbersPlacesTheWindow)
{
    // Each case pairs a stored text with whether it may move the window. Three numbers, five
    // numbers and a word in place of a number are each refused as a whole.
    const QList<std::pair<QString, bool>> cases{
        {QStringLiteral("60 70 620 440"), true},
        {QStringLiteral("60 70 820"), false},
        {QStringLiteral("60 70 820 540 9"), false},
        {QStringLiteral("sixty 70 820 540"), false},
    };
    for (const auto& [frame, moves] : cases) {
        SCOPED_TRACE(frame.toStdString());
        PlistValue root = PlistValue::dictionary();
        root.insert(QStringLiteral("WindowFrame"), PlistValue::string(frame));
        // Made directly and not through Open, because the frame must be read before loadFromFile
        // runs. The window therefore has to be added to the fixture's list here.
        auto* window = new MainWindow;
        opened.append(window);
        const QRect before = window->ContentFrame();
        window->loadFromFile(PackageWith(QStringLiteral("Frame.ksdoc"), PlistIO::WriteXml(root)));
        // For a refused text the frame must equal the earlier one exactly, so a partly applied
        // frame, such as a new position with the old size, fails too.
        EXPECT_EQ(window->ContentFrame(), moves ? QRect(60, 70, 620, 440) : before);
        CloseAndWait(window);
    }
}

TEST_F(ProjectDocument, DamagedProjectFilesAreReportedAndOpenEmpty)
{
    const QByteArray good = PlistIO::WriteXml(ProjectInfo::Build(ProjectContent{}));
    // The cases break at different stages: XML cut in the middle, a sound plist whose root is an
    // array, bytes that are no plist, and no bytes. All must end in the same message.
    const QList<std::pair<QString, QByteArray>> cases{
        {QStringLiteral("Truncated"), good.left(good.size() / 2)},
        {QStringLiteral("WrongRoot"), PlistIO::WriteXml(PlistValue::array({Str("x")}))},
        {QStringLiteral("Garbage"), QByteArray("\x01\x02not a plist", 13)},
        {QStringLiteral("Empty"), QByteArray("")},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name.toStdString());
        // Messages are cleared for each case, so the count of one below belongs to this file
        // alone.
        prompter->Clear();
        MainWindow* window = Open(PackageWith(name + QStringLiteral(".ksdoc"), bytes));
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->IsComplete());
        // An unreadable file leaves the default PlistValue here, whereas a readable project with a
        // mistyped plistEntries gives an empty dictionary, as the next test expects. The two
        // results must stay distinct.
        EXPECT_EQ(window->plistList(), PlistValue());
        // The message may arrive after Open returns, so it is waited for; the exact count that
        // follows then rules out a second one.
        ASSERT_TRUE(prompter->WaitForMessages(1));
        ASSERT_EQ(prompter->Messages().size(), 1);
        EXPECT_TRUE(prompter->Messages().at(0).contains(QStringLiteral("could not be read")));
        CloseAndWait(window);
    }
}

TEST_F(ProjectDocument, ValuesOfTheWrongKindLoadAsEmptyWithoutAMessage)
{
    PlistValue root = PlistValue::dictionary();
    // The root is a proper dictionary and only the values under its keys are of the wrong kind.
    // The project therefore counts as readable, and the bad values are dropped without a message.
    root.insert(QStringLiteral("AppBookmark"), PlistValue::integer(1));
    root.insert(QStringLiteral("plistEntries"), PlistValue::array());
    root.insert(QStringLiteral("CFBundleDocumentTypes"), Str("x"));
    root.insert(QStringLiteral("ResourceFiles"), PlistValue::dictionary());
    root.insert(QStringLiteral("CodeSigning"), PlistValue::boolean(true));
    root.insert(QStringLiteral("Installer"), Str("y"));
    root.insert(QStringLiteral("WindowFrame"), PlistValue::real(1.5));
    MainWindow* window = Open(PackageWith(QStringLiteral("Kinds.ksdoc"), PlistIO::WriteXml(root)));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->plistList(), PlistValue::dictionary());
    EXPECT_EQ(window->CFBundleDocumentTypes(), PlistValue::array());
    EXPECT_EQ(window->ResourceList(), PlistValue::array());
    EXPECT_EQ(window->appBundle, nullptr);
    EXPECT_TRUE(prompter->Messages().isEmpty());
    ASSERT_TRUE(window->SavefileHandler());
    const PlistValue saved = ReadPlist(window->savedLoc + QStringLiteral("/Info.xml"));
    // The CodeSign pane took an empty dictionary and saves its own settings.
    EXPECT_EQ(saved.value(QStringLiteral("CodeSigning")),
              PlistValue::dictionary({{QStringLiteral("AppSigningCerificate"), PlistValue::string(QString())},
                                      {QStringLiteral("CacheLibs"), PlistValue::boolean(true)},
                                      {QStringLiteral("Verify"), PlistValue::boolean(true)}}));
    // An empty list of document types is left out of the file instead of being written as an empty
    // array.
    EXPECT_FALSE(saved.contains(QStringLiteral("CFBundleDocumentTypes")));
}

// Covers two different absences with different messages: a package folder without Info.xml, whose
// entitlements are still loaded, and a path where nothing exists.
TEST_F(ProjectDocument, AMissingProjectLoadsNothingAndSaysSo)
{
    const QString package = AppDataFolder() + QStringLiteral("/Bare.ksdoc");
    QDir().mkpath(package);
    PlistValue entitlements = PlistValue::dictionary();
    entitlements.insert(QStringLiteral("com.apple.security.files.user-selected.read-only"), PlistValue::boolean(true));
    ASSERT_TRUE(PlistIO::WritePlistFile(package + QStringLiteral("/Entitlements.plist"), entitlements));

    MainWindow* window = Open(package);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Entitlements(), entitlements);
    EXPECT_EQ(window->plistList(), PlistValue());
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompter->Messages().size() == 1; }, HangCeilingMs));
    EXPECT_TRUE(prompter->Messages().first().contains(QStringLiteral("holds no project file")));

    auto* nowhere = new MainWindow;
    opened.append(nowhere);
    const QString missing = AppDataFolder() + QStringLiteral("/Missing.ksdoc");
    nowhere->loadFromFile(missing);
    EXPECT_EQ(nowhere->DocumentTitle(), QStringLiteral("Missing.ksdoc"));
    EXPECT_EQ(nowhere->MyWindowMenuItem->text(), QStringLiteral("Missing.ksdoc"));
    // The window keeps the path and title of the project it was asked for, even though nothing
    // could be loaded from there.
    EXPECT_EQ(nowhere->savedLoc, missing);
    // The earlier message is not cleared, so the new one shows as a count of two and is read with
    // last().
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompter->Messages().size() == 2; }, HangCeilingMs));
    EXPECT_TRUE(prompter->Messages().last().contains(QStringLiteral("Missing.ksdoc")));
    EXPECT_TRUE(prompter->Messages().last().contains(QStringLiteral("no longer exists")));
}

TEST_F(ProjectDocument, FailedSavesAreReportedAndLeaveTheWindowChanged)
{
    MainWindow* window = Open(Bundle(QStringLiteral("Foo.app"), QStringLiteral("com.example.Foo")));
    ASSERT_NE(window, nullptr);
    const QString package = window->savedLoc;
    // The Icons pane reads its file off the window's thread; its rows filled late count as saved.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->IconsPane()->LoadPending(); }, HangCeilingMs));

    // The project file cannot be replaced.
    QFile::remove(package + QStringLiteral("/Info.xml"));
    // A folder in the file's place makes the replacement fail whatever the user's permissions,
    // even for root. The child inside keeps it from being removed as an empty folder.
    QDir().mkpath(package + QStringLiteral("/Info.xml/blocked"));
    window->setWindowModified(true);
    EXPECT_FALSE(window->SavefileHandler());
    EXPECT_TRUE(window->isWindowModified());
    ASSERT_EQ(prompter->Messages().size(), 1);
    EXPECT_TRUE(prompter->Messages().at(0).startsWith(QStringLiteral("The project could not be saved to")));
    // The obstacle is taken away so that the next save can fail for its own reason only.
    QDir(package + QStringLiteral("/Info.xml")).removeRecursively();

    // The entitlements cannot be written: the system's own message, and the save fails.
    prompter->Clear();
    QFile::remove(package + QStringLiteral("/Entitlements.plist"));
    QDir().mkpath(package + QStringLiteral("/Entitlements.plist/blocked"));
    EXPECT_FALSE(window->SavefileHandler());
    EXPECT_EQ(prompter->Messages(), QStringList{QStringLiteral("Could not create Entitlements.plist")});
    EXPECT_TRUE(window->isWindowModified());
    // Info.xml is in place although the save as a whole failed: trouble with the entitlements does
    // not undo the project file. The window stays marked as changed, so the user can save again.
    EXPECT_TRUE(QFileInfo(package + QStringLiteral("/Info.xml")).isFile());
    QDir(package + QStringLiteral("/Entitlements.plist")).removeRecursively();

    // A full disk: the system's own words, and the project file as it was.
    prompter->Clear();
    const QByteArray before = TestEnvironment::ReadFile(package + QStringLiteral("/Info.xml"));
    // The hook returns an errno value to make an operation fail and 0 to let it through. Here just
    // the writing of Info.xml meets ENOSPC.
    FileFaults::Install([](FileFaults::Operation op, const QString& path) {
        return op == FileFaults::Operation::WriteBytes && path.endsWith(QLatin1String("/Info.xml")) ? ENOSPC : 0;
    });
    const bool saved = window->SavefileHandler();
    // The hook is removed before the result is checked, because a failing ASSERT returns from the
    // test at once and would leave the fault in place for later tests.
    FileFaults::Install({});
    EXPECT_FALSE(saved);
    ASSERT_EQ(prompter->Messages().size(), 1);
    EXPECT_TRUE(prompter->Messages().at(0).endsWith(QStringLiteral("No space left on device.")))
        << prompter->Messages().at(0).toStdString();
    EXPECT_EQ(TestEnvironment::ReadFile(package + QStringLiteral("/Info.xml")), before);
    EXPECT_TRUE(window->isWindowModified());
}

TEST_F(ProjectDocument, OpeningAProjectRemovesWhatAKilledSaveLeftInItsPackage)
{
    MainWindow* window = Open(Bundle(QStringLiteral("Foo.app"), QStringLiteral("com.example.Foo")));
    ASSERT_NE(window, nullptr);
    const QString package = window->savedLoc;
    CloseAndWait(window);
    const QString dead = QString::number(TestEnvironment::GoneProcessId());
    // A leftover's name is a dot, the final file name, ".kestrel-", a process id and a counter:
    // for process 4321, ".Info.xml.kestrel-4321-0". The id belongs to a process that is gone, so
    // no running save can own these files.
    const QStringList leftOvers{
        package + QStringLiteral("/.Info.xml.kestrel-") + dead + QStringLiteral("-0"),
        package + QStringLiteral("/.Entitlements.plist.kestrel-") + dead + QStringLiteral("-0"),
        package + QStringLiteral("/Icons/.App.icns.kestrel-") + dead + QStringLiteral("-0"),
        package + QStringLiteral("/InstallerResources/.Welcome.rtf.kestrel-") + dead + QStringLiteral("-0"),
    };
    // The same pattern without the leading dot. It counts as the user's own file and must survive
    // the cleaning.
    const QString users = package + QStringLiteral("/Icons/App.icns.kestrel-") + dead + QStringLiteral("-0");
    for (const QString& path : leftOvers + QStringList{users})
        ASSERT_TRUE(TestEnvironment::WriteFile(path, "half"));

    // Opening alone must do the cleaning; no save happens in between.
    ASSERT_NE(Open(package), nullptr);

    for (const QString& path : leftOvers)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_TRUE(QFileInfo::exists(users));
}

TEST_F(ProjectDocument, StoredBookmarkGivesATargetOnlyToAWindowWithoutOne)
{
    const QString bundle = Bundle(QStringLiteral("Foo.app"), QStringLiteral("com.example.Foo"));
    const QString notAnApp = apps->path() + QStringLiteral("/Folder");
    QDir().mkpath(notAnApp);

    // Writes a package whose stored bookmark leads to the given target, encoded as lines of Base64
    // as the project content holds it.
    const auto projectPointingAt = [&](const QString& name, const QString& target) {
        ProjectContent content;
        content.AppBookmark = EncodeBase64Lines(SSFolderitem(target, false).Bookmark());
        return PackageWith(name, PlistIO::WriteXml(ProjectInfo::Build(content)));
    };

    MainWindow* fromPackage = Open(projectPointingAt(QStringLiteral("A.ksdoc"), bundle));
    ASSERT_NE(fromPackage->appBundle, nullptr);
    EXPECT_EQ(fromPackage->appBundle->NativePath(), bundle);

    // The bookmark leads to a folder that exists but is no application, so the window must stay
    // without a target.
    MainWindow* folder = Open(projectPointingAt(QStringLiteral("B.ksdoc"), notAnApp));
    EXPECT_EQ(folder->appBundle, nullptr);

    // A window opened for an application keeps it whatever its package stores.
    projectPointingAt(QStringLiteral("com.example.Same.ksdoc"), bundle);
    // The package made above bears this application's identifier as its name, so this open finds
    // it. Its bookmark leads to Foo.app, and the window must still point to Same.app.
    MainWindow* forApp = Open(Bundle(QStringLiteral("Same.app"), QStringLiteral("com.example.Same")));
    ASSERT_NE(forApp, nullptr);
    EXPECT_EQ(forApp->appBundle->NativePath(), apps->path() + QStringLiteral("/Same.app"));
}

TEST_F(ProjectDocument, PlainFileInPlaceOfAPackageIsReportedThenReplacedBySaving)
{
    // This is the path where the window for com.example.Plain keeps its package, so the open runs
    // into the plain file.
    const QString project = AppDataFolder() + QStringLiteral("/com.example.Plain.ksdoc");
    TestEnvironment::WriteFile(project, "not a project");
    MainWindow* window = Open(Bundle(QStringLiteral("Plain.app"), QStringLiteral("com.example.Plain")));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->IsComplete());
    EXPECT_EQ(window->savedLoc, project);
    ASSERT_TRUE(prompter->WaitForMessages(1));
    ASSERT_EQ(prompter->Messages().size(), 1);
    EXPECT_TRUE(prompter->Messages().at(0).contains(QStringLiteral("could not be read")));

    // Inside the projects folder a save may put a package in the file's place, unlike the file
    // elsewhere, which is refused.
    ASSERT_TRUE(window->SavefileHandler());
    EXPECT_TRUE(QFileInfo(project + QStringLiteral("/Info.xml")).isFile());
    EXPECT_EQ(Entries(AppDataFolder()), QStringList{QStringLiteral("com.example.Plain.ksdoc")});
}

namespace {

// The process's file mask as the system states it; none when it cannot be read.
std::optional<mode_t> StatedMask()
{
    // Read from /proc because umask() can report the mask only by setting it, which would also
    // raise the counter under test.
    const QByteArray status = TestEnvironment::ReadFile(QStringLiteral("/proc/self/status"));
    // The leading newline ties the match to the start of a line. The text searched for is 7
    // characters long, which is the 7 used below to step past it.
    const qsizetype line = status.indexOf("\nUmask:");
    if (line == -1)
        return std::nullopt;
    bool read = false;
    // From "\nUmask:\t0022\n" the slice is "\t0022", trimmed to "0022" and read in base 8. Read as
    // decimal it would give a wrong mask without any error.
    const mode_t mask =
        mode_t(status.mid(line + 7, status.indexOf('\n', line + 1) - line - 7).trimmed().toUInt(&read, 8));
    if (!read)
        return std::nullopt;
    return mask & 0777;
}

} // namespace

// A new project's package has the user's usual permissions, not the private ones of the folder it
// was built in; finding them out never sets the process's mask, not even for a moment.
TEST_F(ProjectDocument, ANewPackageHasTheUsersPermissionsAndTheMaskIsNeverSet)
{
    const std::optional<mode_t> stated = StatedMask();
    ASSERT_TRUE(stated.has_value());
    const mode_t mask = *stated;
    // Under 0077 a new folder would get 0700, the same as a private one, and the check below would
    // prove nothing.
    ASSERT_NE(mask & 0777, mode_t(0077)) << "the mask would not tell the two apart";
    const int settingsBefore = maskSettings;

    MainWindow* window = Open(Bundle(QStringLiteral("Masked.app"), QStringLiteral("com.example.masked")));
    ASSERT_NE(window, nullptr);
    ASSERT_FALSE(window->savedLoc.isEmpty());
    struct stat info = {};
    ASSERT_EQ(::stat(QFile::encodeName(window->savedLoc).constData(), &info), 0);
    // With a mask of 0022 this expects 0777 & ~0022, which is 0755.
    EXPECT_EQ(info.st_mode & 0777, 0777 & ~mask);
    EXPECT_EQ(maskSettings - settingsBefore, 0) << "the process's file mask was set";
    EXPECT_TRUE(prompter->Messages().isEmpty());
}

// Every file of a new project's package is made with the process's mask, the application's icons
// copied into it as much as the files written anew, whatever permissions the icons had in the
// application: neither a private icon nor one that anybody may write carries its mode over. (The
// test program also runs this under the private mask 077.)
TEST_F(ProjectDocument, EveryFileOfANewPackageFollowsTheMask)
{
    const std::optional<mode_t> mask = StatedMask();
    ASSERT_TRUE(mask.has_value());
    const QString bundle = Bundle(QStringLiteral("Icons.app"), QStringLiteral("com.example.icons"));
    const QString resources = bundle + QStringLiteral("/Contents/Resources/");
    // One icon is stricter and one looser than a usual new file. With mask 0022 both copies must
    // become 0644, so a carried-over 0600 or 0666 shows. Under 077 the expected mode is 0600, and
    // only the looser icon can reveal a copied mode.
    for (const auto& [icon, mode] : {std::pair{"AppIcon.icns", 0600}, std::pair{"Doc.ICNS", 0666}})
        ASSERT_EQ(::chmod(QFile::encodeName(resources + QLatin1String(icon)).constData(), mode_t(mode)), 0) << icon;

    MainWindow* window = Open(bundle);
    ASSERT_NE(window, nullptr);
    ASSERT_FALSE(window->savedLoc.isEmpty());
    const QString icons = window->savedLoc + QLatin1Char('/') + ProjectPaths::IconsFolderName;
    EXPECT_EQ(Entries(icons), (QStringList{QStringLiteral("AppIcon.icns"), QStringLiteral("Doc.ICNS")}));
    QStringList files;
    // Hidden entries are included, so a temporary file left behind in the package would be checked
    // as well.
    QDirIterator walk(window->savedLoc, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (walk.hasNext())
        files << walk.next();
    // Guards against a walk that finds too little and passes without checking: the two icons and
    // at least one written file must be there.
    ASSERT_GE(files.size(), 3);
    for (const QString& file : std::as_const(files)) {
        struct stat info = {};
        // lstat looks at the entry itself, so a symbolic link in place of a copy would show its
        // own mode and not that of its target.
        ASSERT_EQ(::lstat(QFile::encodeName(file).constData(), &info), 0) << file.toStdString();
        EXPECT_EQ(info.st_mode & 0777, 0666 & ~*mask) << file.toStdString();
    }
    EXPECT_TRUE(prompter->Messages().isEmpty());
}
