// Starting a project window's jobs: the order they run in, the Ctrl chains, the target check,
// what a job takes from the window at its start, and closing a window while its job runs.
#include "common/HangCeiling.h"
#include "document/JobsTestSupport.h"
#include "document/ProjectFixture.h"

#include "activity/Taskloom_ActivityList.h"
#include "app/widgets/App.h"
#include "common/Installed.h"
#include "common/PackagingTools.h"
#include "common/RecordingUrlOpener.h"
#include "common/TestEnvironment.h"
#include "document/widgets/FindAppBundleDialog.h"
#include "navigation/widgets/InfoPane.h"
#include "navigation/widgets/MainView.h"
#include "packaging/widgets/InstallerPane.h"
#include "platform/JobDelay.h"
#include "platform/JobQueue.h"
#include "platform/ProgramBundle.h"
#include "signing/BundleUpdateTexts.h"
#include "signing/widgets/SigningWindow.h"
#include "support/SSFolderitem.h"
#include "support/TemporaryFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <signal.h>

using namespace JobsTestSupport;
using JobTestSupport::Await;
using JobTestSupport::RunUntil;

namespace {

// Each test starts with a complete project window opened on a sample bundle, with the job delays
// scaled to zero. Tests that need the window's own jobs call UseStandInTools, and TearDown undoes
// what that call changed for the whole program.
class WindowJobs : public ProjectWindowTest
{
protected:
    void SetUp() override
    {
        ProjectWindowTest::SetUp();
        // The scale outlives the test, so the old value is kept here and put back at the end of
        // TearDown.
        previousScale = JobDelay::Scale();
        JobDelay::SetScale(0);
        bundle = Bundle(QStringLiteral("Sample.app"), QStringLiteral("com.example.sample"));
        window = Open(bundle);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // window without checking it again.
        ASSERT_TRUE(window);
        ASSERT_TRUE(window->IsComplete());
    }
    void TearDown() override
    {
        // An answerer set by a test may refer to that test's local variables, which are gone by
        // now, so it is cleared before anything else.
        FindAppBundleDialog::SetAnswererForTesting({});
        ProjectWindowTest::TearDown();
        JobDelay::SetScale(previousScale);
        // Runs after the base class has finished, and in an order that matters: the tools live in
        // a subfolder of standIns, so they are released before the folder is deleted. The built
        // bundle is put back last.
        if (standIns) {
            opener.reset();
            packaging.reset();
            standIns.reset();
            TestEnvironment::UseBuiltBundle();
        }
    }

    // The window's own jobs with stand-in tools: a codesign in the program's Helpers folder that
    // signs everything it is given, the packaging tools, and a destination for the installer.
    // Answers the Helpers folder.
    QString UseStandInTools()
    {
        standIns = std::make_unique<QTemporaryDir>();
        const QString contents = standIns->path() + QStringLiteral("/Kestrel.app/Contents");
        // EXPECT is used here because ASSERT returns without a value and cannot stand in a
        // function that returns a string.
        EXPECT_TRUE(TestEnvironment::WriteScript(contents + QStringLiteral("/Helpers/codesign"), "exit 0\n"));
        ProgramBundle::SetContentsFolderForTesting(contents);
        packaging = std::make_unique<PackagingTools>(standIns->path() + QStringLiteral("/packaging"));
        opener = std::make_unique<Installed<RecordingUrlOpener>>();
        // These settings change the project, so closing the window afterwards raises the save
        // question. A test that closes it must have an answer ready.
        window->SigningPane()->Appcert = QStringLiteral("Developer ID Application: Test");
        window->SigningPane()->VerifySigning = false;
        InstallerSettings installer;
        installer.DestinationBookmark = SSFolderitem(standIns->path(), false).Bookmark();
        window->InstallerSettingsPane()->LoadInfo(installer.ToDictionary());
        return contents + QStringLiteral("/Helpers");
    }

    // Any name other than "update" or "sign" gives the package button, so a misspelt name in a
    // test would push that one.
    QPushButton* ButtonNamed(const QString& name) const
    {
        if (name == QLatin1String("update"))
            return window->BundleUpdateButton();
        if (name == QLatin1String("sign"))
            return window->CodeSignButton();
        return window->PackageButton();
    }
    // A window that is gone does not count as idle, so waiting for this after a close would run to
    // the end of its time.
    bool Idle() const { return window && !window->Processing(); }
    bool ActivityShown() const { return window->MainView1()->CurrentPane() == window->ActivityPane(); }

    double previousScale = 1;
    QString bundle;
    // Becomes null by itself when the window is deleted, which is how the closing tests see that
    // the window has gone.
    QPointer<MainWindow> window;
    // Stays empty unless UseStandInTools was called, and TearDown takes it as the sign that there
    // is something to put back.
    std::unique_ptr<QTemporaryDir> standIns;
    std::unique_ptr<PackagingTools> packaging;
    std::unique_ptr<Installed<RecordingUrlOpener>> opener;
};

TEST_F(WindowJobs, CtrlChainsRunTheJobsBeforeInOrder)
{
    struct Case
    {
        const char* button;
        bool ctrl;
        QStringList expected;
    };
    // Without Ctrl a button runs its own job alone. With Ctrl it first runs those before it in the
    // order update, sign, package, so update with Ctrl has nothing to add and package with Ctrl
    // gives all three.
    const Case cases[] = {
        {"update", false, {QStringLiteral("update")}},
        {"update", true, {QStringLiteral("update")}},
        {"sign", false, {QStringLiteral("sign")}},
        {"sign", true, {QStringLiteral("update"), QStringLiteral("sign")}},
        {"package", false, {QStringLiteral("package")}},
        {"package", true, {QStringLiteral("update"), QStringLiteral("sign"), QStringLiteral("package")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.ctrl ? " with Ctrl" : ""));
        RecordingJobs jobs;
        {
            // The key is held for the click alone and released at the end of this block. The whole
            // chain must therefore be decided at the click, since its later jobs run with the key
            // up.
            CommandKeyHeld key(c.ctrl);
            QTest::mouseClick(ButtonNamed(QLatin1String(c.button)), Qt::LeftButton);
        }
        ASSERT_TRUE(RunUntil([&] { return Idle(); }));
        EXPECT_EQ(jobs.Started(), c.expected);
        // Each job started only after the one before had ended.
        QStringList serial;
        // For sign with Ctrl the expected list is start update, end update, start sign, end sign;
        // two overlapping jobs would give another order.
        for (const QString& name : c.expected)
            serial << QStringLiteral("start ") + name << QStringLiteral("end ") + name;
        EXPECT_EQ(jobs.Events, serial);
    }
}

TEST_F(WindowJobs, CtrlClickOnCreateInstallerRunsTheThreeJobsToTheirEnd)
{
    // The window's own makers, as the program runs them: three rows, each finished in turn.
    const QString helpers = UseStandInTools();
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(helpers) + ':' + oldPath);

    CommandKeyHeld key;
    std::optional<JobOutcome> outcome = Await(window->PackageButton_Push());
    qputenv("PATH", oldPath);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(*outcome, JobOutcome::Succeeded);
    Taskloom_ActivityList* list = window->ActivityPane()->Taskloom_ActivityList1();
    ASSERT_TRUE(RunUntil([&] { return list->ProcessItems().size() == 3; }));
    QStringList labels;
    for (const auto& row : list->ProcessItems()) {
        labels << row->Label();
        EXPECT_FALSE(row->Running);
        EXPECT_EQ(row->ProgressLabel(), QStringLiteral("Finished"));
    }
    // Checked as fatal because the lines below read the labels by index, which must not go past
    // the end of the list.
    ASSERT_EQ(labels.size(), 3);
    EXPECT_EQ(labels.at(0), BundleUpdateTexts::Finished(QFileInfo(window->savedLoc).fileName()));
    EXPECT_TRUE(labels.at(1).contains(QStringLiteral("signed"), Qt::CaseInsensitive)) << qPrintable(labels.at(1));
    EXPECT_EQ(labels.at(2), QStringLiteral("Installer package complete"));
}

TEST_F(WindowJobs, EachJobFirstRemovesWhatAKilledRunLeftInTheBundle)
{
    UseStandInTools();
    // The names made below end in a process id and a counter. Using the id of a process that no
    // longer exists marks them as left by a run that was killed.
    const QString dead = QString::number(TestEnvironment::GoneProcessId());
    const QStringList leftOvers{
        bundle + QStringLiteral("/Contents/.Info.plist.kestrel-") + dead + QStringLiteral("-0"),
        bundle + QStringLiteral("/Contents/Resources/.App.icns.kestrel-") + dead + QStringLiteral("-0"),
        bundle + QStringLiteral("/Contents/Frameworks/.lib0.dylib.kestrel-") + dead + QStringLiteral("-0"),
    };
    // One this program is writing now stays.
    const QString writing =
        bundle + QStringLiteral("/Contents/Resources/") + TemporaryFiles::TwinName(QStringLiteral("Other.icns"), 0);

    // The files are written again for each job, since the job before has already removed them.
    for (const char* job : {"update", "sign", "package"}) {
        SCOPED_TRACE(job);
        for (const QString& path : leftOvers + QStringList{writing})
            ASSERT_TRUE(TestEnvironment::WriteFile(path, "half"));
        // An earlier job logs the same sentence about removed files, so without an empty log the
        // check at the end would pass on the old line.
        window->ActivityPane()->PushButton1()->click(); // a fresh log

        const QString name = QLatin1String(job);
        const std::optional<JobOutcome> outcome =
            Await(name == QLatin1String("update") ? window->BundleUpdateButton_Push()
                  : name == QLatin1String("sign") ? window->CodeSignButton_Push()
                                                  : window->PackageButton_Push());

        EXPECT_EQ(outcome, JobOutcome::Succeeded);
        for (const QString& path : leftOvers)
            EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
        EXPECT_TRUE(QFileInfo::exists(writing));
        // Log text reaches the text area with a delay, so it is read only after the pending flush
        // is done.
        ASSERT_TRUE(RunUntil([&] { return !window->ActivityPane()->IsLogFlushArmed(); }));
        const QString log = window->ActivityPane()->TextArea1()->toPlainText();
        // The count is three although four files were written: the one that carries this program's
        // own name pattern stays and is not counted.
        EXPECT_TRUE(
            log.contains(QStringLiteral("Removed 3 temporary files that an interrupted run left in “%1”.").arg(bundle)))
            << qPrintable(log);
    }
}

TEST_F(WindowJobs, RequestsMadeWhileAJobRunsStartInTheOrderMade)
{
    // Held jobs start but do not end until ReleaseAll, which keeps the first one running while the
    // other requests queue up behind it.
    RecordingJobs jobs(/*held=*/true);
    window->BundleUpdateButton()->click();
    ASSERT_TRUE(RunUntil([&] { return jobs.Records.size() == 1; }));
    // The first push has already brought up the activity pane, so another one is shown here to
    // prove that the next push switches back by itself.
    window->MainView1()->ShowPane(window->SummaryPane());
    window->CodeSignButton()->click();
    // The pane shows at once, though the job waits.
    EXPECT_TRUE(ActivityShown());
    window->PackageButton()->click();
    window->BundleUpdateButton()->click();
    EXPECT_TRUE(window->Processing());
    // The condition is never true, so this simply runs the event loop for the given time and gives
    // a job that wrongly starts early the chance to show up.
    RunUntil([] { return false; }, 30);
    EXPECT_EQ(jobs.Started(), QStringList{QStringLiteral("update")});

    jobs.ReleaseAll();
    ASSERT_TRUE(RunUntil([&] { return Idle(); }));
    // The second update request is not merged with the first: it runs again, in its own place at
    // the end.
    EXPECT_EQ(jobs.Started(), (QStringList{QStringLiteral("update"), QStringLiteral("sign"), QStringLiteral("package"),
                                           QStringLiteral("update")}));
}

// Two moments are told apart here. The debug setting belongs to each push, while the entitlements
// are read when the job starts, so a change made while the request waits still counts.
TEST_F(WindowJobs, TheSigningJobTakesTheEntitlementsAndDebugSettingAtItsStart)
{
    RecordingJobs jobs(/*held=*/true);
    window->BundleUpdateButton()->click();
    ASSERT_TRUE(RunUntil([&] { return jobs.Records.size() == 1; }));
    window->SetDebugEnabled(true);
    // A QCoro task starts running at the call, up to its first wait. The push can therefore take
    // the setting before the next line changes it.
    QCoro::Task<JobOutcome> debugSigning = window->CodeSignButton_Push();
    window->SetDebugEnabled(false);
    QCoro::Task<JobOutcome> plainSigning = window->CodeSignButton_Push();
    // Queued requests leave the window's setting alone until their turn.
    EXPECT_FALSE(window->debugEnabled);
    const PlistValue sandbox = ProjectFixture::Dict({{"com.apple.security.app-sandbox", PlistValue::boolean(true)}});
    // Loaded after both signing requests were made but before either could start, and the first
    // signing's record must contain it all the same.
    window->EntitlementsPane()->LoadDict(sandbox);

    jobs.ReleaseAll();
    EXPECT_EQ(Await(std::move(debugSigning)), JobOutcome::Succeeded);
    EXPECT_EQ(Await(std::move(plainSigning)), JobOutcome::Succeeded);
    // Record 0 is the held update, 1 the signing pushed with debug on and 2 the one pushed with
    // debug off.
    ASSERT_EQ(jobs.Records.size(), 3u);
    EXPECT_TRUE(jobs.Records[1].Debug);
    EXPECT_FALSE(jobs.Records[2].Debug);
    EXPECT_EQ(jobs.Records[1].Entitlements, window->EntitlementsPane()->TheDict());
    EXPECT_TRUE(jobs.Records[1].Entitlements.value(QStringLiteral("com.apple.security.app-sandbox")).toBool());
    EXPECT_FALSE(window->debugEnabled);
}

TEST_F(WindowJobs, AFailedJobIsNeverReportedAsSucceeded)
{
    RecordingJobs jobs;
    jobs.Failing = QStringList{QStringLiteral("update")};
    EXPECT_EQ(Await(window->BundleUpdateButton_Push()), JobOutcome::Failed);
    // An earlier failure does not stick to the window: a signing pushed on its own is judged by
    // its own result.
    EXPECT_EQ(Await(window->CodeSignButton_Push()), JobOutcome::Succeeded);
    // A chain whose first job failed has not done what it was asked for, though its own job ran.
    CommandKeyHeld key;
    jobs.Records.clear();
    // With the key held the chain is update, then sign. The update fails, the signing still runs,
    // and the answer for the whole chain is Failed.
    EXPECT_EQ(Await(window->CodeSignButton_Push()), JobOutcome::Failed);
    EXPECT_EQ(jobs.Started(), (QStringList{QStringLiteral("update"), QStringLiteral("sign")}));
}

TEST_F(WindowJobs, AMissingTargetIsLocatedFirstAndACancelStartsNothing)
{
    const QString elsewhere = Bundle(QStringLiteral("Moved.app"), QStringLiteral("com.example.sample"));
    const QString plainFolder = apps->path() + QStringLiteral("/Not An App");
    ASSERT_TRUE(QDir().mkpath(plainFolder));
    ASSERT_TRUE(QDir(bundle).removeRecursively());
    struct Case
    {
        const char* name;
        QString answer;
        bool starts;
    };
    // The application comes last on purpose. Once it is accepted the window has a target again and
    // would not ask, while each refused answer leaves the target missing for the next case.
    const Case cases[] = {
        {"cancelled", QString(), false},
        {"not an application", plainFolder, false},
        {"gone", apps->path() + QStringLiteral("/Gone.app"), false},
        {"an application", elsewhere, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingJobs jobs;
        int asked = 0;
        FindAppBundleDialog::SetAnswererForTesting([&](QWidget* on) {
            // The question must be put on this project's window and not on some other one.
            EXPECT_EQ(on, window.data());
            ++asked;
            return c.answer;
        });
        window->MainView1()->ShowPane(window->SummaryPane());
        const std::optional<JobOutcome> outcome = Await(window->CodeSignButton_Push());
        EXPECT_EQ(asked, 1);
        // A refused or cancelled choice gives NotRun, which differs from Failed: no job was
        // started, and the pane that was showing stays.
        EXPECT_EQ(outcome, c.starts ? JobOutcome::Succeeded : JobOutcome::NotRun);
        EXPECT_EQ(ActivityShown(), c.starts);
        EXPECT_EQ(jobs.Started().size(), c.starts ? 1 : 0);
        EXPECT_FALSE(window->Processing());
    }
    ASSERT_TRUE(window->appBundle);
    // The accepted bundle replaces the missing one as the window's target, so later jobs work on
    // it.
    EXPECT_EQ(window->appBundle->NativePath(), QDir(elsewhere).absolutePath());
}

TEST_F(WindowJobs, ClosingTheWindowStopsItsJobAndEndsItsRequests)
{
    RecordingJobs jobs(/*held=*/true);
    QCoro::Task<JobOutcome> running = window->BundleUpdateButton_Push();
    QCoro::Task<JobOutcome> waiting = window->PackageButton_Push();
    ASSERT_TRUE(RunUntil([&] { return jobs.Records.size() == 1; }));
    // This shared pointer keeps the row alive after the window is deleted, so its final state can
    // still be read below.
    const std::shared_ptr<Taskloom_ActivityListItem> row = jobs.Records[0].Row;
    ASSERT_TRUE(row);

    window->close();
    EXPECT_TRUE(window->IsClosed());
    // The window stays until its job has stopped.
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->IsStoppingJobs());
    // Pushes on a closing window start nothing and ask nothing.
    EXPECT_EQ(Await(window->CodeSignButton_Push()), JobOutcome::NotRun);
    // The two requests end differently: the job that had started is Stopped, while the one still
    // waiting in the queue never began and is NotRun.
    EXPECT_EQ(Await(std::move(running)), JobOutcome::Stopped);
    EXPECT_EQ(Await(std::move(waiting)), JobOutcome::NotRun);
    ASSERT_TRUE(RunUntil([&] { return window.isNull(); }));
    EXPECT_TRUE(jobs.Records[0].Ended);
    EXPECT_FALSE(row->Running);
    EXPECT_EQ(row->ProgressLabel(), QStringLiteral("Cancelled"));
    EXPECT_EQ(jobs.Started(), QStringList{QStringLiteral("update")});
}

TEST_F(WindowJobs, QuittingStopsTheRunningJobBeforeTheWindowGoes)
{
    RecordingJobs jobs(/*held=*/true);
    window->CodeSignButton()->click();
    ASSERT_TRUE(RunUntil([&] { return jobs.Records.size() == 1; }));
    TheApp()->QuitApplication();
    // QuitApplication returns while the job is still being stopped, so the window must exist at
    // this point and go later from the event loop.
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->IsStoppingJobs());
    ASSERT_TRUE(RunUntil([&] { return window.isNull(); }));
    EXPECT_TRUE(jobs.Records[0].Ended);
    EXPECT_EQ(jobs.Records[0].Row->ProgressLabel(), QStringLiteral("Cancelled"));
}

TEST_F(WindowJobs, ClosingTheWindowWhileItsCodesignsAreBeingStartedLeavesNoneRunning)
{
    const QString helpers = UseStandInTools();
    // With exec the sleep takes the place of the shell and keeps its process id, so the id checked
    // at the end is that of the sleeper. It sleeps past the ceiling and so cannot end by itself in
    // time to hide a missing stop.
    ASSERT_TRUE(TestEnvironment::WriteScript(helpers + QStringLiteral("/codesign"),
                                             QStringLiteral("exec sleep %1\n").arg(SleepPastCeilingSeconds).toUtf8()));
    // The codesigns' spawns are held until the window has closed; one left running would outlast
    // the ceiling.
    JobTestSupport::HeldSpawns spawns(
        [](const ToolRequest& request) { return QFileInfo(request.Program).fileName() == QLatin1String("codesign"); });
    window->CodeSignButton()->click();
    // A spawn on the GUI thread also ends the wait, so the next line reports that case directly
    // instead of the wait running out.
    ASSERT_TRUE(RunUntil([&] { return spawns.Held() > 0 || spawns.OnGuiThread(); }));
    EXPECT_FALSE(spawns.OnGuiThread());
    // The answer is queued before the close, because the close asks the save question.
    prompter->AnswerNext(1); // "Don't Save": the stand-ins' settings changed the window
    window->close();
    // The window stays until its job has stopped, which waits for the held spawns.
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->IsStoppingJobs());
    spawns.Release();
    ASSERT_TRUE(RunUntil([&] { return window.isNull(); }));
    // Signal 0 delivers nothing and only tells whether the process exists. An id of 0 or below
    // stands for no process of ours and is skipped, since kill would take 0 as the whole process
    // group.
    for (const qint64 pid : spawns.Pids())
        EXPECT_TRUE(RunUntil([&] { return pid <= 0 || ::kill(pid_t(pid), 0) != 0; })) << pid;
}

TEST_F(WindowJobs, ClosingWhileAStandInJobSleepsStopsItAtItsNextStep)
{
    // SetUp had set the delays to nothing; with the normal scale the job is still in the middle of
    // a delay when the window closes.
    JobDelay::SetScale(1);
    window->BundleUpdateButton()->click();
    Taskloom_ActivityList* list = window->ActivityPane()->Taskloom_ActivityList1();
    ASSERT_TRUE(RunUntil([&] { return list->ProcessItems().size() == 1; }));
    // The row is copied as a shared pointer so that its label can be read once the window and its
    // list are gone.
    const std::shared_ptr<Taskloom_ActivityListItem> row = list->ProcessItems().constFirst();
    window->close();
    ASSERT_TRUE(RunUntil([&] { return window.isNull(); }));
    EXPECT_EQ(row->ProgressLabel(), QStringLiteral("Cancelled"));
}

TEST_F(WindowJobs, DeferredMessageBoxShowsTheLastTextOnceAndNothingAfterClose)
{
    ScriptedPrompter& shown = *prompter;
    window->doMsgBox(QStringLiteral("first"));
    window->doMsgBox(QStringLiteral("second"));
    // The message is not shown during the call. That gives the second text time to replace the
    // first before the event loop runs.
    EXPECT_TRUE(shown.Messages().isEmpty());
    ASSERT_TRUE(RunUntil([&] { return !shown.Messages().isEmpty(); }));
    // Runs the loop a little longer, so that a second box, if there were one, would appear and
    // break the comparison.
    RunUntil([] { return false; }, 20);
    EXPECT_EQ(shown.Messages(), QStringList{QStringLiteral("second")});

    shown.Clear();
    window->close();
    // A message asked for after the close must be dropped, so nothing may appear however long the
    // loop runs on.
    window->doMsgBox(QStringLiteral("too late"));
    RunUntil([] { return false; }, 20);
    EXPECT_TRUE(shown.Messages().isEmpty());
}

TEST_F(WindowJobs, ScreenshotOfTheActivityPaneWithARunningAFinishedAndACancelledJob)
{
    Taskloom_ActivityList* list = window->ActivityPane()->Taskloom_ActivityList1();
    // Runs to its end with the delays at zero and gives the first row, the finished one.
    ASSERT_EQ(Await(window->BundleUpdateButton_Push()), JobOutcome::Succeeded);

    // The user cancels the signing from its row: the job ends at its next step.
    JobDelay::SetScale(1);
    QCoro::Task<JobOutcome> signing = window->CodeSignButton_Push();
    ASSERT_TRUE(RunUntil([&] { return list->ProcessItems().size() == 2; }));
    list->ProcessItems().at(1)->Cancel();
    // A signing cancelled from its row is reported as Failed here, while the packaging cancelled
    // at the end of this test answers Stopped.
    EXPECT_EQ(Await(std::move(signing)), JobOutcome::Failed);

    // A build that waits keeps the packaging running while the picture is taken.
    QTemporaryDir out;
    // A local set of tools, separate from the fixture's member of the same name, which stays empty
    // here. It is declared after the folder it lives in, so it is destroyed first.
    PackagingTools packaging(out.path() + QStringLiteral("/tools"));
    packaging.Fail(QStringLiteral("hang"));
    InstallerSettings installer;
    installer.DestinationBookmark = SSFolderitem(out.path(), false).Bookmark();
    window->InstallerSettingsPane()->LoadInfo(installer.ToDictionary());
    JobDelay::SetScale(0);
    QCoro::Task<JobOutcome> packagingRun = window->PackageButton_Push();
    ASSERT_TRUE(RunUntil([&] { return list->ProcessItems().size() == 3; }));
    const auto running = list->ProcessItems().at(2);
    // Waits until the packaging has reached the step that hangs, so the picture shows a stable
    // state and not one of the short steps before.
    ASSERT_TRUE(RunUntil([&] { return running->ProgressLabel() == QStringLiteral("Creating Installer"); }));
    RunUntil([] { return false; }, 50);
    QStringList states;
    // A running row shows the name of its current step, so it is reduced to the word "running";
    // the ended rows are compared by their own label.
    for (const auto& row : list->ProcessItems())
        states << (row->Running ? QStringLiteral("running") : row->ProgressLabel());
    EXPECT_EQ(states,
              (QStringList{QStringLiteral("Finished"), QStringLiteral("Cancelled"), QStringLiteral("running")}));

    // The window has to be on screen before it is grabbed, so that the picture holds its laid-out
    // content.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, HangCeilingMs));
    const QString path = TestEnvironment::ScreenshotPath(QStringLiteral("activity-jobs.png"));
    EXPECT_TRUE(window->grab().save(path));
    // The hanging build would not end by itself. It is cancelled and awaited here, while the tools
    // and the output folder it uses still exist.
    running->Cancel();
    EXPECT_EQ(Await(std::move(packagingRun)), JobOutcome::Stopped);
}

} // namespace
