#include "JobWindowFixture.h"
#include "SigningFixture.h"

#include "activity/Taskloom_ActivityListItem.h"
#include "activity/widgets/ActivityContainer.h"
#include "document/widgets/MainWindow.h"
#include "navigation/widgets/MainView.h"
#include "platform/AppFolders.h"
#include "platform/FileFaults.h"
#include "platform/JobTestSupport.h"
#include "signing/SignedCopyCache.h"
#include "signing/SigningThread.h"
#include "signing/widgets/SigningWindow.h"
#include "support/PlistIO.h"
#include "support/SSFolderitem.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTreeWidget>

#include <algorithm>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

using Call = StandInTools::Call;

namespace {

// The spaces and the letter outside ASCII show, in the recorded calls, that the name reaches
// codesign as one unchanged argument.
const QString Identity = QString::fromUtf8("3rd Party Mac Developer Application: Kestrel Tëst (AB12)");
// The text a recorded call has in Allocate when the tool was started without CODESIGN_ALLOCATE.
const QString Unset = QStringLiteral("<unset>");

// Calls in a fixed order, to compare sets of calls: items that do not contain one another are
// signed at once, and start in no fixed order.
QList<Call> Sorted(QList<Call> calls)
{
    // The list is taken by value, so a caller can still read the true order of the calls from its
    // own list afterwards. The key joins the arguments with the program and the allocate tool, so
    // calls for one item that differ only in a tool still get a fixed place.
    std::sort(calls.begin(), calls.end(), [](const Call& a, const Call& b) {
        const auto key = [](const Call& c) { return c.Arguments.join(QLatin1Char('\t')) + c.Program + c.Allocate; };
        return key(a) < key(b);
    });
    return calls;
}

class SigningThreadTest : public JobWindowTest
{
protected:
    void SetUp() override
    {
        JobWindowTest::SetUp();
        mWindow = OpenWindow(mBundle);
        ASSERT_NE(mWindow, nullptr);
        Pane()->Appcert = Identity;
        Pane()->CacheLibs = false;
        Pane()->VerifySigning = false;
    }

    SigningWindow* Pane() const { return mWindow->SigningPane(); }
    // An empty path stands for the application itself, as it does in
    // SigningBundle::ItemsInOrder(), and gets no slash.
    QString Item(const QString& relative) const
    {
        return relative.isEmpty() ? mBundle : mBundle + QLatin1Char('/') + relative;
    }

    // The signing command the job is expected to run for an item, with the stand-ins in Helpers.
    Call Signing(const QString& relative, const QStringList& entitlements = {}) const
    {
        // Calls are compared argument by argument, so the order here matters, and the item has to
        // be last because CallFor() finds it there. Only plain files get -i: codesign takes a
        // bundle's identifier from its Info.plist, while a loose file has none and would be named
        // after its file name.
        QStringList arguments{QStringLiteral("-fv")};
        if (SigningBundle::FileItems().contains(relative))
            arguments << QStringLiteral("-i") << QString::fromLatin1(SigningBundle::Identifier);
        arguments << QStringLiteral("-s") << Identity << entitlements << Item(relative);
        return {mTools->HelpersFolder() + QStringLiteral("/codesign"), arguments,
                mTools->HelpersFolder() + QStringLiteral("/codesign_allocate")};
    }
    // Verification is expected from the codesign in PathFolder(), not from the one in Helpers that
    // signs, and without CODESIGN_ALLOCATE. It is a single call on the application, as --deep
    // covers what is nested in it.
    Call Verification() const
    {
        return {mTools->PathFolder() + QStringLiteral("/codesign"),
                {QStringLiteral("--verify"), QStringLiteral("--deep"), QStringLiteral("--verbose=2"), mBundle},
                Unset};
    }
    QList<Call> AllSignings() const
    {
        QList<Call> calls;
        for (const QString& item : SigningBundle::ItemsInOrder())
            calls << Signing(item);
        return calls;
    }
    // Makes a new job for each run. The job is gone when this returns, so tests check the returned
    // JobRun and what the window, the log and the tools have kept.
    JobRun Sign(const std::function<void(Taskloom_ThreadExtension&)>& whileRunning = {})
    {
        SigningThread job(mWindow);
        return RunReportingJob(job, mWindow, whileRunning);
    }
    // Debug signing holds for one run. Tests that end in success, failure or a cancel all expect
    // the flag to be false afterwards, so it has to be set again before the next debug run.
    void ExpectDebugSigningCleared() const { EXPECT_FALSE(mWindow->debugEnabled); }
    // The signing call of an item, wherever it came among concurrent signings; null when none.
    std::optional<Call> CallFor(const QList<Call>& calls, const QString& relative) const
    {
        // The verification call ends in the application's path as well. With verification on, an
        // empty relative path would therefore find that call if the application had not been
        // signed.
        for (const Call& call : calls)
            if (call.Arguments.last() == Item(relative))
                return call;
        return std::nullopt;
    }
    // The items whose signing the log reports, in the order it reports them.
    QStringList SignedInLog() const
    {
        QStringList items;
        const QString suffix = QStringLiteral(": replacing existing signature");
        for (const QString& line : ActivityLog(mWindow).split(QLatin1Char('\n')))
            if (line.endsWith(suffix))
                items.append(line.chopped(suffix.size()));
        return items;
    }

    MainWindow* mWindow = nullptr;
};

} // namespace

TEST_F(SigningThreadTest, SignsEveryItemInsideOutThenVerifies)
{
    Pane()->VerifySigning = true;
    SigningFixture bundle(mBundle);
    // The library has to start out unreadable for others, or the check for 0644 after the run
    // would prove nothing.
    ASSERT_EQ(bundle.Mode(QString::fromUtf8("Contents/Frameworks/lib \"Beta\" ü.dylib")), 0600u);

    const JobRun run = Sign();
    EXPECT_TRUE(run.Succeeded);
    QList<Call> calls = mTools->Calls();
    ASSERT_FALSE(calls.isEmpty());
    // Taking the verification off the end shows that it ran last, and it leaves only signings in
    // the list, so that last() below is the application's.
    EXPECT_EQ(calls.takeLast(), Verification());
    EXPECT_EQ(Sorted(calls), Sorted(AllSignings()));
    EXPECT_EQ(calls.last(), Signing(QString())) << "the application holds every other item";
    // One report per item, in the order of the list, whatever order the signings ended in.
    QStringList inOrder;
    for (const QString& relative : SigningBundle::ItemsInOrder())
        inOrder << Item(relative);
    EXPECT_EQ(SignedInLog(), inOrder);
    EXPECT_EQ(run.Row->Label(), QStringLiteral("All items signed and verified"));
    EXPECT_EQ(run.Row->ProgressLabel(), QStringLiteral("Finished"));
    EXPECT_EQ(run.Row->Progress(), 1.0);
    ExpectDebugSigningCleared();
    // Readable by all before signing; the files were signed in place.
    EXPECT_EQ(bundle.Mode(QString::fromUtf8("Contents/Frameworks/lib \"Beta\" ü.dylib")), 0644u);
    EXPECT_EQ(bundle.Read(QStringLiteral("Contents/Frameworks/libAlpha.dylib")), QByteArray("alphaSIGNED\n"));
    const QString log = ActivityLog(mWindow);
    EXPECT_TRUE(log.contains(Item(QStringLiteral("Contents/Frameworks/libAlpha.dylib")) +
                             QStringLiteral(": replacing existing signature")));
    EXPECT_TRUE(log.contains(mBundle + QStringLiteral(": valid on disk")));
}

TEST_F(SigningThreadTest, ToolsAndEntitlementsFollowTheProject)
{
    const QString package = mWindow->savedLoc;
    const QString normal = package + QStringLiteral("/Entitlements.plist");
    const QString debug = package + QStringLiteral("/EntitlementsDebug.plist");
    // Both files have to be there at the start, so that a case without the debug file is one
    // because the loop below removed it.
    ASSERT_TRUE(QFileInfo::exists(normal) && QFileInfo::exists(debug));
    const QString sandbox = QStringLiteral("com.apple.security.app-sandbox");
    // In this order: the project starts without the App Sandbox key, which the cases then add.
    const struct
    {
        const char* name;
        bool sandboxed, debugSigning, debugFileThere, allocateInHelpers;
        QStringList entitlements;
    } cases[] = {
        {"not sandboxed: no file, whatever the package holds", false, false, true, true, {}},
        {"no allocate tool in Helpers: CODESIGN_ALLOCATE left alone", false, false, true, false, {}},
        {"sandboxed", true, false, true, true, {QStringLiteral("--entitlements"), normal}},
        {"sandboxed debug signing", true, true, true, true, {QStringLiteral("--entitlements"), debug}},
        {"debug signing without its file passes none", true, true, false, true, {}},
        {"normal signing never takes the debug file",
         true,
         false,
         false,
         true,
         {QStringLiteral("--entitlements"), normal}},
    };
    for (const auto& c : cases) {
        // Cases differ in whether Helpers holds the allocate tool, so the tools are installed
        // again for each. The calls are cleared so that the count below covers this case alone.
        mTools->Install(true, c.allocateInHelpers);
        mTools->ClearCalls();
        // Brings the debug file into the state the case asks for, whatever the case before it
        // left. A copy of the normal file will do, since only the path passed to codesign is
        // compared.
        if (!c.debugFileThere) {
            QFile::remove(debug);
        } else if (!QFileInfo::exists(debug)) {
            ASSERT_TRUE(QFile::copy(normal, debug));
        }
        // The key is added and not taken out again, so a case without the sandbox cannot come
        // after one with it. The ASSERT below stops the test if the table is ever put in such an
        // order.
        if (c.sandboxed)
            mWindow->SetEntitlements(PlistValue::dictionary({{sandbox, PlistValue::boolean(true)}}));
        ASSERT_EQ(mWindow->Entitlements().contains(sandbox), c.sandboxed) << c.name;
        // Set for every case, because the run before has cleared it.
        mWindow->debugEnabled = c.debugSigning;

        EXPECT_TRUE(Sign().Succeeded) << c.name;
        const QList<Call> calls = mTools->Calls();
        ASSERT_EQ(calls.size(), SigningBundle::ItemsInOrder().size()) << c.name;
        const QString first = SigningBundle::ItemsInOrder().first();
        Call expected = Signing(first, c.entitlements);
        // Without the tool in Helpers the job passes no CODESIGN_ALLOCATE, so the call carries the
        // marker for an unset variable.
        if (!c.allocateInHelpers)
            expected.Allocate = Unset;
        EXPECT_EQ(CallFor(calls, first), expected) << c.name;
        // A folder item gets the same entitlements and no identifier.
        Call last = Signing(QString(), c.entitlements);
        last.Allocate = expected.Allocate;
        EXPECT_EQ(calls.last(), last) << c.name;
        ExpectDebugSigningCleared();
    }
}

TEST_F(SigningThreadTest, ExclusionsLeaveTheItemOutOfThisRunOnly)
{
    const QString alpha = Item(QStringLiteral("Contents/Frameworks/libAlpha.dylib"));
    const QString filter = Item(QStringLiteral("Contents/PlugIns/Filter.plugin/Contents/MacOS/Filter"));
    // Excluded after the scan (the user unticked it), and a path that differs only in case.
    Pane()->ExclusionList = QStringList{QStringLiteral("Contents/Frameworks/libAlpha.dylib"), filter.toUpper()};

    EXPECT_TRUE(Sign().Succeeded);
    // AllSignings() follows the order of ItemsInOrder(), so an item's index in that list is also
    // the index of its call here.
    QList<Call> expected = AllSignings();
    expected.removeAt(SigningBundle::ItemsInOrder().indexOf(QStringLiteral("Contents/Frameworks/libAlpha.dylib")));
    EXPECT_EQ(Sorted(mTools->Calls()), Sorted(expected));
    // The run brings the pane's list up to date as well, so the item is gone from Paths and not
    // merely skipped while signing.
    EXPECT_FALSE(Pane()->Paths.contains(alpha)) << "the pane shows the list the run signed";
    EXPECT_TRUE(Pane()->Paths.contains(filter));

    // Ticked again before the next run: signed again.
    Pane()->ExclusionList = QStringList();
    mTools->ClearCalls();
    EXPECT_TRUE(Sign().Succeeded);
    EXPECT_EQ(Sorted(mTools->Calls()), Sorted(AllSignings()));
}

TEST_F(SigningThreadTest, EverythingExcludedFinishesWithNothingSigned)
{
    // The exclusion list names the application itself ".", where ItemsInOrder() has an empty path.
    QStringList everything;
    for (const QString& relative : SigningBundle::ItemsInOrder())
        everything << (relative.isEmpty() ? QStringLiteral(".") : relative);
    Pane()->ExclusionList = everything;
    // With nothing left to sign the run is still a success. Verification, when asked for, still
    // checks the whole bundle, and its call is then the only one.
    for (const bool verify : {false, true}) {
        Pane()->VerifySigning = verify;
        mTools->ClearCalls();
        const JobRun run = Sign();
        EXPECT_TRUE(run.Succeeded);
        EXPECT_EQ(run.Row->Label(),
                  verify ? QStringLiteral("All items signed and verified") : QStringLiteral("0 items signed"));
        EXPECT_EQ(mTools->Calls(), verify ? QList<Call>{Verification()} : QList<Call>{});
    }
}

TEST_F(SigningThreadTest, EachRunSignsTheBundleAsItIsWhenItStarts)
{
    // Items copied in after the project loaded (as "Update App Bundle" copies them) are signed.
    SigningFixture bundle(mBundle);
    bundle.File(QStringLiteral("Contents/Frameworks/libCopiedIn.dylib"), "copied");
    bundle.File(QStringLiteral("Contents/PlugIns/Added.bundle/Contents/MacOS/Added"), "added", 0755);
    // Unlike in AFailedSigningEndsTheRunAsAFailure, the pane is not told to scan after the files
    // were added, so they can only be found if the run scans the bundle itself.
    EXPECT_TRUE(Sign().Succeeded);
    const QList<Call> calls = mTools->Calls();
    const auto signedItem = [&](const QString& relative) {
        return std::any_of(calls.begin(), calls.end(),
                           [&](const Call& call) { return call.Arguments.last() == Item(relative); });
    };
    EXPECT_TRUE(signedItem(QStringLiteral("Contents/Frameworks/libCopiedIn.dylib")));
    EXPECT_TRUE(signedItem(QStringLiteral("Contents/PlugIns/Added.bundle/Contents/MacOS/Added")));
    // One more call for each of the two new files; the rest of the bundle is signed as before.
    EXPECT_EQ(calls.size(), SigningBundle::ItemsInOrder().size() + 2);
    EXPECT_TRUE(Pane()->Paths.contains(Item(QStringLiteral("Contents/Frameworks/libCopiedIn.dylib"))))
        << "the CodeSign pane shows the new list";
}

TEST_F(SigningThreadTest, ARetargetedWindowSignsItsNewBundle)
{
    // An unticked item stays unticked in the new bundle.
    QTreeWidget* list = Pane()->SigningList();
    // The rows of the list follow the order of ItemsInOrder(), so an index there is also a row
    // here, in the old bundle and in the new one.
    const int alphaRow =
        int(SigningBundle::ItemsInOrder().indexOf(QStringLiteral("Contents/Frameworks/libAlpha.dylib")));
    list->topLevelItem(alphaRow)->setCheckState(0, Qt::Unchecked);

    // The same application elsewhere (the IDE asks for "b/…" while the window shows "a/…").
    QDir().mkpath(mDir->path() + QStringLiteral("/b"));
    const QString other = SigningBundle::Make(mDir->path() + QStringLiteral("/b"));
    // Only the window's bundle is exchanged and no scan is asked for: the run has to notice the
    // change by itself.
    mWindow->appBundle = std::make_shared<SSFolderitem>(other, true);
    Pane()->VerifySigning = true;
    EXPECT_TRUE(Sign().Succeeded);
    const QList<Call> calls = mTools->Calls();
    // The unticked library takes one call away and the verification adds one, so the total is
    // again the number of items: 7 - 1 + 1 = 7.
    ASSERT_EQ(calls.size(), SigningBundle::ItemsInOrder().size());
    // Signing and verification calls both end in a path, so this holds for every call of the run.
    for (const Call& call : calls)
        EXPECT_TRUE(call.Arguments.last().startsWith(other)) << call.Arguments.last().toStdString();
    EXPECT_FALSE(std::any_of(calls.begin(), calls.end(), [](const Call& call) {
        return call.Arguments.last().endsWith(QStringLiteral("libAlpha.dylib"));
    }));
    EXPECT_EQ(SigningFixture(mBundle).Read(QStringLiteral("Contents/Frameworks/libAlpha.dylib")), QByteArray("alpha"))
        << "the old bundle is left alone";
    // A row's tag begins with the full path of the bundle, which shows that the list was filled
    // anew for the new one.
    EXPECT_EQ(SigningWindow::RowTag(list->topLevelItem(0)).left(other.size()), other);
    EXPECT_EQ(list->topLevelItem(alphaRow)->checkState(0), Qt::Unchecked);
}

TEST_F(SigningThreadTest, ABundleMissingAtLoadIsScannedOnceLocated)
{
    // Missing when the pane scanned it: no rows and no error to show.
    ASSERT_TRUE(QDir(mDir->path()).rename(QStringLiteral("apps"), QStringLiteral("apps.away")));
    Pane()->SearchBundle();
    ASSERT_TRUE(JobTestSupport::RunUntil([&] { return !Pane()->IsScanning(); }));
    ASSERT_TRUE(Pane()->Paths.isEmpty());
    // Still missing when the run starts: a failure that says why, not "0 items signed".
    JobRun run = Sign();
    EXPECT_FALSE(run.Succeeded);
    EXPECT_EQ(run.Row->ProgressLabel(), QStringLiteral("Failed"));
    EXPECT_TRUE(ActivityLog(mWindow).contains(QStringLiteral("does not exist")));
    // Located again: every item is signed.
    ASSERT_TRUE(QDir(mDir->path()).rename(QStringLiteral("apps.away"), QStringLiteral("apps")));
    mTools->ClearCalls();
    // Again no scan is asked for after the folder is back, so the empty list from before must not
    // be what the run signs.
    run = Sign();
    EXPECT_TRUE(run.Succeeded);
    EXPECT_EQ(Sorted(mTools->Calls()), Sorted(AllSignings()));
}

TEST_F(SigningThreadTest, AFailedSigningEndsTheRunAsAFailure)
{
    SigningFixture bundle(mBundle);
    bundle.File(QStringLiteral("Contents/Frameworks/libBroken.dylib"), "broken");
    // Scans again so that the pane knows the new library, and waits because the scan goes on in
    // the background.
    Pane()->SearchBundle();
    ASSERT_TRUE(JobTestSupport::RunUntil([&] { return !Pane()->IsScanning(); }));
    Pane()->CacheLibs = true;
    Pane()->VerifySigning = true;

    const JobRun run = Sign();
    EXPECT_FALSE(run.Succeeded);
    // Every other item was still signed, the application last; the bundle is not verified, so the
    // log never calls it valid.
    const QList<Call> calls = mTools->Calls();
    // The bundle's 7 items and the broken library make 8 signings. A verification would have been
    // a ninth call.
    EXPECT_EQ(calls.size(), SigningBundle::ItemsInOrder().size() + 1);
    EXPECT_EQ(calls.last(), Signing(QString()));
    EXPECT_FALSE(ActivityLog(mWindow).contains(QStringLiteral("valid on disk")));
    EXPECT_EQ(run.Row->Label(), QStringLiteral("Signing failed for 1 of 8 items: libBroken.dylib"));
    EXPECT_EQ(run.Row->ProgressLabel(), QStringLiteral("Failed"));
    ExpectDebugSigningCleared();
    const QString broken = Item(QStringLiteral("Contents/Frameworks/libBroken.dylib"));
    EXPECT_TRUE(ActivityLog(mWindow).contains(broken + QStringLiteral(": code object is not signed at all")));
    // The failed item is not cached, so the next run signs it again; the others are.
    const Result<PlistValue> index = PlistIO::ReadPlistFile(
        QDir(AppFolders::CacheFolder()).filePath(SignedCopyCache::IdentityFolderName(Identity, QString())) +
        QStringLiteral("/.cacheData"));
    ASSERT_TRUE(index);
    // The index is keyed by the MD5 a file has before signing, which is how a fresh build finds
    // its copies again in CachedCopiesReplaceSigningOfUnchangedFiles.
    EXPECT_FALSE(index->keys().contains(SignedCopyCache::GetMD5ForFile(broken)));
    // Only plain files are cached, not folder items, and the broken library is not among
    // SigningBundle::FileItems().
    EXPECT_EQ(index->size(), SigningBundle::FileItems().size());
}

TEST_F(SigningThreadTest, AFailedVerificationEndsTheRunAsAFailure)
{
    Pane()->VerifySigning = true;
    mTools->SetVerificationFails(true);
    const JobRun run = Sign();
    EXPECT_FALSE(run.Succeeded);
    // All 7 signings succeeded and are counted as such; the verification alone turns the run into
    // a failure.
    EXPECT_EQ(run.Row->Label(), QStringLiteral("7 items signed; verification failed"));
    EXPECT_EQ(run.Row->ProgressLabel(), QStringLiteral("Failed"));
    EXPECT_TRUE(ActivityLog(mWindow).contains(QStringLiteral("a sealed resource is missing or invalid")));
}

TEST_F(SigningThreadTest, AMissingSigningToolFailsTheRun)
{
    // Without codesign in Helpers the job uses /usr/bin/codesign, which this machine lacks.
    if (QFileInfo::exists(QStringLiteral("/usr/bin/codesign")))
        GTEST_SKIP() << "a codesign is installed";
    // Leaves codesign out of Helpers but keeps the allocate tool there, so the signing tool is the
    // only thing missing.
    mTools->Install(false, true);
    const JobRun run = Sign();
    EXPECT_FALSE(run.Succeeded);
    EXPECT_TRUE(mTools->Calls().isEmpty());
    EXPECT_TRUE(run.Row->Label().startsWith(QStringLiteral("Signing failed for "))) << run.Row->Label().toStdString();
    EXPECT_TRUE(ActivityLog(mWindow).contains(QStringLiteral("“codesign” could not be started")));
    EXPECT_TRUE(ActivityLog(mWindow).contains(QStringLiteral("/usr/bin/codesign")));
}

TEST_F(SigningThreadTest, CachedCopiesReplaceSigningOfUnchangedFiles)
{
    Pane()->CacheLibs = true;
    EXPECT_TRUE(Sign().Succeeded);
    EXPECT_EQ(Sorted(mTools->Calls()), Sorted(AllSignings()));
    SigningFixture bundle(mBundle);
    // Kept to show later that the cached copy is put back byte for byte.
    const QByteArray signedBeta = bundle.Read(QString::fromUtf8("Contents/Frameworks/lib \"Beta\" ü.dylib"));
    EXPECT_TRUE(signedBeta.endsWith("SIGNED\n"));

    // A fresh build: every file unsigned again, one library changed.
    SigningBundle::Make(mDir->path() + QStringLiteral("/apps"));
    // The new content gives the library another MD5, so the copy cached for the old content no
    // longer applies.
    bundle.File(QStringLiteral("Contents/Frameworks/libAlpha.dylib"), "alpha, version 2");
    mTools->ClearCalls();
    EXPECT_TRUE(Sign().Succeeded);
    // Folder items are signed in every run, since only plain files are cached. Of the 7 items, the
    // 3 unchanged files come from the cache, which leaves the 3 folder items and the changed
    // library: 4 calls.
    const QList<Call> expected{Signing(SigningBundle::ItemsInOrder().at(1)), // Helper.app
                               Signing(QStringLiteral("Contents/Frameworks/libAlpha.dylib")),
                               Signing(QStringLiteral("Contents/Frameworks/Core Kit.framework/Versions/A/")),
                               Signing(QString())};
    EXPECT_EQ(Sorted(mTools->Calls()), Sorted(expected));
    // No call was made for this file, yet it has the signed content: the copy from the first run
    // took its place.
    EXPECT_EQ(bundle.Read(QString::fromUtf8("Contents/Frameworks/lib \"Beta\" ü.dylib")), signedBeta);
    EXPECT_EQ(bundle.Read(QStringLiteral("Contents/Frameworks/libAlpha.dylib")),
              QByteArray("alpha, version 2SIGNED\n"));

    // Another application's identifier finds nothing cached: every file is signed with its own.
    SigningBundle::Make(mDir->path() + QStringLiteral("/apps"));
    // The identifier becomes part of the signature, so a copy signed under another one cannot be
    // used, even for a file with the same content.
    mWindow->SetplistList(PlistValue::dictionary(
        {{QStringLiteral("CFBundleIdentifier"), PlistValue::string(QStringLiteral("com.example.Bar"))}}));
    mTools->ClearCalls();
    EXPECT_TRUE(Sign().Succeeded);
    QList<Call> calls = mTools->Calls();
    EXPECT_EQ(calls.size(), SigningBundle::ItemsInOrder().size());
    // Folder items get no -i, so the new identifier appears in the calls for plain files only.
    EXPECT_EQ(
        std::count_if(calls.begin(), calls.end(),
                      [](const Call& call) { return call.Arguments.contains(QStringLiteral("com.example.Bar")); }),
        SigningBundle::FileItems().size());

    // Another identity finds nothing cached.
    SigningBundle::Make(mDir->path() + QStringLiteral("/apps"));
    // The window keeps the identifier com.example.Bar from the step before, so the copies which
    // that run cached differ from what is wanted here in the identity alone.
    Pane()->Appcert = QStringLiteral("Another Identity");
    mTools->ClearCalls();
    EXPECT_TRUE(Sign().Succeeded);
    EXPECT_EQ(mTools->Calls().size(), SigningBundle::ItemsInOrder().size());
}

// A full disk refuses the index at the end of a run: the signing stands, and the copies no index
// names are not left behind.
TEST_F(SigningThreadTest, AnIndexThatCannotBeWrittenTakesThisRunsCopiesAway)
{
    Pane()->CacheLibs = true;
    // Starts from an empty cache, so that any file found at the end was left by this run.
    QDir(AppFolders::CacheFolder()).removeRecursively();
    // Only writing the index fails, with the error of a full disk. The 0 lets every other
    // operation through, so the signed copies themselves are still made.
    FileFaults::Install([](FileFaults::Operation op, const QString& path) {
        return op == FileFaults::Operation::WriteBytes && path.endsWith(QLatin1String("/.cacheData")) ? ENOSPC : 0;
    });
    // The faults are installed for the whole process, not for this test object. The guard takes
    // them away however the test ends, or later tests would run into them.
    const auto removeFaults = qScopeGuard([] { FileFaults::Install({}); });

    const JobRun run = Sign();

    EXPECT_TRUE(run.Succeeded);
    EXPECT_EQ(Sorted(mTools->Calls()), Sorted(AllSignings()));
    QStringList left;
    // The index has a name that begins with a dot, so hidden files have to be included. Only files
    // are looked for; an empty folder may stay.
    QDirIterator it(AppFolders::CacheFolder(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        left << it.next();
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(ActivityLog(mWindow).contains(
        QStringLiteral("No space left on device. The cache of signed copies was not updated; the copies this run "
                       "made for it were removed.")))
        << ActivityLog(mWindow).toStdString();
}

TEST_F(SigningThreadTest, CachingOffTouchesNoCache)
{
    // The cache is removed first, so that something found afterwards can only come from this run.
    QDir(AppFolders::CacheFolder()).removeRecursively();
    const QString cacheRoot = AppFolders::CacheFolder();
    EXPECT_TRUE(Sign().Succeeded);
    // isEmpty() is also true for a folder that does not exist, so it does not matter whether the
    // cache folder was made again.
    EXPECT_TRUE(QDir(cacheRoot).isEmpty());
}

TEST_F(SigningThreadTest, ACancelBeforeTheFirstItemSignsNothing)
{
    // The test counts on the cancel arriving before the job has started a codesign; the empty list
    // of calls below would show it if not.
    const JobRun run = Sign([](Taskloom_ThreadExtension& job) { job.Taskloom()->Cancel(); });
    EXPECT_FALSE(run.Succeeded);
    EXPECT_TRUE(mTools->Calls().isEmpty());
    EXPECT_EQ(run.Row->ProgressLabel(), QStringLiteral("Cancelled"));
    EXPECT_EQ(run.Row->Progress(), 0.0);
    ExpectDebugSigningCleared();
}

TEST_F(SigningThreadTest, CancelKillsEveryCodesignStillRunning)
{
    // Both hanging items have to run at the same time, which takes at least two places.
    if (SigningThread::ConcurrentSignings() < 2)
        GTEST_SKIP() << "one codesign at a time on this machine";
    SigningFixture bundle(mBundle);
    // Neither of these two items holds the other, so they can hang side by side.
    bundle.File(QStringLiteral("Contents/Frameworks/libHang.dylib"), "hang");
    bundle.File(QStringLiteral("Contents/PlugIns/Hang.bundle/Contents/MacOS/Hang"), "hang", 0755);
    Pane()->SearchBundle();
    ASSERT_TRUE(JobTestSupport::RunUntil([&] { return !Pane()->IsScanning(); }));
    const JobRun run = Sign([&](Taskloom_ThreadExtension& job) {
        // Waits until both processes have given their pids. A cancel before that could find only
        // one of them running and would not show that every one is killed.
        ASSERT_TRUE(JobTestSupport::RunUntil([&] { return mTools->HangingPidsSoFar().size() == 2; }));
        job.Taskloom()->Cancel();
    });
    EXPECT_FALSE(run.Succeeded);
    EXPECT_EQ(run.Row->ProgressLabel(), QStringLiteral("Cancelled"));
    const QList<qint64> hanging = mTools->HangingPids();
    // An ASSERT that fails inside the callback leaves only the callback and not the test, so the
    // number of pids is checked again here.
    ASSERT_EQ(hanging.size(), 2);
    for (const qint64 pid : hanging)
        EXPECT_FALSE(StandInTools::IsAlive(pid)) << pid;
    // The application holds both hanging items, so it was still waiting for them when the cancel
    // came.
    EXPECT_FALSE(CallFor(mTools->Calls(), QString())) << "nothing started after the cancel";
    EXPECT_TRUE(ActivityLog(mWindow).contains(Item(QStringLiteral("Contents/Frameworks/libHang.dylib")) +
                                              QStringLiteral(": signing stopped before it ended")));
    ExpectDebugSigningCleared();
}

TEST_F(SigningThreadTest, NoIdentityAsksForOneAndSignsNothing)
{
    Pane()->Appcert.clear();
    // Shows another pane first, so that the change to the signing pane seen below is the run's
    // doing.
    mWindow->MainView1()->ShowPane(mWindow->ActivityPane());
    const JobRun run = Sign();
    EXPECT_FALSE(run.Succeeded);
    EXPECT_EQ(run.Row->Label(), QStringLiteral("No app signing certificate selected"));
    EXPECT_EQ(run.Row->ProgressLabel(), QStringLiteral("Cancelled"));
    // The message and the change of pane may come only after the job has ended, so each is waited
    // for.
    EXPECT_TRUE(JobTestSupport::RunUntil([&] { return !mPrompter->Messages().isEmpty(); }));
    EXPECT_EQ(mPrompter->Messages(), QStringList{QStringLiteral("Please select a signing certificate and try again")});
    EXPECT_TRUE(JobTestSupport::RunUntil([&] { return mWindow->MainView1()->CurrentPane() == Pane(); }));
    EXPECT_TRUE(mTools->Calls().isEmpty());
    ExpectDebugSigningCleared();
}

TEST_F(SigningThreadTest, AFailedScanEndsTheRunAsAFailure)
{
    // The bundle itself stays but loses its Contents, which is an error of the scan. A bundle that
    // is missing altogether leaves ScanError empty, so it would not do here.
    ASSERT_TRUE(QDir(mBundle).rename(QStringLiteral("Contents"), QStringLiteral("Contents.moved")));
    Pane()->SearchBundle();
    ASSERT_TRUE(JobTestSupport::RunUntil([&] { return !Pane()->IsScanning(); }));
    ASSERT_FALSE(Pane()->ScanError.isEmpty());
    const JobRun run = Sign();
    EXPECT_FALSE(run.Succeeded);
    EXPECT_EQ(run.Row->Label(), QStringLiteral("Error occured scanning Bundle."));
    EXPECT_EQ(run.Row->ProgressLabel(), QStringLiteral("Failed"));
    // The row shows only the general message; the reason the scan gave has to be found in the log.
    EXPECT_TRUE(ActivityLog(mWindow).contains(Pane()->ScanError));
    EXPECT_TRUE(mTools->Calls().isEmpty());
    ExpectDebugSigningCleared();
}

// A name the file system allows but that is no text is refused, and the log names it readably, whole.
TEST_F(SigningThreadTest, AnItemNamedInBytesThatAreNotUtf8IsNamedEscapedAndTheRunFails)
{
    // The name is put together as bytes, since a QString could not hold these two and give them
    // back. The hyphen also ends the second hex escape: a digit or a letter from a to f in its
    // place would be read as part of it.
    const QByteArray bad = QFile::encodeName(Item(QStringLiteral("Contents/Frameworks"))) + "/\xff\xfe-bad.dylib";
    const int fd = ::open(bad.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    // A file system that takes only valid UTF-8 names refuses the file, and the test stops here.
    ASSERT_GE(fd, 0);
    ::close(fd);
    // Qt cannot name it, so the temporary folder's removal would leave it.
    const auto remove = qScopeGuard([&] { ::unlink(bad.constData()); });

    // The pane scanned the bundle before this file was there, so it is the run's own scan that has
    // to meet it.
    const JobRun run = Sign();

    EXPECT_FALSE(run.Succeeded);
    EXPECT_EQ(run.Row->Label(), QStringLiteral("Error occured scanning Bundle."));
    // Each byte that does not decode appears as \x and two capital hex digits, while the readable
    // rest of the name stays as it is.
    const QString line =
        QStringLiteral("Error occured scanning Bundle. The folder “%1” holds an item whose name is not "
                       "valid UTF-8 (“\\xFF\\xFE-bad.dylib”); rename it and try again.")
            .arg(Item(QStringLiteral("Contents/Frameworks")));
    // The log is split so that one line has to equal the message exactly; a search with contains()
    // on the whole log would also accept a longer line.
    EXPECT_TRUE(ActivityLog(mWindow).split(QLatin1Char('\n')).contains(line)) << ActivityLog(mWindow).toStdString();
    EXPECT_TRUE(mTools->Calls().isEmpty());
}
