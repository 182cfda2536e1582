/*
 * Runs small shell scripts as tools inside jobs and checks what comes back: how the tool ended,
 * its output, and that no process outlives a stop, a cancel or a time limit. A test writes its
 * script into the temporary folder, wraps it in a request and has a job's coroutine run it, either
 * awaiting one tool or starting several and collecting their ends. The starter hook is shared by
 * the whole program, so it is cleared after each test. Scripts meant to hang sleep past the
 * ceiling used for waiting, so a tool that ends in time must have been killed.
 */
#include "common/HangCeiling.h"
#include "common/TestEnvironment.h"
#include "platform/ChildProcess.h"
#include "platform/Job.h"
#include "platform/JobDelay.h"
#include "platform/JobTestSupport.h"
#include "platform/ProcessStarter.h"
#include "platform/ToolRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

using namespace JobTestSupport;
using PlainJob = TestJob<Job>;

namespace {
// Stand-in tools are scripts written into a fresh folder for each test.
class ToolRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        JobDelay::SetScale(0);
        // A fatal failure here makes the framework skip the test body, so no script is written
        // into a folder that does not exist.
        ASSERT_TRUE(mFolder.isValid());
    }
    // Clears the installed starter, so that no later test spawns through a lambda that refers to
    // the locals of a finished one.
    void TearDown() override { ProcessStarter::Install({}); }

    // Gives the full path to put into a request. Using a name again within one test replaces the
    // earlier script, so the tool that used it must have ended. The check is not a fatal one
    // because those need a function returning void.
    QString Script(const QString& name, const QByteArray& body)
    {
        const QString path = mFolder.filePath(name);
        EXPECT_TRUE(TestEnvironment::WriteScript(path, body));
        return path;
    }
    QString Folder() const { return mFolder.path(); }

    // Runs one tool in a job and hands back its result.
    ToolResult RunInJob(const ToolRequest& request)
    {
        // Declared before the job, so it outlives the coroutine that writes to it through a
        // reference. If the job does not end in time, the caller gets this default value along
        // with a recorded failure.
        ToolResult result;
        PlainJob job([&](PlainJob& self) -> QCoro::Task<bool> {
            result = co_await self.RunTool(request);
            co_return result.Succeeded();
        });
        job.Start();
        EXPECT_TRUE(WaitUntilEnded(job));
        return result;
    }

    // The other fields keep their defaults; a test that needs a time limit, an output limit, an
    // environment or a working folder sets it on the returned request.
    static ToolRequest Request(const QString& program, const QStringList& arguments = {})
    {
        ToolRequest request;
        request.Program = program;
        request.Arguments = arguments;
        return request;
    }

private:
    QTemporaryDir mFolder;
};

} // namespace

TEST_F(ToolRunTest, ExitStatusAndCombinedOutputAreKept)
{
    // The third script writes to standard output, then standard error, then standard output again.
    // Its expected text shows that both streams land in one string in the order written.
    const struct
    {
        const char* body;
        int status;
        const char* output;
    } cases[] = {
        {"echo hello\nexit 0\n", 0, "hello\n"},
        {"echo partial\nexit 3\n", 3, "partial\n"},
        {"echo out\necho err >&2\necho out2\nexit 1\n", 1, "out\nerr\nout2\n"},
    };
    for (const auto& c : cases) {
        const QString tool = Script(QStringLiteral("tool"), c.body);
        const ToolResult result = RunInJob(Request(tool));
        EXPECT_EQ(result.Outcome, ToolOutcome::Exited) << c.body;
        EXPECT_EQ(result.ExitStatus, c.status) << c.body;
        // A non-zero status is still an ordinary exit: status 3 gives the outcome Exited, with
        // Succeeded false and ExitedNonZero true.
        EXPECT_EQ(result.Succeeded(), c.status == 0) << c.body;
        EXPECT_EQ(result.ExitedNonZero(), c.status != 0) << c.body;
        EXPECT_EQ(result.Output, QString::fromUtf8(c.output)) << c.body;
    }
}

TEST_F(ToolRunTest, ArgumentsReachTheToolLiterallyWithoutAShell)
{
    // The quoted "$@" keeps each argument whole, and the brackets make the borders visible, so an
    // empty argument shows as "[]" and a split one would show as two lines.
    const QString tool = Script(QStringLiteral("args"), "for a in \"$@\"; do echo \"[$a]\"; done\n");
    const QString marker = QDir(Folder()).filePath(QStringLiteral("injected"));
    const ToolResult result = RunInJob(Request(
        tool, {QStringLiteral("a b"), QStringLiteral("$HOME"), QStringLiteral("x; touch ") + marker, QString()}));
    EXPECT_EQ(result.Output, QStringLiteral("[a b]\n[$HOME]\n[x; touch %1]\n[]\n").arg(marker));
    // Had a shell read the third argument, the part after the semicolon would have created this
    // file.
    EXPECT_FALSE(QFile::exists(marker));
}

TEST_F(ToolRunTest, EnvironmentAndWorkingFolderArePassed)
{
    // The script prints HOME beside the new variable to show that the request's entries are added
    // to the inherited environment and do not replace it.
    const QString tool = Script(QStringLiteral("env"), "echo \"$KESTREL_TOOL_VAR|$HOME\"\npwd\n");
    const QString work = QDir(Folder()).filePath(QStringLiteral("work"));
    ASSERT_TRUE(QDir().mkpath(work));
    ToolRequest request = Request(tool);
    request.Environment.insert(QStringLiteral("KESTREL_TOOL_VAR"), QStringLiteral("allocate"));
    request.WorkingDirectory = work;
    const ToolResult result = RunInJob(request);
    // The folder is compared in its canonical form, with links resolved, since the temporary
    // folder may itself be reached through a link.
    EXPECT_EQ(result.Output,
              QStringLiteral("allocate|%1\n%2\n").arg(qEnvironmentVariable("HOME"), QDir(work).canonicalPath()));
}

TEST_F(ToolRunTest, ToolsThatCannotStartAreToldApart)
{
    const QString notExecutable = QDir(Folder()).filePath(QStringLiteral("plain"));
    ASSERT_TRUE(TestEnvironment::WriteFile(notExecutable, "echo never\n"));
    // A missing path and a bare name that no search finds both count as "not found". A file that
    // is there but cannot be run must fail with some other text.
    const struct
    {
        QString program;
        bool notFound;
    } cases[] = {
        {QDir(Folder()).filePath(QStringLiteral("missing")), true},
        {QStringLiteral("kestrel-no-such-tool"), true},
        {notExecutable, false},
    };
    for (const auto& c : cases) {
        const ToolResult result = RunInJob(Request(c.program));
        EXPECT_TRUE(result.DidNotStart()) << qPrintable(c.program);
        EXPECT_FALSE(result.Succeeded()) << qPrintable(c.program);
        // Compares two truth values, so it also fails when the third case wrongly reports "not
        // found".
        EXPECT_EQ(result.ErrorText == QStringLiteral("not found"), c.notFound) << qPrintable(result.ErrorText);
        EXPECT_TRUE(result.Describe().contains(QStringLiteral("could not be started")))
            << qPrintable(result.Describe());
    }
}

TEST_F(ToolRunTest, ToolThatHangsIsKilledAtItsTimeLimit)
{
    const QString tool =
        Script(QStringLiteral("hang"),
               QStringLiteral("echo started\nsleep %1\necho never\n").arg(SleepPastCeilingSeconds).toUtf8());
    ToolRequest request = Request(tool);
    // A busy machine may not let the tool say anything before a short limit: the limit grows until
    // it has. Each run must end at its limit, long before the tool would.
    ToolResult result;
    // The limits are 300, 1200, 4800 ms and so on, as long as they stay below a quarter of the
    // ceiling. The last run's result is the one checked below, so if the tool stayed silent at
    // each limit, the output check fails.
    for (request.TimeoutMs = 300; request.TimeoutMs < HangCeilingMs / 4; request.TimeoutMs *= 4) {
        result = RunInJob(request);
        ASSERT_TRUE(result.TimedOut()) << request.TimeoutMs;
        if (!result.Output.isEmpty())
            break;
    }
    // A tool killed at its limit has no exit status of its own and must not pass for one that
    // failed by itself.
    EXPECT_FALSE(result.ExitedNonZero());
    EXPECT_EQ(result.Output, QStringLiteral("started\n"));
}

TEST_F(ToolRunTest, StoppingTheJobKillsTheToolAndWhatItStarted)
{
    const QString pidFile = QDir(Folder()).filePath(QStringLiteral("child.pid"));
    // The script puts a sleep in the background, writes that child's process id ($!) to the file
    // and waits. The job knows the shell, not the sleep, so killing just the direct child would
    // leave the sleep running.
    const QString tool =
        Script(QStringLiteral("parent"),
               QStringLiteral("sleep %1 &\necho $! > '%2'\nwait\n").arg(SleepPastCeilingSeconds).arg(pidFile).toUtf8());
    ToolResult result;
    bool continued = false;
    PlainJob job([&](PlainJob& self) -> QCoro::Task<bool> {
        result = co_await self.RunTool(Request(tool));
        // The stop shows up in two steps: RunTool still hands over a cancelled result, and the
        // coroutine then gets no further than this next suspension. That is why the result is
        // filled in below while the flag stays false.
        co_await self.Yield();
        continued = true;
        co_return true;
    });
    job.Start();
    // Waits for content, not for the file: the shell creates it before echo writes to it, and an
    // empty text would be read as process id 0.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !TestEnvironment::ReadFile(pidFile).trimmed().isEmpty(); }, HangCeilingMs));
    const qint64 child = TestEnvironment::ReadFile(pidFile).trimmed().toLongLong();
    // Without this, the final check that the child is gone would also pass for a child that had
    // never run.
    ASSERT_TRUE(TestEnvironment::ProcessRunning(child));

    // Stop is awaited to its end, so the result and the flag can be read afterwards without the
    // coroutine changing them.
    const std::optional<JobOutcome> outcome = Await(job.Stop());
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(*outcome, JobOutcome::Stopped);
    EXPECT_TRUE(result.Cancelled());
    EXPECT_FALSE(continued);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !TestEnvironment::ProcessRunning(child); }, HangCeilingMs))
        << "the tool's own child survived";
}

TEST_F(ToolRunTest, StartedToolsAndWorkRunAtOnceAndEachEndIsHeard)
{
    // The first goes on only once the second has run: one at a time, it would wait past the ceiling.
    const QString marker = QDir(Folder()).filePath(QStringLiteral("second.ran"));
    // Each round sleeps at least 10 ms and the number of rounds is the ceiling divided by 10, so
    // giving up takes at least the whole ceiling. It then exits with 1, which the check for
    // success would catch.
    const QString first = Script(QStringLiteral("first"), QStringLiteral("i=0; while [ ! -e '%1' ]; do\n"
                                                                         "  i=$((i+1)); [ $i -gt %2 ] && exit 1; "
                                                                         "sleep 0.01; done\necho first\n")
                                                              .arg(marker)
                                                              .arg(HangCeilingMs / 10)
                                                              .toUtf8());
    const QString second =
        Script(QStringLiteral("second"), QStringLiteral("touch '%1'\necho second\nexit 3\n").arg(marker).toUtf8());
    // Keyed by the script's file name, because the order in which the tools end is not fixed.
    std::map<QString, ToolResult> results;
    int worked = 0;
    PlainJob job([&](PlainJob& self) -> QCoro::Task<bool> {
        std::vector<ToolRunner*> running{self.StartTool(Request(first)), self.StartTool(Request(second))};
        QFuture<int> work = self.StartOffThread([] { return 42; });
        // Goes on until both the tools and the off-thread work are done; either may be last.
        while (!running.empty() || !work.isFinished()) {
            // The wait does not say here what has ended, so each wake-up looks at every runner
            // still in the list. More than one may have finished by then.
            co_await self.WaitForStarted();
            for (auto it = running.begin(); it != running.end();) {
                if (!(*it)->IsFinished()) {
                    ++it;
                    continue;
                }
                // The result is copied out before the runner is released, and the pointer is not
                // used after that.
                results[QFileInfo((*it)->Result().Program).fileName()] = (*it)->Result();
                self.ReleaseTool(*it);
                // erase returns the next element, so the iterator moves forward by hand just in
                // the branch that keeps its runner.
                it = running.erase(it);
            }
        }
        // The loop ended with the future finished, so result() does not block the job's thread.
        worked = work.result();
        co_return true;
    });
    job.Start();
    ASSERT_TRUE(WaitUntilEnded(job));
    EXPECT_EQ(job.Outcome(), JobOutcome::Succeeded);
    EXPECT_TRUE(results[QStringLiteral("first")].Succeeded());
    EXPECT_EQ(results[QStringLiteral("first")].Output, QStringLiteral("first\n"));
    EXPECT_EQ(results[QStringLiteral("second")].ExitStatus, 3);
    EXPECT_EQ(worked, 42);
}

TEST_F(ToolRunTest, CancelAndStopKillEveryStartedTool)
{
    // The same two hanging tools are ended first by a cancel and then by a stop. The processes die
    // in both cases; the difference is whether the coroutine carries on.
    for (const bool stop : {false, true}) {
        QList<qint64> pids;
        std::vector<ToolResult> results;
        bool continued = false;
        PlainJob job([&](PlainJob& self) -> QCoro::Task<bool> {
            std::vector<ToolRunner*> started;
            for (int i = 0; i < 2; ++i) {
                const QString pidFile = QDir(Folder()).filePath(QStringLiteral("hang%1.pid").arg(i));
                // The shell writes its own id and then becomes the sleep through exec, which keeps
                // the id. The file therefore names the very process that has to be killed.
                const QString tool =
                    Script(QStringLiteral("hang%1").arg(i), QStringLiteral("echo $$ > '%1'\nexec sleep %2\n")
                                                                .arg(pidFile)
                                                                .arg(SleepPastCeilingSeconds)
                                                                .toUtf8());
                started.push_back(self.StartTool(Request(tool)));
            }
            while (std::any_of(started.begin(), started.end(), [](ToolRunner* r) { return !r->IsFinished(); }))
                co_await self.WaitForStarted();
            for (ToolRunner* runner : started) {
                // Copied before the release, as the vector outlives the runners. A stopped job
                // does not get here, so the results are checked in the cancel case alone.
                results.push_back(runner->Result());
                self.ReleaseTool(runner);
            }
            continued = true;
            co_return true;
        });
        job.Start();
        for (int i = 0; i < 2; ++i) {
            const QString pidFile = QDir(Folder()).filePath(QStringLiteral("hang%1.pid").arg(i));
            ASSERT_TRUE(QTest::qWaitFor([&] { return !TestEnvironment::ReadFile(pidFile).trimmed().isEmpty(); },
                                        HangCeilingMs));
            // Both ids are collected before anything is ended, which proves that both tools were
            // running at the time of the cancel or stop.
            pids << TestEnvironment::ReadFile(pidFile).trimmed().toLongLong();
            // The second pass uses the same file names. A file left from the first pass would be
            // taken for a new tool's id, that of a process already dead.
            QFile::remove(pidFile);
        }
        if (stop) {
            const std::optional<JobOutcome> outcome = Await(job.Stop());
            ASSERT_TRUE(outcome.has_value());
            EXPECT_EQ(*outcome, JobOutcome::Stopped);
            EXPECT_FALSE(continued);
        } else {
            // A cancel of the tools only: the job hears their ends and goes on.
            job.CancelTool();
            ASSERT_TRUE(WaitUntilEnded(job));
            EXPECT_TRUE(continued);
            ASSERT_EQ(results.size(), 2u);
            for (const ToolResult& result : results)
                EXPECT_TRUE(result.Cancelled());
        }
        for (const qint64 pid : pids)
            EXPECT_TRUE(QTest::qWaitFor([&] { return !TestEnvironment::ProcessRunning(pid); }, HangCeilingMs))
                << (stop ? "stop" : "cancel");
    }
}

TEST_F(ToolRunTest, InstalledStarterSeesEveryRequestAndCanSubstituteAStandIn)
{
    const QString standIn = Script(QStringLiteral("codesign"), "echo \"signed $*\"\n");
    QList<QStringList> seen;
    ProcessStarter::Install([&](ChildProcess& process, const ToolRequest& request) {
        // Noted before the request is changed, so the list holds what the job asked for and not
        // what was run in its place.
        seen << (QStringList{request.Program} + request.Arguments);
        ToolRequest redirected = request;
        redirected.Program = standIn;
        ProcessStarter::StartDirectly(process, redirected);
    });
    const ToolResult result =
        RunInJob(Request(QStringLiteral("/usr/bin/codesign"), {QStringLiteral("-s"), QStringLiteral("Dev ID")}));
    EXPECT_TRUE(result.Succeeded());
    EXPECT_EQ(result.Output, QStringLiteral("signed -s Dev ID\n"));
    // Exactly one entry: one run passes through the starter once.
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen.first(),
              (QStringList{QStringLiteral("/usr/bin/codesign"), QStringLiteral("-s"), QStringLiteral("Dev ID")}));
}

TEST_F(ToolRunTest, ToolsAreStartedOffTheGuiThread)
{
    // A spawn holds its thread until the child has started: the GUI thread must never be the one.
    std::atomic<QThread*> startedOn{nullptr};
    ProcessStarter::Install([&](ChildProcess& process, const ToolRequest& request) {
        startedOn = QThread::currentThread();
        ProcessStarter::StartDirectly(process, request);
    });
    const ToolResult result = RunInJob(Request(Script(QStringLiteral("tool"), "echo ran\n")));
    EXPECT_EQ(result.Output, QStringLiteral("ran\n"));
    // Checked first: a starter that was never called would leave null, which also differs from the
    // GUI thread and would let the next check pass.
    ASSERT_NE(startedOn.load(), nullptr);
    EXPECT_NE(startedOn.load(), QCoreApplication::instance()->thread());
}

TEST_F(ToolRunTest, ReplacingTheStarterWaitsForItsCallsStillRunning)
{
    // A test's starter uses the test's own state, which goes once the starter has been replaced.
    QSemaphore entered;
    QSemaphore leave;
    std::atomic<bool> callEnded{false};
    ProcessStarter::Install([&](ChildProcess& process, const ToolRequest& request) {
        entered.release();
        // Bounded by the ceiling, so a test that fails early cannot hold the spawning thread for
        // good.
        leave.tryAcquire(1, HangCeilingMs);
        ProcessStarter::StartDirectly(process, request);
        callEnded = true;
    });
    ToolResult result;
    PlainJob job([&](PlainJob& self) -> QCoro::Task<bool> {
        result = co_await self.RunTool(Request(Script(QStringLiteral("tool"), "echo ran\n")));
        co_return true;
    });
    job.Start();
    // Blocks the test's own thread without running its event loop. The starter can be entered all
    // the same because spawning happens on another thread.
    ASSERT_TRUE(entered.tryAcquire(1, HangCeilingMs));
    std::atomic<bool> replaced{false};
    // Replacing has to happen on a thread of its own, since it is expected to block until the test
    // releases the running call.
    std::thread replacing([&] {
        ProcessStarter::Install({});
        replaced = true;
    });
    // Gives the other thread time to reach the replacing. If it is slower than 50 ms the check
    // below proves less, but it does not fail wrongly.
    QThread::msleep(50);
    EXPECT_FALSE(replaced) << "replaced while its call still ran";
    leave.release();
    // Joined before the flag is read: once the replacing has returned, the old call must already
    // have set it.
    replacing.join();
    EXPECT_TRUE(callEnded) << "the replacing returned before the call ended";
    ASSERT_TRUE(WaitUntilEnded(job));
    EXPECT_EQ(result.Output, QStringLiteral("ran\n"));
}

TEST_F(ToolRunTest, AStopWhileSpawnsAreHeldEndsTheJobAndLeavesNoToolRunning)
{
    // Each spawn is held until the job has been told to stop; the tools would run past the ceiling.
    HeldSpawns spawns;
    const QString tool =
        Script(QStringLiteral("hang"), QStringLiteral("exec sleep %1\n").arg(SleepPastCeilingSeconds).toUtf8());
    // Has to be larger than the number of spawns that can be held at once. Otherwise all of them
    // could be under way before the stop, and the check for fewer started tools would fail.
    constexpr int kTools = 12;
    PlainJob job([&](PlainJob& self) -> QCoro::Task<bool> {
        std::vector<ToolRunner*> started;
        for (int i = 0; i < kTools; ++i)
            started.push_back(self.StartTool(Request(tool)));
        while (std::any_of(started.begin(), started.end(), [](ToolRunner* r) { return !r->IsFinished(); }))
            co_await self.WaitForStarted();
        co_return true;
    });
    job.Start();
    // Also ends when a spawn turns up on the GUI thread, so that this mistake does not cost the
    // whole waiting time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return spawns.Held() > 0 || spawns.OnGuiThread(); }, HangCeilingMs));
    // Asks for the stop without waiting for it, since the held spawns would block its end. The
    // order matters: released first, the tools could all start before the stop was known.
    job.RequestStop();
    spawns.Release();
    const std::optional<JobOutcome> outcome = Await(job.WaitForEnd());
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(*outcome, JobOutcome::Stopped);
    const QList<qint64> pids = spawns.Pids();
    EXPECT_LT(pids.size(), kTools) << "tools whose turn came after the stop were started";
    // A process id of 0 or less stands for no process to wait for. The others may take a moment to
    // disappear after the job's end, hence the wait.
    for (const qint64 pid : pids)
        EXPECT_TRUE(QTest::qWaitFor([&] { return pid <= 0 || !TestEnvironment::ProcessRunning(pid); }, HangCeilingMs))
            << pid;
}

TEST_F(ToolRunTest, OutputBeyondTheLimitIsDroppedAndSaidSo)
{
    // Writes 200 lines of 11 characters, 2200 in all, against a limit of 100. The tool must still
    // reach a successful exit, so the surplus has to be taken from it and not left to block its
    // writing.
    const QString tool =
        Script(QStringLiteral("chatty"), "i=0\nwhile [ $i -lt 200 ]; do echo 0123456789; i=$((i+1)); done\n");
    ToolRequest request = Request(tool);
    request.OutputLimit = 100;
    const ToolResult result = RunInJob(request);
    EXPECT_TRUE(result.Succeeded());
    // The text is plain ASCII, so 100 comes out the same counted in bytes or in characters.
    EXPECT_EQ(result.Output.size(), 100);
    EXPECT_TRUE(result.OutputTruncated);
}

TEST_F(ToolRunTest, AStarterThatStartsNothingDoesNotLeaveTheJobWaiting)
{
    // Returns without having started the child, so no process end will come to wake the job; the
    // run has to be closed as one that did not start.
    ProcessStarter::Install([](ChildProcess&, const ToolRequest&) {});
    const ToolResult result = RunInJob(Request(QStringLiteral("/bin/true")));
    EXPECT_TRUE(result.DidNotStart());
}

TEST_F(ToolRunTest, AToolEndedBySignalCountsAsCrashedWithTheSignal)
{
    // The shell sends the signal to itself, so it ends by a signal and has no exit status. What it
    // wrote before must be kept.
    const QString tool = Script(QStringLiteral("crash"), "echo before\nkill -SEGV $$\necho never\n");
    const ToolResult result = RunInJob(Request(tool));
    EXPECT_EQ(result.Outcome, ToolOutcome::Crashed);
    EXPECT_EQ(result.Output, QStringLiteral("before\n"));
    // The expected text is asked from the system too, as its wording may depend on the locale.
    EXPECT_EQ(result.ErrorText, QString::fromLocal8Bit(::strsignal(SIGSEGV)));
    EXPECT_TRUE(result.Describe().contains(QStringLiteral("crashed"))) << qPrintable(result.Describe());
}

TEST_F(ToolRunTest, AToolEndsWhenItExitsThoughWhatItLeftBehindHoldsItsOutput)
{
    // The background sleep keeps the output pipe open; the tool's end is its own exit.
    const QString tool = Script(QStringLiteral("leaves"),
                                QStringLiteral("sleep %1 &\necho \"left $!\"\n").arg(SleepPastCeilingSeconds).toUtf8());
    const ToolResult result = RunInJob(Request(tool));
    EXPECT_TRUE(result.Succeeded());
    ASSERT_TRUE(result.Output.startsWith(QStringLiteral("left "))) << qPrintable(result.Output);
    // Skips the five characters of "left " and reads the process id of the background sleep.
    const qint64 leftBehind = result.Output.mid(5).trimmed().toLongLong();
    // Needed before the kill below: a process id of 0 would send the signal to this program's
    // whole process group. The kill itself keeps the sleep from outliving the test.
    ASSERT_GT(leftBehind, 0);
    ::kill(static_cast<pid_t>(leftBehind), SIGKILL);
}

TEST_F(ToolRunTest, AToolInheritsNoDescriptorOfTheProgram)
{
    // Opened without close-on-exec, as a careless library might. The tool looks for the file
    // itself among its descriptors rather than for the number: the shell running the tool holds
    // descriptors of its own (dash keeps its script at 10), and the number may be one of them.
    const QString marker = QDir(Folder()).filePath(QStringLiteral("marker"));
    ASSERT_TRUE(TestEnvironment::WriteFile(marker, "mark"));
    const int fd = ::open(QFile::encodeName(marker).constData(), O_RDONLY);
    // Numbers 0 to 2 are the standard streams, which a child has anyway, so the file must not have
    // landed on one of them.
    ASSERT_GE(fd, 3);
    // Each entry in the shell's fd folder is a link to the open file, and readlink gives its path.
    // The closing "looked" shows that the loop ran through, so silence about the marker means it
    // was not found.
    const QString tool =
        Script(QStringLiteral("fds"), QStringLiteral("for d in /proc/$$/fd/*; do\n"
                                                     "  [ \"$(readlink \"$d\")\" = '%1' ] && echo \"inherited $d\"\n"
                                                     "done\n"
                                                     "echo looked\n")
                                          .arg(marker)
                                          .toUtf8());
    const ToolResult result = RunInJob(Request(tool));
    ::close(fd);
    EXPECT_EQ(result.Output, QStringLiteral("looked\n"));
}
