/*
 * Runs the job that updates an app bundle from its project window, then checks what ended up on
 * disk, in the activity row and in the log. The fixture opens a window on a sample bundle. A test
 * puts keys and copy entries into that window, starts the job through Update() and inspects the
 * run it returns. Source files have to be written before their entries are built, because an entry
 * carries a bookmark made at that moment. Two tests also install process-wide hooks, on file
 * writes and on sandbox access, which capture test locals and so must be removed when the test
 * ends.
 */
#include "JobWindowFixture.h"
#include "SigningFixture.h"

#include "activity/Taskloom_ActivityListItem.h"
#include "activity/widgets/ActivityContainer.h"
#include "common/HangCeiling.h"
#include "common/TestEnvironment.h"
#include "document/widgets/MainWindow.h"
#include "icons/widgets/IconEdit.h"
#include "platform/FileFaults.h"
#include "platform/JobTestSupport.h"
#include "platform/Sandbox.h"
#include "signing/BundleThread.h"
#include "support/Base64Lines.h"
#include "support/PlistIO.h"
#include "support/SSFolderitem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>

#include <algorithm>
#include <functional>
#include <sys/stat.h>

namespace {

PlistValue str(const QString& s)
{
    return PlistValue::string(s);
}

class BundleThreadTest : public JobWindowTest
{
protected:
    // The base class goes first because mBundle and mDir, used below, belong to it. If the window
    // does not open, the fatal assertion makes the test framework skip the test body, so tests may
    // use mWindow without checking it.
    void SetUp() override
    {
        JobWindowTest::SetUp();
        mWindow = OpenWindow(mBundle);
        ASSERT_NE(mWindow, nullptr);
        mSources = SigningFixture(mDir->path() + QStringLiteral("/sources"));
    }
    // Access hooks set by a test capture its locals by reference, and those are gone by now. They
    // are reset before the base class tears down, so that nothing it does can still call them.
    void TearDown() override
    {
        Sandbox::ResetForTesting();
        JobWindowTest::TearDown();
    }

    // A Copy Files entry for the item, as the pane makes it.
    static PlistValue Entry(const QString& path, const QString& destination = QString())
    {
        // The bookmark is made here and not when the job runs. A test can therefore delete or
        // replace the item afterwards and still have an entry that once was valid.
        SSFolderitem item(path, false);
        PlistValue entry = PlistValue::dictionary();
        entry.insert(QStringLiteral("FilePath"), str(path));
        entry.insert(QStringLiteral("Bookmark"), str(EncodeBase64Lines(item.Bookmark())));
        // Tests for null, not for empty: the default argument leaves the key out altogether, while
        // an empty but non-null string would be stored as a destination.
        if (!destination.isNull())
            entry.insert(QStringLiteral("DestinationFolder"), str(destination));
        return entry;
    }

    // Runs one new job to its end and returns the outcome, so a test can update several times with
    // the same window. The callback receives the job while it is under way, which is where a test
    // can watch or cancel it.
    JobRun Update(const std::function<void(Taskloom_ThreadExtension&)>& whileRunning = {})
    {
        BundleThread job(mWindow);
        const JobRun run = RunReportingJob(job, mWindow, whileRunning);
        return run;
    }
    QString Contents(const QString& relative = QString()) const
    {
        // Without an argument this is the Contents folder itself, with no trailing slash;
        // "Resources" gives mBundle + "/Contents/Resources".
        return mBundle + QStringLiteral("/Contents") + (relative.isEmpty() ? QString() : QLatin1Char('/') + relative);
    }

    MainWindow* mWindow = nullptr;
    // Starts with an empty root only because a member needs some value; SetUp replaces it with the
    // sources folder under mDir.
    SigningFixture mSources{QString()};
};

} // namespace

TEST_F(BundleThreadTest, MergesInfoPlistAndCopiesIconsAndFiles)
{
    // OnlyInBundle and CFBundleIdentifier are deliberately not among these keys: finding them
    // afterwards shows that the job merges into the bundle's Info.plist and does not replace it.
    mWindow->SetplistList(PlistValue::dictionary({{QStringLiteral("CFBundleName"), str(QStringLiteral("Renamed"))},
                                                  {QStringLiteral("NewKey"), PlistValue::boolean(true)}}));
    mWindow->SetCFBundleDocumentTypes(PlistValue::array(
        {PlistValue::dictionary({{QStringLiteral("CFBundleTypeName"), str(QStringLiteral("Second"))}})}));
    // The job takes icons from the Icons folder beside the project's other saved data. The odd
    // capitals in Extra.Icns check that the suffix is matched without regard to case, and
    // notes.txt that other files stay behind.
    const QString icons = mWindow->savedLoc + QStringLiteral("/Icons");
    SigningFixture package(icons);
    package.File(QStringLiteral("Extra.Icns"), "icns-extra");
    package.File(QStringLiteral("notes.txt"), "not an icon");
    // A bundle without Resources gets one.
    ASSERT_TRUE(QDir(Contents(QStringLiteral("Resources"))).removeRecursively());

    mSources.File(QString::fromUtf8("Data file ä.txt"), "data");
    mSources.File(QStringLiteral("Support Files/a.txt"), "a");
    // Executable and one level down, so that the mode check below covers files reached by the
    // recursive copy.
    mSources.File(QStringLiteral("Support Files/sub/b.txt"), "b", 0755);
    mSources.Link(QStringLiteral("Support Files/link"), QStringLiteral("a.txt"));
    mSources.File(QStringLiteral("tool"), "#!/bin/sh\n", 0755);
    // One entry for each path through the copying: no destination goes to Resources, "plugins"
    // must end up in PlugIns with the bundle's spelling, the plain string is passed over without
    // failing the job, and the entry after it must still be copied.
    mWindow->SetResourceList(PlistValue::array({
        Entry(mSources.Path(QString::fromUtf8("Data file ä.txt"))),
        Entry(mSources.Path(QStringLiteral("Support Files")), QStringLiteral("plugins")),
        str(QStringLiteral("not an entry")),
        Entry(mSources.Path(QStringLiteral("tool")), QStringLiteral("Helpers")),
    }));

    const JobRun run = Update();
    EXPECT_TRUE(run.Succeeded);
    EXPECT_EQ(run.Row->Label(), QStringLiteral("Finished Updating app bundle contents for org.example.signtest.ksdoc"));
    EXPECT_EQ(run.Row->ProgressLabel(), QStringLiteral("Finished"));

    const PlistValue info = PlistIO::ReadPlistFile(Contents(QStringLiteral("Info.plist"))).valueOr(PlistValue());
    EXPECT_EQ(info.value(QStringLiteral("CFBundleName")), str(QStringLiteral("Renamed")));
    EXPECT_EQ(info.value(QStringLiteral("NewKey")), PlistValue::boolean(true));
    EXPECT_EQ(info.value(QStringLiteral("OnlyInBundle")), str(QStringLiteral("kept")));
    EXPECT_EQ(info.value(QStringLiteral("CFBundleIdentifier")), str(QString::fromLatin1(SigningBundle::Identifier)));
    EXPECT_EQ(info.value(QStringLiteral("CFBundleDocumentTypes")).size(), 1);
    // A binary property list would begin with "bplist", so this pins the written form to XML.
    EXPECT_TRUE(TestEnvironment::ReadFile(Contents(QStringLiteral("Info.plist"))).startsWith("<?xml"));

    SigningFixture bundle(Contents());
    // Comparing the whole listing also proves what is absent: neither notes.txt nor anything made
    // from the string entry may appear.
    EXPECT_EQ(QDir(Contents(QStringLiteral("Resources"))).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("AppIcon.icns"), QString::fromUtf8("Data file ä.txt"),
                           QStringLiteral("Extra.Icns")}));
    EXPECT_EQ(bundle.Read(QStringLiteral("Resources/Extra.Icns")), QByteArray("icns-extra"));
    EXPECT_EQ(bundle.Read(QStringLiteral("PlugIns/Support Files/sub/b.txt")), QByteArray("b"));
    EXPECT_EQ(bundle.Mode(QStringLiteral("PlugIns/Support Files/sub/b.txt")), 0755u);
    // The link was made with the relative target "a.txt", and symLinkTarget() resolves that
    // against the folder holding the link. The copy must therefore lead to the copied a.txt; a
    // link rewritten to point back into the sources would fail here.
    EXPECT_EQ(QFileInfo(Contents(QStringLiteral("PlugIns/Support Files/link"))).symLinkTarget(),
              Contents(QStringLiteral("PlugIns/Support Files/a.txt")));
    EXPECT_EQ(bundle.Read(QStringLiteral("Helpers/tool")), QByteArray("#!/bin/sh\n"));

    const QString log = ActivityLog(mWindow);
    for (const QString& line :
         {QStringLiteral("Copied icon AppIcon.icns"), QStringLiteral("Copied icon Extra.Icns"),
          QString::fromUtf8("Copied file Data file ä.txt"), QStringLiteral("Copied file Support Files"),
          QStringLiteral("Copied file tool"), run.Row->Label()})
        EXPECT_TRUE(log.contains(line)) << line.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("notes.txt")));
}

// An icon edited just before the update started is still being written: the job waits for the
// save and copies the icon as edited.
TEST_F(BundleThreadTest, WaitsForIconSavesStillBeingWritten)
{
    // Icon writes are held until the job has been seen waiting (or has ended without waiting).
    QSemaphore held;
    // The hook runs inside the write, so blocking on the semaphore holds that write open.
    // Returning 0 afterwards lets it go ahead normally.
    FileFaults::Install([&held](FileFaults::Operation operation, const QString& path) {
        if (operation == FileFaults::Operation::WriteFile && path.endsWith(QLatin1String(".icns")))
            held.acquire();
        return 0;
    });
    IconEdit* icons = mWindow->IconsPane();
    // Runs on early returns from failed assertions too. The order matters: permits first, or
    // FinishSaves() would wait for a write that is still blocked, and the hook last, once no write
    // can be inside it. The large count covers however many icon writes there are.
    const auto release = qScopeGuard([&held, icons] {
        held.release(1000);
        icons->FinishSaves();
        FileFaults::Install({});
    });

    QImage picture(1024, 1024, QImage::Format_ARGB32);
    picture.fill(QColor(30, 120, 200));
    QMimeData dropped;
    dropped.setImageData(picture);
    // With no row selected the dropped picture goes into a new icon file and does not replace an
    // existing one.
    icons->IconListBox()->setCurrentRow(-1);
    icons->Canvas1_DropObject(&dropped);
    // Placed once read (in a new file): its write is then held.
    ASSERT_TRUE(QTest::qWaitFor([icons] { return icons->Model().SelectedFile() >= 0; }, HangCeilingMs));
    // Guards the test itself: had the save already finished, the job would have nothing to wait
    // for.
    ASSERT_TRUE(icons->SavePending());
    const QString saved = icons->Model().Files().at(icons->Model().SelectedFile());

    bool waited = false;
    // RunUntil() ends when the job stops or when its label begins with "Waiting", so the second
    // IsRunning() tells the two apart. A job that finished without waiting gives true && false,
    // and waited stays false. The permits are released only after that, since the job cannot
    // finish while the write is held.
    const JobRun run = Update([&](Taskloom_ThreadExtension& job) {
        waited = JobTestSupport::RunUntil([&] {
                     return !job.IsRunning() || job.Taskloom()->ProgressLabel().startsWith(QLatin1String("Waiting"));
                 }) &&
                 job.IsRunning();
        held.release(1000);
    });
    EXPECT_TRUE(run.Succeeded);
    EXPECT_TRUE(waited);
    // The saved file is read only after every pending save is done. The size check then rules out
    // a match between two empty or missing files.
    icons->FinishSaves();
    const QByteArray edited = TestEnvironment::ReadFile(saved);
    ASSERT_GT(edited.size(), 1000);
    EXPECT_EQ(TestEnvironment::ReadFile(Contents(QStringLiteral("Resources/") + QFileInfo(saved).fileName())), edited);
}

TEST_F(BundleThreadTest, FailuresEndTheRowAndSayWhy)
{
    // Declared outside the table because the lambdas capture by reference and run later, in the
    // loop.
    const QString fifoFolder = mSources.Path(QStringLiteral("With Pipe"));
    // Each case spoils one thing in an otherwise good setup of three entries: first, gone and
    // last. The last entry must not be copied in any of them.
    const struct
    {
        const char* name;
        // Runs after the bundle, the sources and the entries are in place, just before the update.
        std::function<void()> prepare;
        QString title;
        // Text the log must contain; empty skips that check.
        QString logged;
        // True where the failure comes at the second entry, so the first has already been copied;
        // false where the job gives up before any copying.
        bool firstEntryCopied;
    } cases[] = {
        {"an entry whose item is gone", [&] { QFile::remove(mSources.Path(QStringLiteral("gone.txt"))); },
         QStringLiteral("Error copying File"), mSources.Path(QStringLiteral("gone.txt")), true},
        {"an item that cannot be copied",
         [&] {
             mSources.Folder(QStringLiteral("With Pipe"));
             // A pipe is none of the kinds the copy accepts. It sits inside a folder, so the
             // refusal has to come from the recursive copy and not from a look at the entry
             // itself.
             ASSERT_EQ(::mkfifo(QFile::encodeName(fifoFolder + QStringLiteral("/pipe")).constData(), 0644), 0);
             QList<PlistValue> entries = mWindow->ResourceList().toArray();
             // Replacing the middle entry keeps a good one on either side, which shows both that
             // earlier work stays and that later work is not begun.
             entries[1] = Entry(fifoFolder);
             mWindow->SetResourceList(PlistValue::array(entries));
         },
         QStringLiteral("Error copying File"), QStringLiteral("not a file, folder or link"), true},
        {"a destination that is not a folder",
         [&] {
             // An ordinary file takes the name the destination folder needs, so the folder can be
             // neither created nor used.
             SigningFixture(Contents()).File(QStringLiteral("Helpers"), "in the way");
             QList<PlistValue> entries = mWindow->ResourceList().toArray();
             entries[1] = Entry(mSources.Path(QStringLiteral("first.txt")), QStringLiteral("Helpers"));
             mWindow->SetResourceList(PlistValue::array(entries));
         },
         QStringLiteral("Error copying File"), Contents(QStringLiteral("Helpers")), true},
        {"a damaged Info.plist",
         [&] { TestEnvironment::WriteFile(Contents(QStringLiteral("Info.plist")), "<plist><dict><key>"); },
         QStringLiteral("Could not read Info.plist"), QStringLiteral("Could not read Info.plist"), false},
        {"no bundle", [&] { QDir(mBundle).removeRecursively(); },
         QStringLiteral("Please locate your app bundle before proceeding"), QString(), false},
        {"a Contents that is a link: nothing is written through it",
         [&] {
             // The new name is relative to the bundle, so the real folder lands beside it as
             // apps/Elsewhere. The link's target is resolved from the bundle as well and reaches
             // the same place.
             ASSERT_TRUE(QDir(mBundle).rename(QStringLiteral("Contents"), QStringLiteral("../Elsewhere")));
             ASSERT_TRUE(QFile::link(QStringLiteral("../Elsewhere"), mBundle + QStringLiteral("/Contents")));
         },
         QStringLiteral("The bundle's Contents folder is a symbolic link"),
         QStringLiteral("/Contents” is a symbolic link"), false},
        {"an Info.plist that is a link: the file it leads to is left alone",
         [&] {
             const QString outside = mDir->path() + QStringLiteral("/outside.plist");
             ASSERT_TRUE(QFile::rename(Contents(QStringLiteral("Info.plist")), outside));
             ASSERT_TRUE(QFile::link(outside, Contents(QStringLiteral("Info.plist"))));
             // A key found nowhere else, so a write that followed the link would show up in
             // outside.plist. Being the last case, it leaves no later one with this key in the
             // window.
             mWindow->SetplistList(
                 PlistValue::dictionary({{QStringLiteral("ProjectKey"), str(QStringLiteral("project"))}}));
         },
         QStringLiteral("The bundle's Info.plist is a symbolic link"),
         QStringLiteral("/Contents/Info.plist” is a symbolic link"), false},
    };
    for (const auto& c : cases) {
        // Bundle and sources are made again for every case, since the one before may have removed,
        // moved or damaged them.
        SigningBundle::Make(mDir->path() + QStringLiteral("/apps"));
        mSources.File(QStringLiteral("first.txt"), "first");
        mSources.File(QStringLiteral("gone.txt"), "gone");
        mSources.File(QStringLiteral("last.txt"), "last");
        // Built while gone.txt still exists; the first case removes the file only in prepare().
        mWindow->SetResourceList(PlistValue::array({Entry(mSources.Path(QStringLiteral("first.txt"))),
                                                    Entry(mSources.Path(QStringLiteral("gone.txt"))),
                                                    Entry(mSources.Path(QStringLiteral("last.txt")))}));
        c.prepare();
        ActivityLog(mWindow);
        mWindow->ActivityPane()->PushButton1()->click(); // a fresh log for each case
        const JobRun run = Update();
        EXPECT_FALSE(run.Succeeded) << c.name;
        EXPECT_EQ(run.Row->Label(), c.title) << c.name;
        EXPECT_EQ(run.Row->ProgressLabel(), QStringLiteral("Failed")) << c.name;
        EXPECT_EQ(QFileInfo::exists(Contents(QStringLiteral("Resources/first.txt"))), c.firstEntryCopied) << c.name;
        EXPECT_FALSE(QFileInfo::exists(Contents(QStringLiteral("Resources/last.txt")))) << c.name;
        if (!c.logged.isEmpty()) {
            EXPECT_TRUE(ActivityLog(mWindow).contains(c.logged))
                << c.name << ": " << ActivityLog(mWindow).toStdString();
        }
    }
    // What the links led to received nothing.
    const QByteArray outside = TestEnvironment::ReadFile(mDir->path() + QStringLiteral("/outside.plist"));
    // The identifier shows that the file was really read and still has its old content; an empty
    // result would pass the ProjectKey check on its own.
    EXPECT_TRUE(outside.contains("CFBundleIdentifier"));
    EXPECT_FALSE(outside.contains("ProjectKey"));
    EXPECT_TRUE(QFileInfo::exists(mDir->path() + QStringLiteral("/apps/Elsewhere/Info.plist")));
    EXPECT_FALSE(QFileInfo::exists(mDir->path() + QStringLiteral("/apps/Elsewhere/Resources/first.txt")));
}

TEST_F(BundleThreadTest, CancelStopsBeforeTheNextItem)
{
    mSources.File(QStringLiteral("file.txt"), "file");
    mWindow->SetResourceList(PlistValue::array({Entry(mSources.Path(QStringLiteral("file.txt")))}));
    mWindow->SetplistList(PlistValue::dictionary({{QStringLiteral("NewKey"), str(QStringLiteral("set"))}}));
    // The cancel is asked for from the callback, while the job is already under way, not before it
    // starts.
    const JobRun run = Update([](Taskloom_ThreadExtension& job) { job.Taskloom()->Cancel(); });
    // A cancelled run does not count as succeeded, but its row says "Cancelled" where a failed one
    // says "Failed".
    EXPECT_FALSE(run.Succeeded);
    EXPECT_EQ(run.Row->ProgressLabel(), QStringLiteral("Cancelled"));
    // Info.plist was in hand when the cancel came; nothing was copied after it.
    const PlistValue info = PlistIO::ReadPlistFile(Contents(QStringLiteral("Info.plist"))).valueOr(PlistValue());
    EXPECT_EQ(info.value(QStringLiteral("NewKey")), str(QStringLiteral("set")));
    EXPECT_FALSE(QFileInfo::exists(Contents(QStringLiteral("Resources/file.txt"))));
}

TEST_F(BundleThreadTest, BundleAndItemAccessIsBracketed)
{
    QStringList started, stopped;
    bool grantBundle = true;
    // Answering true makes the job behave as in a sandbox, so it asks for access through the hooks
    // below.
    Sandbox::SetCheckerForTesting([] { return true; });
    Sandbox::SetAccessHooksForTesting(
        [&](const QString& path) {
            // A refused path is not recorded as started, so nothing should be stopped for it
            // either.
            if (path == mBundle && !grantBundle)
                return false;
            started << path;
            return true;
        },
        [&](const QString& path) { stopped << path; });
    mSources.File(QStringLiteral("file.txt"), "file");
    mWindow->SetResourceList(PlistValue::array({Entry(mSources.Path(QStringLiteral("file.txt")))}));

    EXPECT_TRUE(Update().Succeeded);
    // Compared before sorting, because the order counts here: the bundle is opened before the
    // item.
    EXPECT_EQ(started, (QStringList{mBundle, mSources.Path(QStringLiteral("file.txt"))}));
    // The order of release is left open, so both lists are sorted. Equal lists mean that every
    // start has exactly one stop, and a missing or doubled stop fails.
    std::sort(started.begin(), started.end());
    std::sort(stopped.begin(), stopped.end());
    EXPECT_EQ(stopped, started);

    grantBundle = false;
    started.clear();
    stopped.clear();
    const JobRun refused = Update();
    EXPECT_FALSE(refused.Succeeded);
    EXPECT_EQ(refused.Row->Label(), QStringLiteral("An error occurred opening the bundle for write access"));
    // The hook refuses only the bundle and would have granted the item. An empty list therefore
    // shows that the job gave up without asking for the item.
    EXPECT_TRUE(started.isEmpty());
    EXPECT_TRUE(stopped.isEmpty());
}
