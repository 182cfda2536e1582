#include "activity/widgets/LogMonWindow.h"

#include "activity/SyslogQuery.h"
#include "activity/SyslogWatch.h"
#include "app/widgets/App.h"
#include "common/HangCeiling.h"
#include "common/ScriptedPrompter.h"
#include "common/TestEnvironment.h"
#include "document/widgets/MainWindow.h"
#include "navigation/widgets/MainView.h"
#include "platform/FileChooser.h"
#include "platform/JobTestSupport.h"
#include "windows/StandInStarter.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include <signal.h>

namespace {

// Prints each argument it was given in brackets, then stays, as the real watch does.
const QByteArray EchoArguments = "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\nexec sleep 600\n";

class FolderAnswers final : public FileChooser
{
public:
    QString ChooseItemToOpen(const FileType&) override { return {}; }
    QString ChooseFolderAt(const QString&, const QString& start, const QString& caption) override
    {
        Starts << start;
        Captions << caption;
        return Answers.isEmpty() ? QString() : Answers.takeFirst();
    }
    QStringList Answers;
    QStringList Starts;
    QStringList Captions;
};

// The window's SysLog Monitor pane.
LogMonWindow* Pane(MainWindow* window)
{
    return window->findChild<LogMonWindow*>();
}

bool Alive(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

// Whether a process of the group runs, one only waiting to be reaped aside (an orphan's parent may
// never reap it here).
bool GroupRunning(qint64 group)
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        entry.toLongLong(&number);
        if (!number)
            continue;
        // "pid (name) state ppid pgrp ...": the name may hold spaces and brackets of its own.
        const QByteArray stat = TestEnvironment::ReadFile(QStringLiteral("/proc/%1/stat").arg(entry));
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 2 && fields.at(2).toLongLong() == group &&
            TestEnvironment::ProcessRunning(entry.toLongLong()))
            return true;
    }
    return false;
}

class LogMonWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mDir.isValid());
        App* app = TheApp();
        if (!app->IsOpened()) {
            App::SyslogPath = QStringLiteral("/nonexistent/asl/");
            app->Event_Open();
        }
        mLogFolder = mDir.path() + QStringLiteral("/asl");
        ASSERT_TRUE(QDir().mkpath(mLogFolder));
        App::SyslogPath = mLogFolder;
        app->Syslog = mLogFolder;
        mTools = std::make_unique<StandInStarter>(mDir.path());
        mTools->Script(SyslogQuery::Program(), EchoArguments);
    }
    void TearDown() override
    {
        for (const QPointer<MainWindow>& window : std::as_const(mWindows))
            if (window && !window->IsClosed()) {
                window->close();
            }
        for (const QPointer<MainWindow>& window : std::as_const(mWindows))
            EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, HangCeilingMs));
        App::SyslogPath = QStringLiteral("/nonexistent/asl/");
        TheApp()->Syslog.clear();
    }

    // A project window on a new application bundle of that name.
    MainWindow* OpenBundle(const QString& name, const QString& identifier)
    {
        const QString bundle = mDir.path() + QLatin1Char('/') + name;
        const QByteArray plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                                 "\t<key>CFBundleIdentifier</key>\n\t<string>" +
                                 identifier.toUtf8() + "</string>\n</dict>\n</plist>\n";
        EXPECT_TRUE(TestEnvironment::WriteFile(bundle + QStringLiteral("/Contents/Info.plist"), plist));
        auto* window = new MainWindow(bundle, false);
        mWindows << window;
        return window;
    }
    int SyslogStarts() const
    {
        int starts = 0;
        for (const ToolRequest& request : mTools->Requests())
            starts += request.Program == SyslogQuery::Program();
        return starts;
    }
    // The window's identity list asks its tool meanwhile, from a tool thread.
    QStringList LastSyslogArguments() const
    {
        QStringList arguments;
        for (const ToolRequest& request : mTools->Requests())
            if (request.Program == SyslogQuery::Program())
                arguments = request.Arguments;
        return arguments;
    }
    static bool ViewContains(LogMonWindow* pane, const QString& text)
    {
        return QTest::qWaitFor([&] { return pane->TextArea1()->toPlainText().contains(text); }, HangCeilingMs);
    }

    QTemporaryDir mDir;
    QString mLogFolder;
    std::unique_ptr<StandInStarter> mTools;
    QList<QPointer<MainWindow>> mWindows;
    ScriptedPrompter mPrompter;
};

} // namespace

TEST_F(LogMonWindowTest, WatchesWithTheExactArgumentsOneProcessAtATime)
{
    const QString name = QStringLiteral("It's a \"$(odd)\" App");
    MainWindow* window = OpenBundle(name + QStringLiteral(".app"), QStringLiteral("org.example.logmon"));
    LogMonWindow* pane = Pane(window);
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->Label1()->isHidden());
    EXPECT_TRUE(pane->PushButton1()->isHidden());
    // The name reaches the tool unchanged, as one argument.
    ASSERT_TRUE(ViewContains(pane, QStringLiteral("[") + name + QStringLiteral("]\n[-o]")));
    ASSERT_GE(SyslogStarts(), 1);
    EXPECT_EQ(LastSyslogArguments(), SyslogQuery::Arguments(name));
    const qint64 first = pane->myShell()->ProcessId();
    EXPECT_TRUE(Alive(first));

    // A restart empties the view and leaves exactly one watch: the old one is killed on its tool
    // thread, and what it may still have written is not shown.
    const int starts = SyslogStarts();
    pane->StartLog();
    EXPECT_TRUE(pane->TextArea1()->toPlainText().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Alive(first); }, HangCeilingMs));
    ASSERT_TRUE(ViewContains(pane, QStringLiteral("[-w]")));
    EXPECT_EQ(SyslogStarts(), starts + 1);
    const qint64 second = pane->myShell()->ProcessId();
    EXPECT_NE(second, first);
    EXPECT_TRUE(Alive(second));
    EXPECT_EQ(pane->TextArea1()->toPlainText().count(QStringLiteral("[-w]")), 1);

    // Closing the window ends the watch.
    window->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Alive(second); }, HangCeilingMs));
}

// The watch's tool is started and ended on a tool thread: a start whose spawn is slow, and the stop
// of a tool that starts a process of its own and pays no heed to a polite end, never hold the GUI
// thread, and the tool still ends with everything it started.
TEST_F(LogMonWindowTest, StartingAndStoppingTheWatchNeverHoldTheGuiThread)
{
    const QString script = mDir.path() + QStringLiteral("/held-syslog");
    ASSERT_TRUE(TestEnvironment::WriteScript(
        script,
        QStringLiteral("trap '' TERM\nsleep %1 &\necho started\nwait\n").arg(SleepPastCeilingSeconds).toUtf8()));
    // Every start of the watch's tool is held off the GUI thread until released (one on the GUI
    // thread is only noted: holding it would hold the test too).
    JobTestSupport::HeldSpawns starts(
        [](const ToolRequest& request) { return request.Program == SyslogQuery::Program(); }, script);
    MainWindow* window = OpenBundle(QStringLiteral("Sample.app"), QStringLiteral("org.example.sample"));
    LogMonWindow* pane = Pane(window);
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return starts.Held() > 0 || starts.OnGuiThread(); }, HangCeilingMs));
    EXPECT_FALSE(starts.OnGuiThread()) << "the watch's tool was started on the GUI thread";
    EXPECT_TRUE(pane->myShell()->IsRunning());

    // Stopped while its spawn is held: the close returns before the tool has even started.
    window->close();
    EXPECT_TRUE(starts.Pids().isEmpty());
    EXPECT_FALSE(pane->myShell()->IsRunning());
    starts.Release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !starts.Pids().isEmpty(); }, HangCeilingMs));
    for (const qint64 tool : starts.Pids())
        EXPECT_TRUE(QTest::qWaitFor([&] { return !GroupRunning(tool); }, HangCeilingMs))
            << "the stopped watch's tool or its own process went on";

    // A watch that runs, stopped by the next start, ends with what it started all the same.
    window = OpenBundle(QStringLiteral("Other.app"), QStringLiteral("org.example.other"));
    pane = Pane(window);
    ASSERT_TRUE(ViewContains(pane, QStringLiteral("started")));
    const qint64 running = pane->myShell()->ProcessId();
    ASSERT_TRUE(GroupRunning(running));
    pane->StartLog();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !GroupRunning(running); }, HangCeilingMs))
        << "the replaced watch's tool or its own process went on";
    ASSERT_TRUE(ViewContains(pane, QStringLiteral("started")));
    const qint64 next = pane->myShell()->ProcessId();
    window->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !GroupRunning(next); }, HangCeilingMs));
}

TEST_F(LogMonWindowTest, DecodesAcrossPiecesAndSurvivesBadBytes)
{
    // "é" split over two writes, bytes that are no UTF-8, a CR LF split over two writes.
    mTools->Script(SyslogQuery::Program(), "printf 'caf\\303'; sleep 0.2; printf '\\251 \\377\\376 end\\r'; sleep 0.2; "
                                           "printf '\\nnext'\nexec sleep 600\n");
    MainWindow* window = OpenBundle(QStringLiteral("Sample.app"), QStringLiteral("org.example.sample"));
    LogMonWindow* pane = Pane(window);
    ASSERT_TRUE(ViewContains(pane, QStringLiteral("next")));
    EXPECT_EQ(pane->TextArea1()->toPlainText(), QString::fromUtf8("caf\xC3\xA9 \xEF\xBF\xBD\xEF\xBF\xBD end\nnext"));
}

TEST_F(LogMonWindowTest, AFloodKeepsTheNewestLinesAndSaysSo)
{
    mTools->Script(SyslogQuery::Program(), "seq -f 'line %g' 1 30000\nexec sleep 600\n");
    MainWindow* window = OpenBundle(QStringLiteral("Sample.app"), QStringLiteral("org.example.sample"));
    LogMonWindow* pane = Pane(window);
    ASSERT_TRUE(ViewContains(pane, QStringLiteral("line 30000\n")));
    QPlainTextEdit* view = pane->TextArea1();
    // As many lines as the notice says, and the empty line after the last break.
    EXPECT_EQ(view->document()->blockCount(), LogTail::DefaultMaxLines + 1);
    EXPECT_TRUE(view->toPlainText().startsWith(QStringLiteral("line 20001\n")));
    EXPECT_TRUE(pane->TrimNotice()->text().contains(QLocale().toString(LogTail::DefaultMaxLines)));
    EXPECT_FALSE(pane->TrimNotice()->isHidden());
    // A new watch starts with an empty view and no notice.
    pane->StartLog();
    EXPECT_TRUE(view->toPlainText().isEmpty());
    EXPECT_TRUE(pane->TrimNotice()->isHidden());
}

TEST_F(LogMonWindowTest, NoNameNoToolOrNoGrantStartsNoWatch)
{
    // A package whose name gives no application name: the view says why.
    auto* packageOnly = new MainWindow;
    mWindows << packageOnly;
    packageOnly->savedLoc = mDir.path() + QStringLiteral("/com.example..ksdoc");
    Pane(packageOnly)->StartLog();
    EXPECT_EQ(SyslogStarts(), 0);
    EXPECT_EQ(Pane(packageOnly)->TextArea1()->toPlainText(), LogMonWindow::NoNameText());

    // Named after the bundle identifier: the last part.
    packageOnly->savedLoc = mDir.path() + QStringLiteral("/com.example.Sample.ksdoc");
    Pane(packageOnly)->StartLog();
    ASSERT_TRUE(QTest::qWaitFor([&] { return SyslogStarts() > 0; }, HangCeilingMs));
    ASSERT_EQ(SyslogStarts(), 1);
    EXPECT_EQ(LastSyslogArguments(), SyslogQuery::Arguments(QStringLiteral("Sample")));

    mTools->Missing(SyslogQuery::Program());
    Pane(packageOnly)->StartLog();
    EXPECT_TRUE(ViewContains(Pane(packageOnly), QStringLiteral("syslog: not found")));

    TheApp()->Syslog.clear();
    Pane(packageOnly)->StartLog();
    EXPECT_EQ(SyslogStarts(), 2);
    EXPECT_FALSE(Pane(packageOnly)->myShell()->IsRunning());
    EXPECT_TRUE(Pane(packageOnly)->TextArea1()->toPlainText().isEmpty());
}

TEST_F(LogMonWindowTest, LocateNowGrantsOnlyTheLogFolder)
{
    TheApp()->Syslog.clear();
    auto chooser = std::make_unique<FolderAnswers>();
    FolderAnswers* answers = chooser.get();
    std::unique_ptr<FileChooser> previous = FileChooser::Install(std::move(chooser));

    MainWindow* window = OpenBundle(QStringLiteral("Sample.app"), QStringLiteral("org.example.sample"));
    LogMonWindow* pane = Pane(window);
    EXPECT_FALSE(pane->Label1()->isHidden());
    EXPECT_FALSE(pane->PushButton1()->isHidden());
    EXPECT_EQ(SyslogStarts(), 0);

    // Cancelled, then another folder: nothing starts and the notice stays.
    const QString link = mDir.path() + QStringLiteral("/link-to-asl");
    ASSERT_TRUE(QFile::link(mLogFolder, link));
    answers->Answers = {QString(), mDir.path()};
    pane->PushButton1_Action();
    pane->PushButton1_Action();
    EXPECT_TRUE(TheApp()->Syslog.isEmpty());
    EXPECT_FALSE(pane->PushButton1()->isHidden());
    EXPECT_EQ(SyslogStarts(), 0);
    EXPECT_EQ(answers->Starts.value(0), App::SyslogPath);
    EXPECT_EQ(answers->Captions.value(0), QStringLiteral("Select"));

    // The log folder, by another path to it: granted, notice gone, watch started.
    answers->Answers = {link};
    pane->PushButton1_Action();
    EXPECT_FALSE(TheApp()->Syslog.isEmpty());
    EXPECT_TRUE(pane->Label1()->isHidden());
    EXPECT_TRUE(pane->PushButton1()->isHidden());
    EXPECT_TRUE(pane->myShell()->IsRunning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return SyslogStarts() > 0; }, HangCeilingMs));
    EXPECT_EQ(SyslogStarts(), 1);

    FileChooser::Install(std::move(previous));
}

TEST_F(LogMonWindowTest, TheButtonStaysCentred)
{
    TheApp()->Syslog.clear();
    LogMonWindow pane;
    pane.show();
    for (const int width : {600, 601, 900, 200}) {
        pane.resize(width, 468);
        EXPECT_EQ(pane.PushButton1()->x(), qRound(width / 2.0 - 57.5)) << width;
        EXPECT_EQ(pane.PushButton1()->y(), 260);
    }
    EXPECT_EQ(pane.Label1()->text().count(QLatin1Char('\n')), 7);
}

// Draws a project window showing the SysLog Monitor while a stand-in streams lines, and the pane
// with its notice, for a person to look at. Runs only when KESTREL_SCREENSHOT_DIR names a folder.
TEST_F(LogMonWindowTest, Screenshot)
{
    const QString folder = qEnvironmentVariable("KESTREL_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "KESTREL_SCREENSHOT_DIR is not set";
    mTools->Script(
        SyslogQuery::Program(),
        "i=1; while [ $i -le 40 ]; do echo \"Dec 17 03:00:0$((i % 10)) host Sample[4242] <Notice>: message $i "
        "from Sample\"; i=$((i+1)); done\nexec sleep 600\n");
    MainWindow* window = OpenBundle(QStringLiteral("Sample.app"), QStringLiteral("org.example.sample"));
    window->resize(900, 560);
    window->show();
    window->MainView1()->ShowPane(Pane(window));
    ASSERT_TRUE(ViewContains(Pane(window), QStringLiteral("message 40 ")));
    while (window->MainView1()->AdvanceTransitions()) {
    }
    EXPECT_TRUE(window->grab().save(folder + QStringLiteral("/syslog-monitor.png")));

    TheApp()->Syslog.clear();
    LogMonWindow notice;
    notice.resize(600, 468);
    notice.show();
    EXPECT_TRUE(notice.grab().save(folder + QStringLiteral("/syslog-notice.png")));
}
