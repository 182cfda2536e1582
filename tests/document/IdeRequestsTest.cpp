// The IDE's requests end to end: the built kestrel-send talks to this process's App over the
// request socket, and each exits only once the job it asked for has ended.
#include "common/HangCeiling.h"
#include "document/JobsTestSupport.h"
#include "document/ProjectFixture.h"

#include "activity/Taskloom_ActivityList.h"
#include "activity/widgets/Taskloom_ActivityListView.h"
#include "app/IdeRequestHandler.h"
#include "app/IdeRequestServer.h"
#include "app/widgets/App.h"
#include "common/CallLog.h"
#include "common/Installed.h"
#include "common/PackagingTools.h"
#include "common/RecordingUrlOpener.h"
#include "common/TestEnvironment.h"
#include "document/widgets/FindAppBundleDialog.h"
#include "navigation/widgets/MainView.h"
#include "packaging/widgets/InstallerPane.h"
#include "platform/FileFaults.h"
#include "platform/JobDelay.h"
#include "platform/ProgramBundle.h"
#include "platform/widgets/WidgetPrompter.h"
#include "signing/BundleUpdateTexts.h"
#include "signing/widgets/SigningWindow.h"
#include "support/SSFolderitem.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <optional>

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
        EXPECT_TRUE(process->waitForStarted(HangCeilingMs));
        return process;
    }
    // Waits for the sender to exit; its exit status, or -1 when it did not exit in time.
    int ExitStatus(QProcess& process, int timeoutMs = HangCeilingMs)
    {
        if (!RunUntil([&] { return process.state() == QProcess::NotRunning; }, timeoutMs))
            return -1;
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    int Run(const QString& eventId, const QString& path) { return ExitStatus(*Send(eventId, path)); }
    // The package of the project of bundle, made by a request, with the bundle gone since.
    QString ProjectWithItsApplicationGone()
    {
        EXPECT_EQ(Run(QStringLiteral("ks01"), bundle), 0);
        MainWindow* window = TheApp()->FindWindowForDoc(bundle);
        EXPECT_TRUE(window);
        EXPECT_TRUE(QDir(bundle).removeRecursively());
        return window ? window->savedLoc : QString();
    }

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
    ASSERT_TRUE(prompter->WaitForQuestions(1));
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

// A build script has no Activity pane: the sender of a job that fails is told what the job's row
// shows.
TEST_F(IdeRequests, AFailedJobsSenderIsToldWhatItsRowShows)
{
    PackagingTools tools(apps->path() + QStringLiteral("/tools"));
    Installed<RecordingUrlOpener> opener;
    auto* window = dynamic_cast<MainWindow*>(TheApp()->IdeWindowFor(bundle));
    ASSERT_TRUE(window);
    const QString destination = apps->path() + QStringLiteral("/out");
    QDir().mkpath(destination);
    const auto chooseDestination = [&] {
        InstallerSettings settings;
        settings.DestName = QStringLiteral("Built.pkg");
        settings.DestinationBookmark = SSFolderitem(destination, false).Bookmark();
        window->InstallerSettingsPane()->LoadInfo(settings.ToDictionary());
        tools.Fail(QStringLiteral("pkgbuild"));
    };
    struct Case
    {
        const char* What;
        std::function<void()> Arrange;
        QString RowShows; // a part of the row's title
    };
    const Case cases[] = {
        {"no destination chosen", [] {}, QStringLiteral("No Destination Selected")},
        {"a tool that fails", chooseDestination, QStringLiteral("pkgbuild: cannot create package")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        c.Arrange();
        std::unique_ptr<QProcess> sender = Send(QStringLiteral("ks03"), bundle);
        EXPECT_EQ(ExitStatus(*sender), 2);
        const auto rows = window->ActivityPane()->Taskloom_ActivityList1()->ProcessItems();
        ASSERT_FALSE(rows.isEmpty());
        const auto row = rows.constLast();
        EXPECT_EQ(row->ProgressLabel(), QStringLiteral("Failed"));
        EXPECT_TRUE(row->Label().contains(c.RowShows)) << row->Label().toStdString();
        EXPECT_EQ(QString::fromUtf8(sender->readAllStandardError()),
                  QStringLiteral("kestrel-send: ") + row->Label() + QLatin1Char('\n'));
    }
}

namespace {

// Notes each nested event loop that runs while the test waits one loop deep (RunUntil) and ends
// it at once, so that a modal box fails the test instead of holding it.
class NestedLoopWatch final
{
public:
    NestedLoopWatch() : mBase(QThread::currentThread()->loopLevel() + 1)
    {
        QObject::connect(&mTimer, &QTimer::timeout, [this] {
            if (QThread::currentThread()->loopLevel() <= mBase)
                return;
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                auto* box = qobject_cast<QMessageBox*>(dialog);
                Seen.append(box ? box->text() : dialog->objectName());
                dialog->reject();
            }
        });
        mTimer.start(20);
    }

    QStringList Seen;

private:
    int mBase;
    QTimer mTimer;
};

QMessageBox* BoxContaining(const QString& text)
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible() && box->text().contains(text))
            return box;
    return nullptr;
}

} // namespace

// The boxes a request's project or job brings up, as the program shows them: the request is
// answered while its box is open, so is a request for another project sent meanwhile, and each
// box stands in front of its project's window.
TEST_F(IdeRequests, NoMessageBoxHoldsARequestBack)
{
    Installed<WidgetPrompter> boxes;
    NestedLoopWatch watch;
    const QString other = Bundle(QStringLiteral("Other.app"), QStringLiteral("com.example.other"));
    // A codesign that only notes that it ran.
    QTemporaryDir tools;
    const QString contents = tools.path() + QStringLiteral("/Kestrel.app/Contents");
    const QString calls = tools.path() + QStringLiteral("/codesign-calls");
    ASSERT_TRUE(TestEnvironment::WriteScript(contents + QStringLiteral("/Helpers/codesign"),
                                             CallLog::Append(calls, {"\"$0\""})));
    ProgramBundle::SetContentsFolderForTesting(contents);
    const auto restore = qScopeGuard([] {
        FileFaults::Install({});
        TestEnvironment::UseBuiltBundle();
    });

    struct Case
    {
        const char* Name;
        std::function<QString()> Prepare; // gives the bundle the request names
        const char* Event;
        std::optional<int> Exit; // none: any answer
        QString Box;             // what the box says
    };
    const Case cases[] = {
        {"no bundle identifier", [&] { return Bundle(QStringLiteral("NoIdentifier.app"), QString()); }, "ks01", 1,
         QStringLiteral("The app has no CFBundleID!!")},
        {"document types that are not dictionaries",
         [&] {
             PlistValue info = ProjectFixture::InfoPlist(QStringLiteral("com.example.types"));
             info.insert(QStringLiteral("CFBundleDocumentTypes"),
                         PlistValue::array({ProjectFixture::Str("damaged"),
                                            ProjectFixture::Dict({{"CFBundleTypeName", ProjectFixture::Str("Doc")}})}));
             return ProjectFixture::MakeBundle(apps->path(), QStringLiteral("Types.app"), info);
         },
         "ks01", 0, QStringLiteral("not a dictionary")},
        {"a project file that cannot be read",
         [&] {
             TestEnvironment::WriteFile(AppDataFolder() + QStringLiteral("/com.example.unread.ksdoc/Info.xml"),
                                        "\x01 not a list");
             return Bundle(QStringLiteral("Unread.app"), QStringLiteral("com.example.unread"));
         },
         "ks01", std::nullopt, QStringLiteral("could not be read")},
        {"entitlements that cannot be written",
         [&] {
             auto* window = dynamic_cast<MainWindow*>(TheApp()->IdeWindowFor(bundle));
             EXPECT_TRUE(window);
             if (!window)
                 return bundle;
             window->SigningPane()->Appcert = QStringLiteral("Developer ID Application: Test");
             window->SigningPane()->VerifySigning = false;
             const QString package = window->savedLoc + QLatin1Char('/');
             FileFaults::Install([package](FileFaults::Operation operation, const QString& path) {
                 return operation == FileFaults::Operation::WriteFile && path.startsWith(package) &&
                                QFileInfo(path).fileName().startsWith(QLatin1String("Entitlements"))
                            ? EACCES
                            : 0;
             });
             return bundle;
         },
         "ks02", 2, QStringLiteral("Could not create Entitlements.plist")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = c.Prepare();
        std::unique_ptr<QProcess> first = Send(QString::fromLatin1(c.Event), path);
        const int status = ExitStatus(*first);
        ASSERT_TRUE(RunUntil([&] { return BoxContaining(c.Box) != nullptr; }));
        EXPECT_NE(status, -1) << "not answered";
        if (c.Exit) {
            EXPECT_EQ(status, *c.Exit);
        }
        const QPointer<QMessageBox> box = BoxContaining(c.Box);

        EXPECT_EQ(Run(QStringLiteral("ks01"), other), 0);
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->isVisible()) << "still open";
        EXPECT_EQ(box->parentWidget(), TheApp()->FindWindowForDoc(path)) << "in front of its window";
        EXPECT_EQ(BoxContaining(IdeRequestHandler::SaveFirstMessage()), nullptr);
        box->close();
        FileFaults::Install({});
    }
    EXPECT_EQ(watch.Seen, QStringList());

    // The signing ran no tool with files that are not the project's, and said why it failed.
    EXPECT_FALSE(QFileInfo::exists(calls));
    MainWindow* signing = TheApp()->FindWindowForDoc(bundle);
    ASSERT_TRUE(signing);
    const auto rows = signing->ActivityPane()->Taskloom_ActivityList1()->ProcessItems();
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_TRUE(rows.constLast()->Label().startsWith(QStringLiteral("Could not create Entitlements.plist: ")))
        << qPrintable(rows.constLast()->Label());
    EXPECT_EQ(rows.constLast()->ProgressLabel(), QStringLiteral("Failed"));
}

// Escape on the question about a missing identifier goes on with the project named after the
// application, as "Continue Anyway" does; the next request for it is then carried out.
TEST_F(IdeRequests, EscapeOnTheIdentifierQuestionGoesOnWithTheProject)
{
    Installed<WidgetPrompter> boxes;
    const QString noIdentifier = Bundle(QStringLiteral("No Identifier.app"), QString());
    EXPECT_EQ(Run(QStringLiteral("ks01"), noIdentifier), 1);
    ASSERT_TRUE(RunUntil([] { return BoxContaining(QStringLiteral("The app has no CFBundleID!!")) != nullptr; }));
    QMessageBox* question = BoxContaining(QStringLiteral("The app has no CFBundleID!!"));
    EXPECT_EQ(question->windowModality(), Qt::WindowModal);
    EXPECT_FALSE(QFileInfo::exists(AppDataFolder() + QStringLiteral("/No-Identifier.ksdoc")));
    QTest::keyClick(question, Qt::Key_Escape);
    ASSERT_TRUE(RunUntil([&] { return TheApp()->FindWindowForDoc(noIdentifier)->IsComplete(); }));
    EXPECT_TRUE(QFileInfo(AppDataFolder() + QStringLiteral("/No-Identifier.ksdoc/Info.xml")).isFile());
    EXPECT_EQ(Run(QStringLiteral("ks01"), noIdentifier), 0);
}

// A request for a project whose application cannot be found is refused at once: the sheet that
// asks the user to locate it is for the job buttons, and would hold the request and those behind it.
TEST_F(IdeRequests, AProjectWhoseApplicationIsGoneIsRefusedWithoutTheLocateSheet)
{
    const QString package = ProjectWithItsApplicationGone();
    ASSERT_FALSE(package.isEmpty());
    int asked = 0;
    FindAppBundleDialog::SetAnswererForTesting([&asked](QWidget*) {
        ++asked;
        return QString();
    });
    const auto restore = qScopeGuard([] { FindAppBundleDialog::SetAnswererForTesting({}); });

    EXPECT_EQ(Run(QStringLiteral("ks01"), package), 1);
    EXPECT_EQ(asked, 0);
    ASSERT_TRUE(prompter->WaitForMessages(1));
    EXPECT_EQ(prompter->Messages(), QStringList{QStringLiteral("Could not locate App Bundle.\n") + bundle});
}

// Whatever job the sender asked of a project whose application is gone, it learns what the window
// says: which application cannot be found.
TEST_F(IdeRequests, ASenderIsToldWhichApplicationCannotBeFound)
{
    const QString package = ProjectWithItsApplicationGone();
    ASSERT_FALSE(package.isEmpty());
    for (const char* id : {"ks01", "ks02", "ks03", "ks04"}) {
        SCOPED_TRACE(id);
        std::unique_ptr<QProcess> sender = Send(QString::fromLatin1(id), package);
        EXPECT_EQ(ExitStatus(*sender), 1);
        const QString said = QString::fromLocal8Bit(sender->readAllStandardError());
        EXPECT_TRUE(said.contains(QStringLiteral("Could not locate App Bundle.\n") + bundle)) << qPrintable(said);
    }
}

// The user cancels a signing the IDE asked for with its row's cancel button: the job was stopped,
// not failed, and its sender is told so, as when its window closes.
TEST_F(IdeRequests, AJobCancelledOnItsRowIsAnsweredAsStopped)
{
    // A codesign that notes its call and then signs for longer than the test waits.
    QTemporaryDir tools;
    const QString contents = tools.path() + QStringLiteral("/Kestrel.app/Contents");
    const QString calls = tools.path() + QStringLiteral("/codesign-calls");
    ASSERT_TRUE(TestEnvironment::WriteScript(contents + QStringLiteral("/Helpers/codesign"),
                                             CallLog::Append(calls, {"\"$0\""}) + "exec sleep " +
                                                 QByteArray::number(SleepPastCeilingSeconds) + "\n"));
    ProgramBundle::SetContentsFolderForTesting(contents);
    const auto restore = qScopeGuard([] { TestEnvironment::UseBuiltBundle(); });
    auto* window = dynamic_cast<MainWindow*>(TheApp()->IdeWindowFor(bundle));
    ASSERT_TRUE(window);
    window->SigningPane()->Appcert = QStringLiteral("Developer ID Application: Test");
    window->SigningPane()->VerifySigning = false;

    std::unique_ptr<QProcess> sender = Send(QStringLiteral("ks02"), bundle);
    ASSERT_TRUE(RunUntil([&] { return QFileInfo::exists(calls) || sender->state() == QProcess::NotRunning; }));
    ASSERT_TRUE(QFileInfo::exists(calls)) << sender->readAllStandardError().toStdString();
    Taskloom_ActivityList* list = window->ActivityPane()->Taskloom_ActivityList1();
    Taskloom_ActivityListView* view = window->ActivityPane()->ActivityListView();
    ASSERT_FALSE(list->ProcessItems().isEmpty());
    const std::shared_ptr<Taskloom_ActivityListItem> row = list->ProcessItems().constLast();
    ASSERT_TRUE(RunUntil(
        [&] { return view->ProgressBarOf(row.get()) && !list->IsRefreshArmed() && !view->IsHoldingChanges(); }));
    QTest::mouseClick(view->ViewContainer(), Qt::LeftButton, {}, QPoint(row->Width() - 10, row->Top() + 30));

    EXPECT_EQ(ExitStatus(*sender), 2);
    const QString said = QString::fromLocal8Bit(sender->readAllStandardError());
    EXPECT_TRUE(said.contains(QStringLiteral("stopped"))) << qPrintable(said);
    EXPECT_EQ(row->ProgressLabel(), QStringLiteral("Cancelled"));
}
