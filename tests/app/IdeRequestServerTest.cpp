/*
 * Runs the request server on real Unix sockets and checks what a sender is told, and when. A
 * request goes from a client through the server and the handler to a window lookup, then becomes a
 * job in a fake window's Runs; the test lets that job finish and reads the answer that comes back.
 * Server, handler and windows share the test's own thread, so waiting has to keep the event loop
 * running through RunUntil. Later tests put the real kestrel-send program in the client's place
 * and read its exit code. The socket tests look at the folder, the lock file and who owns them.
 */
#include "app/IdeRequestServer.h"
#include "app/IdeRequestHandler.h"
#include "app/IdeTestSupport.h"
#include "common/HangCeiling.h"
#include "common/ScriptedPrompter.h"
#include "common/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace IdeTestSupport;
using JobTestSupport::RunUntil;

namespace {

// Runs the event loop for a while; for checking that something does not happen.
void Spin(int ms = 50)
{
    // The condition is never met, so RunUntil comes back at its time limit and its result says
    // nothing.
    RunUntil([] { return false; }, ms);
}

// The coroutine starts when called and runs on even if the returned task is dropped. It holds both
// arguments by reference, so queue and flag must live until the flag is set.
QCoro::Task<> StopJobs(JobQueue& queue, bool& stopped)
{
    co_await queue.Stop();
    stopped = true;
}

// A socket file bound by no one, as a program that crashed leaves it.
void LeaveStaleSocket(const QString& path)
{
    // Closing a bound Unix socket does not remove its file. What stays behind looks like a server,
    // but connections to it are refused.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    // The address was zeroed, so the copied path ends in a NUL as long as it is shorter than
    // sun_path.
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
}

// Uses lstat so that a link is seen as itself and not as its target. A path that cannot be read
// gives 0, which matches none of the modes the tests expect.
mode_t ModeOf(const QString& path)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode;
}

// Members are destroyed in reverse order, so the server goes first, while the handler, the windows
// and the folder it may still use exist. Keep server declared after them.
class IdeServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // This form of handler also receives SenderWaiting and passes it on. Some tests build a
        // server with a handler that takes the request alone.
        server.SetHandler([this](IdeRequest request, IdeRequestServer::SenderWaiting waiting) {
            return handler.Handle(std::move(request), std::move(waiting));
        });
        bundle = dir.path() + QStringLiteral("/Built App.app");
        // The bundle has to exist on disk: a request for a missing path is answered as NotHandled
        // before any window is looked up.
        ASSERT_TRUE(QDir().mkpath(bundle + QStringLiteral("/Contents")));
        const Status listening = server.Listen(SocketPath());
        ASSERT_TRUE(listening.ok()) << listening.error().toStdString();
        // Until this call, requests are received but only wait. Tests that need that state make a
        // second server and leave it unreleased.
        server.Release();
    }

    // SetUp listens on this path and Send connects to it. SetUp runs after construction, so a
    // derived fixture's override is the one used.
    virtual QString SocketPath() const { return dir.path() + QStringLiteral("/private/ide-requests"); }
    // The window closes as a project window does: it stops its jobs, then goes.
    void CloseWindow()
    {
        // The coroutine writes to this local, so the function waits for it before returning. A
        // failed ASSERT leaves only this function, which is why callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE. Once the window is reset, the lookup gives null for its paths.
        bool stopped = false;
        StopJobs(window->Queue, stopped);
        ASSERT_TRUE(RunUntil([&] { return stopped; }));
        window.reset();
    }
    // A second server at path, wired to the same handler, that has not let its requests through.
    std::unique_ptr<IdeRequestServer> UnreleasedServer(const QString& path)
    {
        // The handler passed at construction is empty and is replaced before listening starts. A
        // failure to listen is only recorded here, since the function returns a value; callers
        // stop on IsListening.
        auto unreleased = std::make_unique<IdeRequestServer>(IdeRequestServer::Handler());
        unreleased->SetHandler([this](IdeRequest request, IdeRequestServer::SenderWaiting waiting) {
            return handler.Handle(std::move(request), std::move(waiting));
        });
        EXPECT_TRUE(unreleased->Listen(path).ok());
        return unreleased;
    }

    std::unique_ptr<TestClient> Send(const QString& eventId, const QString& path)
    {
        // Returns without waiting for an answer, so several requests can be pending together. The
        // caller runs the event loop until Done.
        auto client = std::make_unique<TestClient>(SocketPath());
        client->Request(eventId, path);
        return client;
    }

    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/kide-XXXXXX")};
    QString bundle;
    QString otherBundle; // goes to otherWindow once made
    std::unique_ptr<FakeWindow> window = std::make_unique<FakeWindow>();
    std::unique_ptr<FakeWindow> otherWindow = std::make_unique<FakeWindow>();
    // Holds each path the handler asked a window for, so an empty list proves that a request was
    // turned away before the lookup.
    QStringList lookups;
    // Reads the members at the time of the call, so a test can change them between requests. While
    // otherBundle is empty, any path leads to window, and to null once that has been reset.
    IdeRequestHandler handler{[this](const QString& path) -> IdeRequestWindow* {
        lookups.append(path);
        return !otherBundle.isEmpty() && path == otherBundle ? otherWindow.get() : window.get();
    }};
    IdeRequestServer server{IdeRequestServer::Handler()};
};

} // namespace

TEST_F(IdeServerTest, EachEventPushesItsButtonAndIsAnsweredOnlyWhenTheJobHasEnded)
{
    struct Case
    {
        const char* EventId;
        IdeJob Job;
        bool DebugBefore;
        bool DebugAtPush;
    };
    // The ids come in mixed case and must match all the same. ks02 starts with debug on and must
    // push with it off; ks04 starts with it off and must push with it on. ks01 and ks03 push with
    // the value they found.
    const Case cases[] = {
        {"ks01", IdeJob::UpdateAppBundle, true, true}, // ks01 leaves the debug setting alone
        {"KS02", IdeJob::CodeSign, true, false},
        {"kS03", IdeJob::CreateInstaller, false, false},
        {"Ks04", IdeJob::CodeSign, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.EventId);
        // Emptied for each case, so front() below is the run of this case.
        window->Runs.clear();
        window->DebugEnabled = c.DebugBefore;
        auto client = Send(QString::fromLatin1(c.EventId), bundle);
        ASSERT_TRUE(RunUntil([&] { return !window->Runs.empty() && window->Runs.front().Started; }));
        EXPECT_EQ(window->Runs.front().Job, c.Job);
        EXPECT_EQ(window->Runs.front().Debug, c.DebugAtPush);
        // Gives an answer sent too early the time to arrive; checking at once could miss it.
        Spin();
        EXPECT_FALSE(client->Done()) << "answered while the job runs";

        window->Runs.front().Finish = true;
        ASSERT_TRUE(RunUntil([&] { return client->Done(); }));
        ASSERT_TRUE(client->Answer.has_value());
        EXPECT_EQ(client->Answer->Status, IdeStatus::Handled);
        EXPECT_TRUE(window->Runs.front().Ended);
    }
    EXPECT_EQ(lookups.size(), 4);
    EXPECT_EQ(lookups.first(), bundle);
}

TEST_F(IdeServerTest, RequestsInARowRunInTheOrderMadeEachAnsweredAfterItsOwnJob)
{
    auto update = Send(QStringLiteral("ks01"), bundle);
    // Each request is seen in Runs before the next is sent, which fixes their order. Sent
    // together, they could arrive in another one.
    ASSERT_TRUE(RunUntil([&] { return window->Runs.size() == 1; }));
    auto sign = Send(QStringLiteral("ks04"), bundle);
    ASSERT_TRUE(RunUntil([&] { return window->Runs.size() == 2; }));
    auto unsign = Send(QStringLiteral("ks02"), bundle);
    ASSERT_TRUE(RunUntil([&] { return window->Runs.size() == 3; }));

    // Each push takes the debug setting of its own request: the later ks02 does not reach back
    // into the ks04 signing that waits before it.
    EXPECT_EQ(window->Runs[0].Job, IdeJob::UpdateAppBundle);
    EXPECT_EQ(window->Runs[1].Job, IdeJob::CodeSign);
    EXPECT_TRUE(window->Runs[1].Debug);
    EXPECT_EQ(window->Runs[2].Job, IdeJob::CodeSign);
    EXPECT_FALSE(window->Runs[2].Debug);

    std::vector<TestClient*> clients{update.get(), sign.get(), unsign.get()};
    // In round i, the jobs behind i must not have started and the clients from i on must have no
    // answer. Finishing run i then has to answer client i, and the next round shows that it
    // answered no later one.
    for (size_t i = 0; i < clients.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(RunUntil([&] { return window->Runs[i].Started; }));
        Spin(20);
        for (size_t later = i + 1; later < clients.size(); ++later)
            EXPECT_FALSE(window->Runs[later].Started);
        for (size_t j = i; j < clients.size(); ++j)
            EXPECT_FALSE(clients[j]->Done());
        window->Runs[i].Finish = true;
        ASSERT_TRUE(RunUntil([&] { return clients[i]->Done(); }));
        EXPECT_EQ(clients[i]->Answer.value().Status, IdeStatus::Handled);
    }
}

TEST_F(IdeServerTest, OutcomesThatAreNotSuccessAreNeverAnsweredAsHandled)
{
    // A failed job.
    window->Runs.clear();
    auto failing = Send(QStringLiteral("ks03"), bundle);
    ASSERT_TRUE(RunUntil([&] { return !window->Runs.empty() && window->Runs.front().Started; }));
    // The result is set before Finish, because the job may end as soon as Finish is seen.
    window->Runs.front().Succeeds = false;
    window->Runs.front().Finish = true;
    ASSERT_TRUE(RunUntil([&] { return failing->Done(); }));
    EXPECT_EQ(failing->Answer.value().Status, IdeStatus::Failed);

    // A push that starts no job (the user cancelled the locate sheet).
    window->StartsNoJob = true;
    auto none = Send(QStringLiteral("ks01"), bundle);
    // Without a job there is nothing to finish, so the answer has to come by itself.
    ASSERT_TRUE(RunUntil([&] { return none->Done(); }));
    EXPECT_EQ(none->Answer.value().Status, IdeStatus::NotHandled);
}

TEST_F(IdeServerTest, AWindowClosedWhileItsJobRunsAnswersEveryPendingRequest)
{
    auto running = Send(QStringLiteral("ks01"), bundle);
    ASSERT_TRUE(RunUntil([&] { return !window->Runs.empty() && window->Runs.front().Started; }));
    auto waiting = Send(QStringLiteral("ks02"), bundle);
    ASSERT_TRUE(RunUntil([&] { return window->Runs.size() == 2; }));

    ASSERT_NO_FATAL_FAILURE(CloseWindow());

    // The two answers differ although one event caused both: the running job had started and did
    // not succeed, while the waiting one never began. When the program quits, both are Failed
    // instead, as the next test shows.
    ASSERT_TRUE(RunUntil([&] { return running->Done() && waiting->Done(); }));
    EXPECT_EQ(running->Answer.value().Status, IdeStatus::Failed);
    EXPECT_EQ(waiting->Answer.value().Status, IdeStatus::NotHandled);
}

// The program quits: every request it has received is answered before it ends. A request whose
// job waits is told it was stopped once its window closes, as is one that arrives meanwhile; the
// server says when the last answer is out. Nothing new starts.
TEST_F(IdeServerTest, QuittingAnswersEveryReceivedRequestAsStopped)
{
    auto running = Send(QStringLiteral("ks01"), bundle);
    ASSERT_TRUE(RunUntil([&] { return !window->Runs.empty() && window->Runs.front().Started; }));
    auto waiting = Send(QStringLiteral("ks02"), bundle);
    ASSERT_TRUE(RunUntil([&] { return window->Runs.size() == 2; }));
    int allAnswered = 0;
    QObject::connect(&server, &IdeRequestServer::allAnswered, [&] { ++allAnswered; });

    server.StopServing();
    // The server still takes connections after StopServing, so a late sender is told Failed and
    // does not find a closed door. Runs stays at 2, so no job was pushed for it.
    auto late = Send(QStringLiteral("ks01"), bundle);
    ASSERT_TRUE(RunUntil([&] { return late->Done(); }));
    ASSERT_TRUE(late->Answer.has_value());
    EXPECT_EQ(late->Answer->Status, IdeStatus::Failed);
    EXPECT_EQ(window->Runs.size(), 2u);
    // The late answer is out, but two requests still wait for their jobs. The signal must not come
    // yet, or the program could end before those two are answered.
    EXPECT_EQ(allAnswered, 0);

    ASSERT_NO_FATAL_FAILURE(CloseWindow());
    ASSERT_TRUE(RunUntil([&] { return running->Done() && waiting->Done(); }));
    EXPECT_EQ(running->Answer.value().Status, IdeStatus::Failed);
    EXPECT_EQ(waiting->Answer.value().Status, IdeStatus::Failed);
    // One signal for three answers: it marks the last one and is not sent per request.
    EXPECT_EQ(allAnswered, 1);
    EXPECT_FALSE(server.IsAnswering());
}

// A request received before the program let requests through (it quits while it starts) is
// answered as stopped too, and opens no window.
TEST_F(IdeServerTest, QuittingBeforeTheReleaseAnswersTheWaitingRequestsAsStopped)
{
    const QString path = dir.path() + QStringLiteral("/starting/ide-requests");
    const std::unique_ptr<IdeRequestServer> owned = UnreleasedServer(path);
    IdeRequestServer& starting = *owned;
    ASSERT_TRUE(starting.IsListening());
    TestClient client(path);
    client.Request(QStringLiteral("ks01"), bundle);
    // The request must have reached the server before it stops, otherwise this would only repeat
    // the case of a late sender.
    ASSERT_TRUE(RunUntil([&] { return starting.WaitingCount() == 1; }));
    int allAnswered = 0;
    QObject::connect(&starting, &IdeRequestServer::allAnswered, [&] { ++allAnswered; });

    starting.StopServing();
    // Checked without running the event loop in between, so the signal has to be sent from within
    // StopServing: no job is pending that it would have to wait for.
    EXPECT_EQ(allAnswered, 1);
    ASSERT_TRUE(RunUntil([&] { return client.Done(); }));
    ASSERT_TRUE(client.Answer.has_value());
    EXPECT_EQ(client.Answer->Status, IdeStatus::Failed);
    EXPECT_TRUE(lookups.isEmpty());
}

TEST_F(IdeServerTest, RefusedRequestsAreAnsweredAtOnceWithoutAJob)
{
    QFile plain(dir.path() + QStringLiteral("/notes.txt"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    QDir().mkpath(dir.path() + QStringLiteral("/Fake.app")); // a file named like a bundle is not one
    QFile fakeApp(dir.path() + QStringLiteral("/File.app"));
    ASSERT_TRUE(fakeApp.open(QIODevice::WriteOnly));
    fakeApp.close();

    struct Case
    {
        QString EventId;
        QString Path;
        bool LooksUpWindow;
    };
    // The first two cases have a good path and an unknown id. The others have a known id and a
    // path that is missing, a text file, a plain file named like a bundle, or relative. None of
    // them may reach the window lookup.
    const Case cases[] = {
        {QStringLiteral("ks05"), bundle, false},
        {QStringLiteral("aevt"), bundle, false},
        {QStringLiteral("ks01"), dir.path() + QStringLiteral("/Missing.app"), false},
        {QStringLiteral("ks01"), plain.fileName(), false},
        {QStringLiteral("ks01"), dir.path() + QStringLiteral("/File.app"), false},
        {QStringLiteral("ks01"), QStringLiteral("Built App.app"), false}, // relative
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.EventId.toStdString() + " " + c.Path.toStdString());
        lookups.clear();
        auto client = Send(c.EventId, c.Path);
        ASSERT_TRUE(RunUntil([&] { return client->Done(); }));
        ASSERT_TRUE(client->Answer.has_value());
        EXPECT_EQ(client->Answer->Status, IdeStatus::NotHandled);
        EXPECT_FALSE(client->Answer->Message.isEmpty());
        EXPECT_EQ(lookups.isEmpty(), !c.LooksUpWindow);
    }
    EXPECT_TRUE(window->Runs.empty());
}

TEST_F(IdeServerTest, NoWindowOrAnUnsavedProjectIsNotHandled)
{
    ScriptedPrompter prompter;
    window->Saved = false;
    auto unsaved = Send(QStringLiteral("ks02"), bundle);
    ASSERT_TRUE(RunUntil([&] { return unsaved->Done(); }));
    EXPECT_EQ(unsaved->Answer.value().Status, IdeStatus::NotHandled);
    EXPECT_EQ(unsaved->Answer->Message, QStringLiteral("Please save the Kestrel document and try again."));
    // The answer does not wait for the message to be shown, so the message gets a wait of its own.
    ASSERT_TRUE(RunUntil([&] { return !prompter.Messages().isEmpty(); }));
    EXPECT_EQ(prompter.Messages(), QStringList{QStringLiteral("Please save the Kestrel document and try again.")});
    EXPECT_TRUE(window->Runs.empty());

    // From here the lookup gives null. That is NotHandled as well, but the message count stays at
    // 1, so the user is shown nothing for it.
    window.reset();
    auto noWindow = Send(QStringLiteral("ks01"), bundle);
    ASSERT_TRUE(RunUntil([&] { return noWindow->Done(); }));
    EXPECT_EQ(noWindow->Answer.value().Status, IdeStatus::NotHandled);
    EXPECT_EQ(prompter.Messages().size(), 1);
}

namespace {

// A message box as the widgets show it: modal, running the event loop until it is dismissed,
// which here happens once the test's condition holds (or after a while).
class ModalPrompter final : public Prompter
{
public:
    std::function<bool()> DismissWhen;
    QStringList Shown;
    bool ConditionMetWhileShown = false;

protected:
    // Blocks its caller in a nested event loop, from which the server has to go on working.
    // RunUntil's result tells a met condition from a wait that ran out, and the test reads it
    // afterwards.
    void ShowModalMessage(const QString& text, QObject*) override
    {
        Shown.append(text);
        ConditionMetWhileShown = RunUntil(DismissWhen);
    }
    int AskModal(const QString&, const QString&, const QStringList&) override { return -1; }
};

} // namespace

TEST_F(IdeServerTest, TheSaveFirstMessageHoldsNeitherItsAnswerNorLaterRequests)
{
    // Install takes ownership, so this plain pointer is good only while the prompter is installed
    // or held by the variable that gets it back below.
    auto* modal = new ModalPrompter;
    std::unique_ptr<Prompter> previous = Prompter::Install(std::unique_ptr<Prompter>(modal));
    window->Saved = false;
    otherBundle = dir.path() + QStringLiteral("/Other.app");
    ASSERT_TRUE(QDir().mkpath(otherBundle + QStringLiteral("/Contents")));
    // The second request needs a window of its own, since the first window is unsaved. Its job
    // ends by itself, because the test is inside the modal loop and cannot finish it by hand.
    otherWindow->FinishAtOnce = true;

    auto unsaved = Send(QStringLiteral("ks02"), bundle);
    std::unique_ptr<TestClient> later;
    // Runs again and again inside the modal loop. Once the first request is answered it sends the
    // second, and it dismisses the message when that one is answered too. If either waited for the
    // dismissal, the condition could never hold and the wait would run out.
    modal->DismissWhen = [&] {
        if (!later && unsaved->Done())
            later = Send(QStringLiteral("ks01"), otherBundle);
        return later && later->Done();
    };
    // The text is added before the nested loop starts, but this wait cannot return until that loop
    // has ended. ConditionMetWhileShown is therefore final on the next line.
    ASSERT_TRUE(RunUntil([&] { return !modal->Shown.isEmpty(); }));
    EXPECT_TRUE(modal->ConditionMetWhileShown) << "an answer waited for the message to be dismissed";
    // The modal stand-in stays alive for the checks below.
    const std::unique_ptr<Prompter> shown = Prompter::Install(std::move(previous));

    ASSERT_TRUE(unsaved->Answer.has_value());
    EXPECT_EQ(unsaved->Answer->Status, IdeStatus::NotHandled);
    EXPECT_EQ(unsaved->Answer->Message, IdeRequestHandler::SaveFirstMessage());
    EXPECT_EQ(modal->Shown, QStringList{IdeRequestHandler::SaveFirstMessage()});
    ASSERT_TRUE(later && later->Answer.has_value());
    EXPECT_EQ(later->Answer->Status, IdeStatus::Handled);
    EXPECT_TRUE(window->Runs.empty());
}

TEST_F(IdeServerTest, ARequestWhoseSenderLeftBeforeItsTurnRunsNoJob)
{
    auto first = Send(QStringLiteral("ks01"), bundle);
    ASSERT_TRUE(RunUntil([&] { return !window->Runs.empty() && window->Runs.front().Started; }));

    std::vector<std::unique_ptr<TestClient>> gone;
    for (int i = 0; i < 20; ++i)
        gone.push_back(Send(QStringLiteral("ks02"), bundle));
    // One running job and 20 behind it. A run is listed when it is pushed, not when it starts, so
    // Started has to be counted separately below.
    ASSERT_TRUE(RunUntil([&] { return window->Runs.size() == 21; }));
    for (const auto& client : gone)
        client->Leave();
    // The server must have noticed that the senders left before the first job ends; only then is
    // their turn certain to come after their departure.
    ASSERT_TRUE(RunUntil([&] { return server.ConnectionCount() == 1; }));

    window->Runs.front().Finish = true;
    ASSERT_TRUE(RunUntil([&] { return first->Done(); }));
    window->FinishAtOnce = true;
    auto next = Send(QStringLiteral("ks03"), bundle);
    ASSERT_TRUE(RunUntil([&] { return next->Done(); }));
    EXPECT_EQ(next->Answer.value().Status, IdeStatus::Handled);
    // The 20 abandoned runs stay listed: 1 + 20 + 1 makes 22. Of these, only the first and the
    // last may have started.
    ASSERT_EQ(window->Runs.size(), 22u);
    const auto started =
        std::count_if(window->Runs.begin(), window->Runs.end(), [](const auto& r) { return r.Started; });
    EXPECT_EQ(started, 2) << "jobs ran for senders that had gone";
    EXPECT_TRUE(window->Runs.back().Started);
}

// Requests wait for the release; one whose sender has gone meanwhile opens no window and runs no
// job when its turn comes, and the one behind it is carried out.
TEST_F(IdeServerTest, ARequestWhoseSenderLeftBeforeTheReleaseOpensNoWindow)
{
    const QString path = dir.path() + QStringLiteral("/held/ide-requests");
    const std::unique_ptr<IdeRequestServer> owned = UnreleasedServer(path);
    IdeRequestServer& held = *owned;
    ASSERT_TRUE(held.IsListening());
    window->FinishAtOnce = true;
    // The two requests name different bundles, so the recorded lookups tell which one got through.
    // Both paths would lead to the same window.
    const QString other = dir.path() + QStringLiteral("/Other.app");
    ASSERT_TRUE(QDir().mkpath(other + QStringLiteral("/Contents")));
    TestClient leaving(path);
    leaving.Request(QStringLiteral("ks02"), other);
    TestClient staying(path);
    staying.Request(QStringLiteral("ks01"), bundle);
    ASSERT_TRUE(RunUntil([&] { return held.WaitingCount() == 2; }));
    leaving.Leave();
    // As above, the departure has to be known to the server before the requests are let through.
    ASSERT_TRUE(RunUntil([&] { return held.ConnectionCount() == 1; }));

    held.Release();
    ASSERT_TRUE(RunUntil([&] { return staying.Done(); }));
    ASSERT_TRUE(staying.Answer.has_value());
    EXPECT_EQ(staying.Answer->Status, IdeStatus::Handled);
    EXPECT_EQ(lookups.join(QLatin1Char('|')).toStdString(), bundle.toStdString())
        << "a window was looked for a sender that had gone";
    ASSERT_EQ(window->Runs.size(), 1u);
    EXPECT_EQ(window->Runs.front().Job, IdeJob::UpdateAppBundle);
}

TEST_F(IdeServerTest, OverTheCapsASenderIsToldTheProgramIsBusy)
{
    // The two silent clients fill both places without sending anything. The long receive timeout
    // keeps them from being dropped, which would make room for the third.
    server.SetLimits({.ReceiveTimeoutMs = HangCeilingMs, .MaxConnections = 2, .MaxWaiting = 1});
    TestClient silent1(SocketPath());
    TestClient silent2(SocketPath());
    ASSERT_TRUE(RunUntil([&] { return server.ConnectionCount() == 2; }));
    auto over = Send(QStringLiteral("ks01"), bundle);
    ASSERT_TRUE(RunUntil([&] { return over->Done(); }));
    ASSERT_TRUE(over->Answer.has_value()) << "closed without a word";
    EXPECT_EQ(over->Answer->Status, IdeStatus::Busy);
    EXPECT_TRUE(window->Runs.empty());
    silent1.Leave();
    silent2.Leave();
    ASSERT_TRUE(RunUntil([&] { return server.ConnectionCount() == 0; }));

    // A full waiting line says the same.
    IdeRequestServer held([this](IdeRequest request) { return handler.Handle(std::move(request)); });
    const QString path = dir.path() + QStringLiteral("/held/ide-requests");
    ASSERT_TRUE(held.Listen(path).ok());
    // With room for 8 connections, the limit of one waiting request is what turns the second
    // sender away. This server is never released, so the first request keeps its place in the
    // line.
    held.SetLimits({.ReceiveTimeoutMs = HangCeilingMs, .MaxConnections = 8, .MaxWaiting = 1});
    TestClient waits(path);
    waits.Request(QStringLiteral("ks01"), bundle);
    ASSERT_TRUE(RunUntil([&] { return held.WaitingCount() == 1; }));
    TestClient full(path);
    full.Request(QStringLiteral("ks01"), bundle);
    ASSERT_TRUE(RunUntil([&] { return full.Done(); }));
    EXPECT_EQ(full.Answer.value().Status, IdeStatus::Busy);
}

TEST_F(IdeServerTest, MalformedRequestsAreAnsweredAndSilentClientsDropped)
{
    // They could wait as long as a hang: a request served meanwhile shows they hold up no one.
    server.SetLimits({.ReceiveTimeoutMs = HangCeilingMs, .MaxConnections = 256, .MaxWaiting = 128});
    TestClient silent(SocketPath());
    TestClient halfSent(SocketPath());
    // Nine bytes are the four-byte length and the first five of the payload, so the frame has
    // begun but stays incomplete.
    const QByteArray partOfARequest =
        IdeMessage::EncodeRequest(IdeRequest{QStringLiteral("ks01"), bundle}).value().left(9);
    halfSent.Send(partOfARequest);

    TestClient garbage(SocketPath());
    // A complete frame whose five bytes are no request. The size is given because the data starts
    // with NUL bytes, which would otherwise end it.
    garbage.Send(QByteArray("\x00\x00\x00\x05hello", 9));
    TestClient huge(SocketPath());
    // The length alone, 2147483647, must be enough to refuse the frame. A server that waited for
    // the payload would leave this client without an answer.
    huge.Send(QByteArray("\x7f\xff\xff\xff", 4));
    for (TestClient* client : {&garbage, &huge}) {
        ASSERT_TRUE(RunUntil([&] { return client->Done(); }));
        ASSERT_TRUE(client->Answer.has_value());
        EXPECT_EQ(client->Answer->Status, IdeStatus::NotHandled);
    }

    // The silent ones hold up no one while they wait to be dropped.
    window->FinishAtOnce = true;
    auto served = Send(QStringLiteral("ks01"), bundle);
    ASSERT_TRUE(RunUntil([&] { return served->Done(); }));
    EXPECT_EQ(served->Answer.value().Status, IdeStatus::Handled);
    EXPECT_FALSE(silent.Done());
    EXPECT_FALSE(halfSent.Done());
    silent.Leave();
    halfSent.Leave();

    // Once their time is up, they are dropped without an answer.
    server.SetLimits({.ReceiveTimeoutMs = 200, .MaxConnections = 256, .MaxWaiting = 128});
    // New clients connect under the short timeout of 200 ms; the earlier pair was kept open by the
    // long one.
    TestClient silentLate(SocketPath());
    TestClient halfSentLate(SocketPath());
    halfSentLate.Send(partOfARequest);
    ASSERT_TRUE(RunUntil([&] { return silentLate.Closed && halfSentLate.Closed; }));
    EXPECT_FALSE(silentLate.Answer.has_value());
    EXPECT_FALSE(halfSentLate.Answer.has_value());
    ASSERT_TRUE(RunUntil([&] { return server.ConnectionCount() == 0; }));
}

TEST_F(IdeServerTest, RequestsWaitForTheReleaseThenRunInArrivalOrder)
{
    IdeRequestServer held([this](IdeRequest request) { return handler.Handle(std::move(request)); });
    const QString path = dir.path() + QStringLiteral("/held/ide-requests");
    ASSERT_TRUE(held.Listen(path).ok());
    window->FinishAtOnce = true;
    TestClient first(path);
    first.Request(QStringLiteral("ks03"), bundle);
    TestClient second(path);
    second.Request(QStringLiteral("ks01"), bundle);
    ASSERT_TRUE(RunUntil([&] { return held.WaitingCount() == 2; }));
    // Both requests are fully received by now, so the pause shows that it is the missing release,
    // and not a slow arrival, that keeps the lookup from happening.
    Spin();
    EXPECT_TRUE(lookups.isEmpty());

    held.Release();
    ASSERT_TRUE(RunUntil([&] { return first.Done() && second.Done(); }));
    ASSERT_EQ(window->Runs.size(), 2u);
    EXPECT_EQ(window->Runs[0].Job, IdeJob::CreateInstaller);
    EXPECT_EQ(window->Runs[1].Job, IdeJob::UpdateAppBundle);
}

// Far more senders than the caps allow, while the jobs they asked for are held: each one gets an
// answer (its job's, a refusal, or busy); none is closed unanswered, which its sender would take for
// no program at all.
TEST_F(IdeServerTest, ABurstIsAnsweredWhileTheEventLoopGoesOn)
{
    server.SetLimits({.ReceiveTimeoutMs = HangCeilingMs, .MaxConnections = 16, .MaxWaiting = 128});
    // The timer can only fire when the event loop turns, so a count above zero shows that the
    // burst did not block it.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(5);

    constexpr int Senders = 1000;
    std::vector<std::unique_ptr<TestClient>> clients;
    clients.reserve(Senders);
    // Every tenth sender, 100 of the 1000, asks for an id the program does not know, so that
    // refusals are mixed in with jobs and busy answers.
    for (int i = 0; i < Senders; ++i)
        clients.push_back(Send(i % 10 == 9 ? QStringLiteral("junk") : QStringLiteral("ks01"), bundle));
    // A sender whose job is held has a run and no answer yet, and the others have an answer and no
    // run. The two counts therefore add up to 1000 without counting anyone twice.
    const auto done = [&] {
        return std::count_if(clients.begin(), clients.end(), [](const auto& c) { return c->Done(); });
    };
    // Everyone but the senders whose jobs are held has an answer by then.
    ASSERT_TRUE(RunUntil([&] { return done() + qsizetype(window->Runs.size()) == Senders; }));
    // Set before the held runs are let go, so that a job pushed from now on ends by itself.
    window->FinishAtOnce = true;
    for (auto& run : window->Runs)
        run.Finish = true;
    ASSERT_TRUE(RunUntil([&] { return done() == Senders; }));
    EXPECT_GT(ticks, 0);

    // Reading a status that no one got adds it with a count of 0, so the lines below need no check
    // for a missing entry.
    std::map<IdeStatus, int> answers;
    int unanswered = 0;
    for (const auto& client : clients) {
        if (client->Answer)
            ++answers[client->Answer->Status];
        else
            ++unanswered;
    }
    std::printf("burst: %d handled, %d refused, %d busy, %d unanswered, %d event-loop ticks\n",
                answers[IdeStatus::Handled], answers[IdeStatus::NotHandled], answers[IdeStatus::Busy], unanswered,
                ticks);
    EXPECT_EQ(unanswered, 0);
    // Each job that was pushed must have led to one Handled answer, and no Handled answer may come
    // without a job.
    EXPECT_EQ(size_t(answers[IdeStatus::Handled]), window->Runs.size());
    EXPECT_GT(answers[IdeStatus::Busy], 0);
    ASSERT_TRUE(RunUntil([&] { return server.ConnectionCount() == 0 && server.WaitingCount() == 0; }));
}

// Senders that connect while the program is not taking connections (its event loop is busy) wait
// in the system's queue; a request behind hundreds of idle connections is still answered.
TEST_F(IdeServerTest, ManyWaitingConnectionsAreQueuedAndARequestBehindThemAnswered)
{
    // The idle connections below never send anything. The short timeout drops them, so the places
    // they take become free for the request behind them.
    server.SetLimits({.ReceiveTimeoutMs = 200, .MaxConnections = 8, .MaxWaiting = 128});
    window->FinishAtOnce = true;
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(SocketPath());
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    std::vector<int> idle;
    int refused = 0;
    // The event loop does not run during this loop, so the server accepts nothing and the 300
    // connections must fit in the system's queue. The sockets do not block: with a full queue,
    // connect fails at once and is counted.
    for (int i = 0; i < 300; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
            ++refused;
        idle.push_back(fd);
    }
    EXPECT_EQ(refused, 0) << "the queue holds too few connections";
    auto request = Send(QStringLiteral("ks01"), bundle);
    ASSERT_TRUE(RunUntil([&] { return request->Done(); }));
    ASSERT_TRUE(request->Answer.has_value()) << "closed without an answer";
    // Busy is allowed here, because only 8 connections are taken at a time. NotHandled would mean
    // that a valid request was refused.
    EXPECT_NE(request->Answer->Status, IdeStatus::NotHandled);
    for (int fd : idle)
        ::close(fd);
}

TEST(IdeServerSocket, IsPrivateToItsOwner)
{
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kide-XXXXXX"));
    const QString folder = dir.path() + QStringLiteral("/private");
    const QString path = folder + QStringLiteral("/ide-requests");
    // A folder left open by someone is closed again.
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);

    // Listening has to narrow the folder from 0777 to 0700. The mask 07777 in the check also
    // covers the set-id and sticky bits, so none of these may be left on.
    IdeRequestServer server({});
    ASSERT_TRUE(server.Listen(path).ok());
    EXPECT_EQ(ModeOf(folder) & 07777, mode_t(0700));
    EXPECT_TRUE(S_ISSOCK(ModeOf(path)));
    EXPECT_EQ(ModeOf(path) & 0777, mode_t(0600));

    // A second program on the same path is refused while the first answers.
    IdeRequestServer second({});
    EXPECT_FALSE(second.Listen(path).ok());
    // Tells this refusal apart from others, such as a folder that cannot be used.
    EXPECT_TRUE(second.AnotherProgramServes());
    EXPECT_TRUE(server.IsListening());

    // The socket and lock files left behind by a program that has gone are taken over.
    server.Close();
    // Closing removes the socket file, so the leftover of a crash has to be made by hand.
    LeaveStaleSocket(path);
    ASSERT_TRUE(S_ISSOCK(ModeOf(path)));
    // The lock file outlives Close. Its mere presence must therefore not count as a running
    // program, or the next one could never start.
    ASSERT_TRUE(QFileInfo::exists(IdeRequestServer::LockPath(path)));
    EXPECT_TRUE(second.Listen(path).ok());
    EXPECT_TRUE(second.IsListening());
    // The flag was set by the refused attempt, and a later success has to clear it.
    EXPECT_FALSE(second.AnotherProgramServes());
    EXPECT_EQ(ModeOf(path) & 0777, mode_t(0600));

    // Closing removes the socket, so no sender waits on it.
    second.Close();
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(IdeServerSocket, RefusesAFolderThatIsALinkOrSomeoneElses)
{
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kide-XXXXXX"));
    const QString elsewhere = dir.path() + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const QString link = dir.path() + QStringLiteral("/link");
    // The target is an ordinary folder of this user, so the link is the one thing that can cause
    // the refusal.
    ASSERT_TRUE(QFile::link(elsewhere, link));
    IdeRequestServer server({});
    EXPECT_FALSE(server.Listen(link + QStringLiteral("/ide-requests")).ok());

    // Giving a folder to another user takes root, so this half is left out for other users.
    if (::geteuid() == 0) {
        const QString foreign = dir.path() + QStringLiteral("/foreign");
        ASSERT_TRUE(QDir().mkpath(foreign));
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
        EXPECT_FALSE(server.Listen(foreign + QStringLiteral("/ide-requests")).ok());
    }
    EXPECT_FALSE(server.IsListening());
}

TEST(IdeServerSocket, PathIsPerUserAndProgramInTheRuntimeFolder)
{
    const QString path = IdeRequestServer::SocketPath(QStringLiteral("org.example.Tool"));
    // For user id 1000, the part after the runtime folder is /org.example.Tool.1000/ide-requests.
    EXPECT_EQ(path, QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR")) +
                        QStringLiteral("/org.example.Tool.%1/ide-requests").arg(::geteuid()));
}

namespace {

// The real sender against a server in this process, on the path both find by themselves.
class KestrelSendTest : public IdeServerTest
{
protected:
    // The overload without arguments gives the path kestrel-send works out for itself, so the
    // fixture's server listens where the sender will look.
    QString SocketPath() const override { return IdeRequestServer::SocketPath(); }

    std::unique_ptr<QProcess> Start(const QStringList& arguments, const QString& workingDirectory = {})
    {
        auto process = std::make_unique<QProcess>();
        // Starting in the temporary folder by default lets a test name the bundle by a relative
        // path.
        process->setWorkingDirectory(workingDirectory.isEmpty() ? dir.path() : workingDirectory);
        process->start(QStringLiteral(KESTREL_BUILD_DIR "/kestrel-send"), arguments);
        EXPECT_TRUE(process->waitForStarted(HangCeilingMs));
        return process;
    }

    // The event loop keeps running while the sender waits, as the program's own does.
    static int ExitCode(QProcess& process)
    {
        // Waiting with QProcess::waitForFinished would stop the event loop that the server needs
        // to answer, and both sides would wait for each other. The exit status is checked because
        // the exit code means nothing after a crash.
        EXPECT_TRUE(RunUntil([&] { return process.state() == QProcess::NotRunning; }));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return process.exitCode();
    }
};

} // namespace

TEST_F(KestrelSendTest, ExitsOnlyWhenTheJobHasEndedWithItsOutcome)
{
    auto sending = Start({QStringLiteral("KS01"), bundle});
    ASSERT_TRUE(RunUntil([&] { return !window->Runs.empty() && window->Runs.front().Started; }));
    Spin(200);
    EXPECT_EQ(sending->state(), QProcess::Running);
    window->Runs.front().Finish = true;
    EXPECT_EQ(ExitCode(*sending), 0);

    auto failing = Start({QStringLiteral("ks02"), bundle});
    ASSERT_TRUE(RunUntil([&] { return window->Runs.size() == 2 && window->Runs.back().Started; }));
    window->Runs.back().Succeeds = false;
    window->Runs.back().Finish = true;
    // Exit code 2 stands for a job that failed, against 0 for one that was handled. The reason
    // goes to standard error.
    EXPECT_EQ(ExitCode(*failing), 2);
    EXPECT_FALSE(failing->readAllStandardError().isEmpty());
}

TEST_F(KestrelSendTest, RefusalsAndARelativePath)
{
    window->FinishAtOnce = true;
    auto relative = Start({QStringLiteral("ks03"), QStringLiteral("Built App.app")});
    EXPECT_EQ(ExitCode(*relative), 0);
    // The server refuses relative paths, so the sender has to make the path absolute before
    // sending. The lookup shows the full path.
    EXPECT_EQ(lookups, QStringList{bundle});

    auto unknown = Start({QStringLiteral("ks09"), bundle});
    EXPECT_EQ(ExitCode(*unknown), 1);
    auto missing = Start({QStringLiteral("ks01"), dir.path() + QStringLiteral("/Gone.app")});
    EXPECT_EQ(ExitCode(*missing), 1);
    // Code 64 comes from the sender's own check of its arguments, here a missing path and then an
    // id with a space. The two cases above got code 1 because the program refused them.
    auto usage = Start({QStringLiteral("ks01")});
    EXPECT_EQ(ExitCode(*usage), 64);
    auto badId = Start({QStringLiteral("k s"), bundle});
    EXPECT_EQ(ExitCode(*badId), 64);
}

TEST_F(KestrelSendTest, ABusyProgramIsNotTakenForNone)
{
    server.SetLimits({.ReceiveTimeoutMs = HangCeilingMs, .MaxConnections = 1, .MaxWaiting = 128});
    TestClient silent(SocketPath());
    ASSERT_TRUE(RunUntil([&] { return server.ConnectionCount() == 1; }));
    auto busy = Start({QStringLiteral("ks01"), bundle});
    // Code 4 must stay different from 3, which means that no program could be reached.
    EXPECT_EQ(ExitCode(*busy), 4);
    EXPECT_NE(busy->readAllStandardError().indexOf("busy"), -1);
    EXPECT_TRUE(window->Runs.empty());
}

TEST_F(KestrelSendTest, NoProgramOrOneThatGoesAwayIsNotReached)
{
    auto waiting = Start({QStringLiteral("ks01"), bundle});
    ASSERT_TRUE(RunUntil([&] { return !window->Runs.empty() && window->Runs.front().Started; }));
    // Closes the server under a sender that is still waiting for its job. It gets 3, the same code
    // as the next sender, which finds no socket at all.
    server.Close();
    EXPECT_EQ(ExitCode(*waiting), 3);

    auto none = Start({QStringLiteral("ks01"), bundle});
    EXPECT_EQ(ExitCode(*none), 3);
    // Closing the server does not end the job, so the held run is finished here and not left open
    // when the fixture goes.
    window->Runs.front().Finish = true;
    EXPECT_TRUE(RunUntil([&] { return window->Runs.front().Ended; }));
}

// More senders at once than the program takes, behind a short queue: each is answered, or told the
// program is busy; none is told that no program runs.
TEST_F(KestrelSendTest, ABurstOfSendersIsNeverToldThatNoProgramRuns)
{
    // One request at a time, whose job is held while the others come, behind a queue of two.
    server.SetLimits({.ReceiveTimeoutMs = HangCeilingMs, .MaxConnections = 1, .MaxWaiting = 128, .ListenBacklog = 2});
    // SetUp already listened with the former limits. The queue length is given to the system when
    // listening starts, so the server listens again and is released again.
    ASSERT_TRUE(server.Listen(SocketPath()).ok());
    server.Release();
    constexpr int Senders = 40;
    std::vector<std::unique_ptr<QProcess>> senders;
    for (int i = 0; i < Senders; ++i)
        senders.push_back(Start({QStringLiteral("ks01"), bundle}));
    const auto ended = [&] {
        return std::count_if(senders.begin(), senders.end(),
                             [](const auto& p) { return p->state() == QProcess::NotRunning; });
    };
    // One sender holds the single place while its job is held, and the other 39 must end without
    // it. A sender that waited for the place to become free would make this wait run out.
    ASSERT_TRUE(RunUntil([&] { return ended() == Senders - 1; }));
    ASSERT_EQ(window->Runs.size(), 1u);
    window->Runs.front().Finish = true;

    std::map<int, int> exits;
    for (const auto& sender : senders)
        ++exits[ExitCode(*sender)];
    // One sender was served and 39 were told busy. The message prints the count of code 3, the
    // wrong answer this test is about.
    EXPECT_EQ(exits[0], 1);
    EXPECT_EQ(exits[4], Senders - 1) << "exit 3: " << exits[3];
}

// The program is starting (or a socket was left behind by one that crashed, and the next is taking
// over): a sender started meanwhile waits for it rather than give up.
TEST_F(KestrelSendTest, ARefusedConnectionIsTriedAgainWhileTheSocketIsThere)
{
    server.Close();
    LeaveStaleSocket(SocketPath());
    window->FinishAtOnce = true;
    auto sending = Start({QStringLiteral("ks01"), bundle});
    // Leaves the sender time to meet the refusing socket before a server takes the path over.
    Spin(200);
    ASSERT_TRUE(server.Listen(SocketPath()).ok());
    server.Release();
    EXPECT_EQ(ExitCode(*sending), 0) << sending->readAllStandardError().toStdString();
    // However often the sender tried to connect, its request must have arrived once.
    EXPECT_EQ(window->Runs.size(), 1u);
}

// A listener in a folder that is not this user's alone may be anyone's: the request is not sent.
TEST_F(KestrelSendTest, AFolderThatIsNotThisUsersAloneGetsNothing)
{
    // The server from SetUp is still there, so a sender that skipped its check of the folder would
    // get through. Exit code 3 and the text on standard error show that it stopped by itself.
    ForEachUnsafeFolder(QFileInfo(SocketPath()).absolutePath(), [&] {
        auto sending = Start({QStringLiteral("ks02"), bundle});
        EXPECT_EQ(ExitCode(*sending), 3);
        EXPECT_NE(sending->readAllStandardError().indexOf("not private"), -1);
    });
    // The server sees a connection only when the event loop runs, so let it run before checking
    // that there was none.
    Spin();
    EXPECT_EQ(server.ConnectionCount(), 0);
    EXPECT_TRUE(window->Runs.empty());
}

// In the user's own private folder, a socket file of another user, or another user's program
// listening behind a file of this user's, may be anyone's: the request is not sent.
TEST_F(KestrelSendTest, AProgramOfAnotherUserGetsNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can listen as another user";
    server.Close();
    const QByteArray folder = QFile::encodeName(QFileInfo(SocketPath()).absolutePath());
    using File = ForeignListener::File;
    for (const File file : {File::Listeners, File::ThisUsers}) {
        SCOPED_TRACE(file == File::Listeners ? "the socket file is another user's" : "the listener is another user's");
        // The folder is opened so that the other user can put a socket in it, and made private
        // again before the sender starts. Otherwise the sender would stop at the folder and never
        // look at who listens.
        ASSERT_EQ(::chmod(folder.constData(), 0777), 0);
        ForeignListener listener(SocketPath(), file);
        ASSERT_TRUE(listener.IsListening());
        ASSERT_EQ(::chmod(folder.constData(), 0700), 0);

        auto sending = Start({QStringLiteral("ks02"), bundle});
        // Ends either way, so a sender that does send its request fails at the check below and
        // does not just run into the time limit.
        ASSERT_TRUE(
            RunUntil([&] { return sending->state() == QProcess::NotRunning || !listener.Received().isEmpty(); }));
        Spin();
        ASSERT_EQ(listener.Received(), QByteArray());
        // A foreign file can be recognised before connecting, so no connection is allowed then.
        // When the file is this user's, the listener's owner shows only once connected; there,
        // what counts is that nothing was received.
        if (file == File::Listeners) {
            EXPECT_EQ(listener.Connections(), 0);
        }
        EXPECT_EQ(ExitCode(*sending), 3);
        EXPECT_NE(sending->readAllStandardError().indexOf("another user"), -1);
        // The next listener cannot bind while a file is in its way.
        ASSERT_TRUE(QFile::remove(SocketPath()));
    }
    EXPECT_TRUE(window->Runs.empty());
}

// A folder others could write to is rid of what they left there before the program listens in it:
// another user's program and lock, and a link, go; the program's own files stay.
TEST(IdeServerSocket, TakesNothingOverFromAFolderOthersCouldWrite)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can listen as another user";
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kide-XXXXXX"));
    const QString folder = dir.path() + QStringLiteral("/open");
    const QString path = folder + QStringLiteral("/ide-requests");
    const QString lock = IdeRequestServer::LockPath(path);
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    ForeignListener listener(path, ForeignListener::File::Listeners);
    ASSERT_TRUE(listener.IsListening());
    ASSERT_TRUE(TestEnvironment::WriteFile(lock, {}));
    // The lock is written by root and then given away, as another user would have left it. For the
    // link below, lchown changes the link itself and not the folder it points to.
    ASSERT_EQ(::chown(QFile::encodeName(lock).constData(), ForeignListener::Nobody, ForeignListener::Nobody), 0);
    const QString link = folder + QStringLiteral("/link");
    ASSERT_TRUE(QFile::link(dir.path(), link));
    ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), ForeignListener::Nobody, ForeignListener::Nobody), 0);
    const QString own = folder + QStringLiteral("/own");
    ASSERT_TRUE(TestEnvironment::WriteFile(own, "kept"));

    IdeRequestServer server({});
    const Status listening = server.Listen(path);
    ASSERT_TRUE(listening.ok()) << listening.error().toStdString();
    Spin();
    // The foreign listener must be removed without being asked whether it serves; its answer could
    // keep the program from starting.
    EXPECT_EQ(listener.Connections(), 0);
    EXPECT_EQ(ModeOf(folder) & 07777, mode_t(0700));
    // A file that is missing gives uid_t(-1), which is not the user's id, so the checks below also
    // prove that the files exist. They have the same paths as before but must have been made anew.
    const auto owner = [](const QString& file) {
        struct stat info = {};
        return ::lstat(QFile::encodeName(file).constData(), &info) == 0 ? info.st_uid : uid_t(-1);
    };
    EXPECT_EQ(owner(path), ::geteuid());
    EXPECT_EQ(owner(lock), ::geteuid());
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    // The clearing goes by owner: a file of this user survives it with its contents.
    EXPECT_EQ(TestEnvironment::ReadFile(own), QByteArray("kept"));
}
