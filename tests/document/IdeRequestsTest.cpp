// The IDE's requests end to end: the built kestrel-send talks to this process's App over the
// request socket, and each exits only once the job it asked for has ended.
#include "document/JobsTestSupport.h"
#include "document/ProjectFixture.h"

#include "activity/Taskloom_ActivityList.h"
#include "app/IdeRequestHandler.h"
#include "app/IdeRequestServer.h"
#include "app/widgets/App.h"
#include "common/Installed.h"
#include "common/PackagingTools.h"
#include "common/RecordingUrlOpener.h"
#include "navigation/widgets/MainView.h"
#include "packaging/widgets/InstallerPane.h"
#include "platform/JobDelay.h"
#include "signing/BundleUpdateTexts.h"
#include "support/SSFolderitem.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

using namespace JobsTestSupport;
using JobTestSupport::RunUntil;

namespace {

class IdeRequests : public ProjectWindowTest
{
protected:
    void SetUp() override
    {
        ProjectWindowTest::SetUp();
        previousScale = JobDelay::Scale();
        JobDelay::SetScale(0);
        // Wired as the program wires its own: requests go to the window App::MakeNewDoc gives.
        handler = std::make_unique<IdeRequestHandler>([](const QString& path) { return TheApp()->IdeWindowFor(path); });
        server = std::make_unique<IdeRequestServer>(
            [this](IdeRequest request) { return handler->Handle(std::move(request)); });
        const Status listening = server->Listen();
        ASSERT_TRUE(listening.ok()) << listening.error().toStdString();
        server->Release();
        bundle = Bundle(QStringLiteral("Built.app"), QStringLiteral("com.example.built"));
    }
    void TearDown() override
    {
        // The requests opened windows of their own.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<MainWindow*>(widget); window && !opened.contains(window))
                opened.append(window);
        ProjectWindowTest::TearDown();
        server.reset();
        handler.reset();
        JobDelay::SetScale(previousScale);
    }

    // Starts kestrel-send as the IDE's build script does; the test pumps the event loop meanwhile.
    std::unique_ptr<QProcess> Send(const QString& eventId, const QString& path)
    {
        auto process = std::make_unique<QProcess>();
        process->setProgram(QStringLiteral(KESTREL_BUILD_DIR "/kestrel-send"));
        process->setArguments({eventId, path});
        process->start();
        EXPECT_TRUE(process->waitForStarted(5000));
        return process;
    }
    // Waits for the sender to exit; its exit status, or -1 when it did not exit in time.
    int ExitStatus(QProcess& process, int timeoutMs = 15000)
    {
        if (!RunUntil([&] { return process.state() == QProcess::NotRunning; }, timeoutMs))
            return -1;
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    int Run(const QString& eventId, const QString& path) { return ExitStatus(*Send(eventId, path)); }

    double previousScale = 1;
    std::unique_ptr<IdeRequestHandler> handler;
    std::unique_ptr<IdeRequestServer> server;
    QString bundle;
};

TEST_F(IdeRequests, TheBuildScriptsCommandsEachAnswerOnlyOnceTheirJobHasEnded)
{
    RecordingJobs jobs(/*held=*/true);
    std::unique_ptr<QProcess> populate = Send(QStringLiteral("ks01"), bundle);
    ASSERT_TRUE(RunUntil([&] { return jobs.Records.size() == 1; }));
    // The job is held: the sender is still waiting for its answer.
    RunUntil([] { return false; }, 100);
    EXPECT_EQ(populate->state(), QProcess::Running);
    jobs.ReleaseAll();
    EXPECT_EQ(ExitStatus(*populate), 0);
    jobs.Events.append(QStringLiteral("answered ks01"));
    for (const char* id : {"ks02", "ks03"}) {
        EXPECT_EQ(Run(QString::fromLatin1(id), bundle), 0) << id;
        jobs.Events.append(QStringLiteral("answered ") + QString::fromLatin1(id));
    }
    EXPECT_EQ(
        jobs.Events,
        (QStringList{QStringLiteral("start update"), QStringLiteral("end update"), QStringLiteral("answered ks01"),
                     QStringLiteral("start sign"), QStringLiteral("end sign"), QStringLiteral("answered ks02"),
                     QStringLiteral("start package"), QStringLiteral("end package"), QStringLiteral("answered ks03")}));
    for (const RecordingJobs::Record& record : jobs.Records) {
        ASSERT_TRUE(record.Row);
        EXPECT_FALSE(record.Row->Running) << record.Name.toStdString();
        EXPECT_EQ(record.Row->ProgressLabel(), QStringLiteral("Finished"));
    }
}

TEST_F(IdeRequests, ADebugSigningDoesNotCarryOverToTheNextSigning)
{
    RecordingJobs jobs;
    EXPECT_EQ(Run(QStringLiteral("ks04"), bundle), 0);
    EXPECT_EQ(Run(QStringLiteral("ks02"), bundle), 0);
    ASSERT_EQ(jobs.Started(), (QStringList{QStringLiteral("sign"), QStringLiteral("sign")}));
    EXPECT_TRUE(jobs.Records[0].Debug);
    EXPECT_FALSE(jobs.Records[1].Debug);
}

TEST_F(IdeRequests, RequestsSentTogetherRunInTheOrderSentWithTheirOwnDebugSetting)
{
    RecordingJobs jobs(/*held=*/true);
    std::unique_ptr<QProcess> debugSign = Send(QStringLiteral("ks04"), bundle);
    ASSERT_TRUE(RunUntil([&] { return jobs.Records.size() == 1; }));
    std::unique_ptr<QProcess> sign = Send(QStringLiteral("ks02"), bundle);
    ASSERT_TRUE(RunUntil([&] { return server->WaitingCount() == 0 && server->ConnectionCount() == 2; }));
    RunUntil([] { return false; }, 50);
    jobs.ReleaseAll();
    EXPECT_EQ(ExitStatus(*debugSign), 0);
    EXPECT_EQ(ExitStatus(*sign), 0);
    ASSERT_EQ(jobs.Records.size(), 2u);
    EXPECT_TRUE(jobs.Records[0].Debug);
    EXPECT_FALSE(jobs.Records[1].Debug);
}

TEST_F(IdeRequests, AnUnknownApplicationGetsItsProjectAndThenItsJob)
{
    // The window's own jobs, as the program runs them.
    const QString package = AppDataFolder() + QStringLiteral("/com.example.built.ksdoc");
    ASSERT_FALSE(QFileInfo::exists(package));
    EXPECT_EQ(Run(QStringLiteral("ks01"), bundle), 0);
    EXPECT_TRUE(QFileInfo(package).isDir());
    MainWindow* window = TheApp()->FindWindowForDoc(bundle);
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->Processing());
    EXPECT_EQ(window->MainView1()->CurrentPane(), window->ActivityPane());
    const auto rows = window->ActivityPane()->Taskloom_ActivityList1()->ProcessItems();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.constFirst()->Label(), BundleUpdateTexts::Finished(QStringLiteral("com.example.built.ksdoc")));
    EXPECT_EQ(rows.constFirst()->ProgressLabel(), QStringLiteral("Finished"));
    EXPECT_TRUE(prompter->Messages().isEmpty());
}

TEST_F(IdeRequests, AProjectWithoutAPackageIsRefusedWithTheSaveMessage)
{
    RecordingJobs jobs;
    // No readable Info.plist: the window opens without a project package.
    const QString damaged =
        ProjectFixture::MakeBundleWithInfoBytes(apps->path(), QStringLiteral("Damaged.app"), QByteArray("not a list"));
    EXPECT_EQ(Run(QStringLiteral("ks01"), damaged), 1);
    EXPECT_EQ(prompter->Messages(), QStringList{QStringLiteral("Please save the Kestrel document and try again.")});

    // The user closes the window of an application without an identifier to fix it first.
    prompter->Clear();
    prompter->AnswerNext(0);
    EXPECT_EQ(Run(QStringLiteral("ks01"), Bundle(QStringLiteral("NoIdentifier.app"), QString())), 1);
    ASSERT_EQ(prompter->Questions().size(), 1);
    EXPECT_EQ(prompter->Questions().constFirst().title, QStringLiteral("The app has no CFBundleID!!"));
    EXPECT_TRUE(prompter->Messages().isEmpty());
    EXPECT_TRUE(jobs.Records.empty());
}

TEST_F(IdeRequests, AJobThatFailsOrIsStoppedIsAnsweredAsFailed)
{
    RecordingJobs jobs;
    jobs.Failing = QStringList{QStringLiteral("sign")};
    EXPECT_EQ(Run(QStringLiteral("ks02"), bundle), 2);
    EXPECT_EQ(Run(QStringLiteral("ks01"), bundle), 0);

    // The window closes while the job runs: the job stops, the sender hears of it.
    RecordingJobs held(/*held=*/true);
    std::unique_ptr<QProcess> populate = Send(QStringLiteral("ks01"), bundle);
    ASSERT_TRUE(RunUntil([&] { return held.Records.size() == 1; }));
    QPointer<MainWindow> window = TheApp()->FindWindowForDoc(bundle);
    ASSERT_TRUE(window);
    window->close();
    EXPECT_EQ(ExitStatus(*populate), 2);
    ASSERT_TRUE(RunUntil([&] { return window.isNull(); }));
    EXPECT_EQ(held.Records[0].Row->ProgressLabel(), QStringLiteral("Cancelled"));
}

} // namespace

// ks03 runs the real "Create Installer": the sender hears 0 only when the installer was built.
TEST_F(IdeRequests, CreateInstallerAnswersZeroOnlyWhenTheInstallerWasBuilt)
{
    PackagingTools tools(apps->path() + QStringLiteral("/tools"));
    Installed<RecordingUrlOpener> opener;
    // No destination chosen yet: nothing runs.
    EXPECT_EQ(Run(QStringLiteral("ks03"), bundle), 2);
    EXPECT_TRUE(tools.Calls().isEmpty());

    auto* window = dynamic_cast<MainWindow*>(TheApp()->IdeWindowFor(bundle));
    ASSERT_TRUE(window);
    const QString destination = apps->path() + QStringLiteral("/out");
    QDir().mkpath(destination);
    InstallerSettings settings;
    settings.DestName = QStringLiteral("Built.pkg");
    settings.DestinationBookmark = SSFolderitem(destination, false).Bookmark();
    window->InstallerSettingsPane()->LoadInfo(settings.ToDictionary());
    EXPECT_EQ(Run(QStringLiteral("ks03"), bundle), 0);
    EXPECT_TRUE(QFileInfo::exists(destination + QStringLiteral("/Built.pkg")));
    EXPECT_EQ(tools.Steps().size(), 3);

    tools.Fail(QStringLiteral("pkgbuild"));
    EXPECT_EQ(Run(QStringLiteral("ks03"), bundle), 2);
}
