#include "app/IdeRequestServer.h"
#include "app/IdeTestSupport.h"
#include "app/ProgramLock.h"
#include "app/RunningProgram.h"
#include "common/HangCeiling.h"
#include "platform/JobTestSupport.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using JobTestSupport::RunUntil;
using RunningProgram::Handed;
using RunningProgram::Start;

namespace {

const QString Program = QStringLiteral(KESTREL_BUNDLE_DIR "/Contents/MacOS/Kestrel");

// Blocking work of a start-up, run off the thread whose event loop the running program uses.
template <typename F> auto OffThread(F work)
{
    auto running = QtConcurrent::run(std::move(work));
    EXPECT_TRUE(RunUntil([&] { return running.isFinished(); }));
    return running.result();
}

class SecondStartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        server.SetOpenHandler([this](const QString& path) { opened.append(path); });
    }

    Handed HandOver(const QStringList& documents, const QString& path, int timeoutMs = HangCeilingMs)
    {
        return OffThread([=] { return RunningProgram::HandOver(documents, path, timeoutMs); });
    }
    // On this thread, as at start-up: the server it may open lives here.
    Start Claim(IdeRequestServer& claiming, int timeoutMs = HangCeilingMs)
    {
        return RunningProgram::Claim(claiming, {QStringLiteral("/work/B.app")}, socketPath, nullptr, timeoutMs);
    }
    // Off this thread, for a claim that cannot open a server (the lock is held elsewhere), while
    // a server on this thread answers.
    Start ClaimBeside(IdeRequestServer& claiming, int timeoutMs = HangCeilingMs)
    {
        return OffThread([&, timeoutMs] { return Claim(claiming, timeoutMs); });
    }

    // The server listens at path and begins to quit at once, as a program that serves and quits;
    // it counts the hand-overs that reach it.
    void ListenAndQuit(const QString& path)
    {
        ASSERT_TRUE(server.Listen(path).ok());
        server.StopServing();
        auto* listener = server.findChild<QLocalServer*>();
        ASSERT_TRUE(listener);
        QObject::connect(listener, &QLocalServer::newConnection, &server, [this] { ++handOvers; });
    }
    // The quitting server has answered a hand-over, and holds no connection.
    bool TurnedAHandOverAway() const { return handOvers > 0 && server.ConnectionCount() == 0; }

    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/kstart-XXXXXX")};
    QString socketPath = dir.path() + QStringLiteral("/private/ide-requests");
    QStringList opened;
    IdeRequestServer server{IdeRequestServer::Handler()};
    int handOvers = 0;
};

} // namespace

TEST_F(SecondStartTest, DocumentsGoToTheRunningProgramInOrder)
{
    ASSERT_TRUE(server.Listen(socketPath).ok());
    const QStringList documents{QStringLiteral("/work/A.app"), QStringLiteral("/work/B \u00e9.ksdoc")};
    EXPECT_EQ(HandOver(documents, socketPath), Handed::Taken);
    ASSERT_TRUE(RunUntil([&] { return opened.size() == 2; }));
    EXPECT_EQ(opened, documents);

    // Started without a document, the running program is still the one that answers.
    opened.clear();
    EXPECT_EQ(HandOver({}, socketPath), Handed::Taken);
    ASSERT_TRUE(RunUntil([&] { return opened.size() == 1; }));
    EXPECT_EQ(opened, QStringList{QString()});
    // The IDE's requests are not held back by hand-overs.
    EXPECT_EQ(server.WaitingCount(), 0);
}

TEST_F(SecondStartTest, EachWayAHandOverCanFailIsToldApart)
{
    const QStringList documents{QStringLiteral("/work/A.app")};
    EXPECT_EQ(HandOver(documents, socketPath), Handed::NotListening);

    IdeRequestServer refusing{IdeRequestServer::Handler()};
    ASSERT_TRUE(refusing.Listen(socketPath).ok());
    EXPECT_EQ(HandOver(documents, socketPath), Handed::Refused);
    refusing.Close();

    QTemporaryDir hung(QDir::tempPath() + QStringLiteral("/kstart-XXXXXX"));
    const QString hungPath = hung.path() + QStringLiteral("/ide-requests");
    ::chmod(QFile::encodeName(hung.path()).constData(), 0700);
    QLocalServer silent;
    ASSERT_TRUE(silent.listen(hungPath));
    EXPECT_EQ(HandOver(documents, hungPath, 300), Handed::NoAnswer);
    EXPECT_TRUE(opened.isEmpty());
}

// A listener in a folder that others can write to, or that is not this user's, may be anyone's
// program: it gets nothing.
TEST_F(SecondStartTest, NothingIsHandedToAFolderThatIsNotThisUsersAlone)
{
    ASSERT_TRUE(server.Listen(socketPath).ok());
    IdeTestSupport::ForEachUnsafeFolder(dir.path() + QStringLiteral("/private"), [&] {
        EXPECT_EQ(HandOver({QStringLiteral("/work/A.app")}, socketPath), Handed::NotPrivate);
    });
    RunUntil([] { return false; }, 50);
    EXPECT_EQ(server.ConnectionCount(), 0);
    EXPECT_TRUE(opened.isEmpty());
}

namespace {

using IdeTestSupport::ForeignListener;

// Each way another user's program can listen at a path in a folder of this user's.
struct ForeignCase
{
    const char* What;
    ForeignListener::File File;
};
const ForeignCase ForeignCases[] = {
    {"a socket file of another user, left while the folder was open", ForeignListener::File::Listeners},
    {"another user listening behind a socket file of this user's", ForeignListener::File::ThisUsers},
};

} // namespace

// Whatever the folder looks like, only a program of this user is sent a document; a start finding
// another user's program at the path serves in its place.
TEST_F(SecondStartTest, NothingIsHandedToAnotherUsersProgram)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can listen as another user";
    const QString folder = dir.path() + QStringLiteral("/private");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const ForeignCase& c : ForeignCases) {
        SCOPED_TRACE(c.What);
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
        ForeignListener listener(socketPath, c.File);
        ASSERT_TRUE(listener.IsListening());
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);

        EXPECT_EQ(HandOver({QStringLiteral("/work/A.app")}, socketPath, 1000), Handed::NotPrivate);
        IdeRequestServer claiming{IdeRequestServer::Handler()};
        EXPECT_EQ(Claim(claiming, 1000), Start::Serve);
        EXPECT_TRUE(claiming.IsListening());
        RunUntil([] { return false; }, 50);
        EXPECT_EQ(listener.Received(), QByteArray());
        // Who listens is asked of the connection; another user's file is not connected to at all.
        if (c.File == ForeignListener::File::Listeners) {
            EXPECT_EQ(listener.Connections(), 0);
        }
        claiming.Close();
    }
}

TEST_F(SecondStartTest, TheStartThatTakesTheLockServesAndTheOtherHandsOver)
{
    IdeRequestServer first{IdeRequestServer::Handler()};
    EXPECT_EQ(Claim(first), Start::Serve);
    EXPECT_TRUE(first.IsListening());
    first.SetOpenHandler([this](const QString& path) { opened.append(path); });

    IdeRequestServer second{IdeRequestServer::Handler()};
    EXPECT_EQ(ClaimBeside(second), Start::HandedOver);
    EXPECT_FALSE(second.IsListening());
    ASSERT_TRUE(RunUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QStringList{QStringLiteral("/work/B.app")});
}

// The lock's holder has not listened yet and ends meanwhile (it crashed, or quit): the waiting
// start takes the lock after all.
TEST_F(SecondStartTest, AStartWaitingOnALockThatIsReleasedServes)
{
    ProgramLock holder;
    ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/private")));
    ASSERT_EQ(holder.Take(IdeRequestServer::LockPath(socketPath)), ProgramLock::Taken::Yes);
    std::thread ending([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        holder.Release();
    });
    EXPECT_EQ(Claim(server), Start::Serve);
    ending.join();
    EXPECT_TRUE(server.IsListening());
}

// Whoever holds the lock but never answers keeps the channel: this start serves nothing.
TEST_F(SecondStartTest, AStartBesideAProgramThatDoesNotAnswerDoesNotServe)
{
    ProgramLock holder;
    ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/private")));
    ASSERT_EQ(holder.Take(IdeRequestServer::LockPath(socketPath)), ProgramLock::Taken::Yes);
    QLocalServer silent;
    ASSERT_TRUE(silent.listen(socketPath));
    EXPECT_EQ(ClaimBeside(server, 300), Start::NotAnswering);
    EXPECT_FALSE(server.IsListening());

    // Nothing listening at all while the lock is held: the same, once the time is up.
    silent.close();
    EXPECT_EQ(ClaimBeside(server, 300), Start::NotAnswering);
    EXPECT_FALSE(server.IsListening());
}

// A hand-over that comes as the program begins to quit, whether its bytes were read before the quit
// began or after, is answered as failed and never taken: the second start keeps its document.
TEST_F(SecondStartTest, AHandOverWhileTheProgramQuitsIsNotTaken)
{
    ASSERT_TRUE(server.Listen(socketPath).ok());
    auto* listener = server.findChild<QLocalServer*>();
    ASSERT_TRUE(listener);
    // The quit begins as the first connection is taken.
    QObject::connect(listener, &QLocalServer::newConnection, &server, [this] { server.StopServing(); });
    for (const char* when : {"as the quit begins", "after it began"}) {
        SCOPED_TRACE(when);
        IdeTestSupport::TestClient client(socketPath);
        client.Send(IdeMessage::EncodeOpenDocument(QStringLiteral("/work/A.app")).value());
        ASSERT_TRUE(RunUntil([&] { return client.Done(); }));
        ASSERT_TRUE(client.Answer.has_value());
        EXPECT_EQ(client.Answer->Status, IdeStatus::Failed);
    }
    EXPECT_EQ(HandOver({QStringLiteral("/work/B.app")}, socketPath), Handed::Quitting);
    RunUntil([] { return false; }, 50);
    EXPECT_TRUE(opened.isEmpty());
}

// A start beside a program that quits waits for it to go and then serves, keeping its documents;
// one that goes on quitting past the start's time is not taken for one that does not answer.
TEST_F(SecondStartTest, AStartBesideAQuittingProgramServesOnceItHasGone)
{
    ASSERT_NO_FATAL_FAILURE(ListenAndQuit(socketPath));
    IdeRequestServer waiting{IdeRequestServer::Handler()};
    EXPECT_EQ(ClaimBeside(waiting, 300), Start::HolderQuits);
    EXPECT_FALSE(waiting.IsListening());
    EXPECT_GT(handOvers, 0);

    handOvers = 0;
    auto claimed = QtConcurrent::run([this] {
        // Made, used and let go on the thread that claims: it listens there once the lock is its own.
        IdeRequestServer claiming{IdeRequestServer::Handler()};
        const Start start =
            RunningProgram::Claim(claiming, {QStringLiteral("/work/B.app")}, socketPath, nullptr, HangCeilingMs);
        return std::pair(start, claiming.IsListening());
    });
    // The quitting program ends once it has turned a hand-over of the start away.
    ASSERT_TRUE(RunUntil([&] { return claimed.isFinished() || TurnedAHandOverAway(); }));
    server.Close();
    ASSERT_TRUE(RunUntil([&] { return claimed.isFinished(); }));
    EXPECT_EQ(claimed.result().first, Start::Serve);
    EXPECT_TRUE(claimed.result().second);
    EXPECT_TRUE(opened.isEmpty());
}

namespace {

// The program itself, started in a runtime folder of the test's own.
class SecondKestrelTest : public SecondStartTest
{
protected:
    void SetUp() override
    {
        SecondStartTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(runtime()));
        ASSERT_EQ(::chmod(QFile::encodeName(runtime()).constData(), 0700), 0);
        const QByteArray previous = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime()));
        childSocket = IdeRequestServer::SocketPath();
        qputenv("XDG_RUNTIME_DIR", previous);
    }

    QString runtime() const { return dir.path() + QStringLiteral("/run"); }

    std::unique_ptr<QProcess> StartKestrel(const QStringList& arguments = {})
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime());
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(dir.path());
        process->start(Program, arguments);
        EXPECT_TRUE(process->waitForStarted(HangCeilingMs));
        return process;
    }

    static void End(QProcess& process)
    {
        process.kill();
        process.waitForFinished(HangCeilingMs);
    }

    QString childSocket;
};

} // namespace

// Started again with a bundle while one runs, the program hands the bundle over and ends at once.
TEST_F(SecondKestrelTest, ASecondKestrelOpensItsBundleInTheRunningOne)
{
    ASSERT_TRUE(server.Listen(childSocket).ok());
    const QString bundle = dir.path() + QStringLiteral("/Foo.app");
    ASSERT_TRUE(QDir().mkpath(bundle + QStringLiteral("/Contents")));
    auto second = StartKestrel({QStringLiteral("Foo.app")});
    ASSERT_TRUE(RunUntil([&] { return second->state() == QProcess::NotRunning; }))
        << "the second program went on by itself";
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    ASSERT_TRUE(RunUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QStringList{bundle});
}

// Started again with a bundle while the running program quits, the program does not hand the bundle
// to the one that goes: it serves in its place once that one has ended.
TEST_F(SecondKestrelTest, ASecondKestrelBesideAQuittingOneServesInItsPlace)
{
    ASSERT_NO_FATAL_FAILURE(ListenAndQuit(childSocket));
    ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/Foo.app/Contents")));

    auto second = StartKestrel({QStringLiteral("Foo.app")});
    ASSERT_TRUE(RunUntil([&] { return second->state() == QProcess::NotRunning || TurnedAHandOverAway(); }));
    ASSERT_EQ(second->state(), QProcess::Running)
        << "the second program ended; it said: " << second->readAllStandardError().toStdString();
    EXPECT_TRUE(opened.isEmpty());

    server.Close();
    const auto serving = [&] {
        struct stat info = {};
        return ::lstat(QFile::encodeName(childSocket).constData(), &info) == 0 && S_ISSOCK(info.st_mode);
    };
    ASSERT_TRUE(RunUntil([&] { return serving() || second->state() == QProcess::NotRunning; }));
    ASSERT_EQ(second->state(), QProcess::Running) << second->readAllStandardError().toStdString();
    // It answers at the socket now: another start hands over to it.
    auto third = StartKestrel();
    ASSERT_TRUE(RunUntil([&] { return third->state() == QProcess::NotRunning; }))
        << "the third start went on; it said: " << third->readAllStandardError().toStdString();
    EXPECT_EQ(third->exitCode(), 0);
    EXPECT_EQ(second->state(), QProcess::Running);
    End(*second);
}

TEST_F(SecondKestrelTest, TwoKestrelsStartedTogetherLeaveOneServing)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        std::array<std::unique_ptr<QProcess>, 2> programs{StartKestrel(), StartKestrel()};
        const auto ended = [&](const std::unique_ptr<QProcess>& p) { return p->state() == QProcess::NotRunning; };
        ASSERT_TRUE(RunUntil([&] { return ended(programs[0]) || ended(programs[1]); })) << "both programs went on";
        const int loser = ended(programs[0]) ? 0 : 1;
        EXPECT_EQ(programs[loser]->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(programs[loser]->exitCode(), 0) << programs[loser]->readAllStandardError().toStdString();
        EXPECT_FALSE(ended(programs[1 - loser]));

        // The one left answers at the socket, and another start hands over to it.
        auto third = StartKestrel();
        ASSERT_TRUE(RunUntil([&] { return ended(third); }))
            << "the third start went on; it said: " << third->readAllStandardError().toStdString();
        EXPECT_EQ(third->exitCode(), 0);
        EXPECT_FALSE(ended(programs[1 - loser]));
        End(*programs[1 - loser]);
    }
}

// The socket's folder is this user's but open to all, and a program of another user listens in it:
// the program, started with a bundle, serves in its place, and kestrel-send reaches the program;
// the other user's program is sent nothing by either.
TEST_F(SecondKestrelTest, AListenerOfAnotherUserGetsNothingFromAStartOrFromTheSender)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can listen as another user";
    const QByteArray folder = QFile::encodeName(QFileInfo(childSocket).absolutePath());
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(folder)));
    ASSERT_EQ(::chmod(folder.constData(), 0777), 0);
    ForeignListener listener(childSocket, ForeignListener::File::Listeners);
    ASSERT_TRUE(listener.IsListening());
    ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/Foo.app/Contents")));

    auto program = StartKestrel({QStringLiteral("Foo.app")});
    const auto served = [&] {
        struct stat info = {};
        return ::lstat(QFile::encodeName(childSocket).constData(), &info) == 0 && S_ISSOCK(info.st_mode) &&
               info.st_uid == ::geteuid();
    };
    ASSERT_TRUE(RunUntil(
        [&] { return served() || !listener.Received().isEmpty() || program->state() == QProcess::NotRunning; }));
    EXPECT_EQ(listener.Received(), QByteArray());
    EXPECT_EQ(listener.Connections(), 0);
    ASSERT_TRUE(served()) << program->readAllStandardError().toStdString();

    QProcess sender;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime());
    sender.setProcessEnvironment(env);
    sender.setWorkingDirectory(dir.path());
    sender.start(QStringLiteral(KESTREL_BUILD_DIR "/kestrel-send"),
                 {QStringLiteral("ks02"), QStringLiteral("Foo.app")});
    ASSERT_TRUE(sender.waitForStarted(HangCeilingMs));
    ASSERT_TRUE(RunUntil([&] { return sender.state() == QProcess::NotRunning || !listener.Received().isEmpty(); }));
    RunUntil([] { return false; }, 50);
    EXPECT_EQ(listener.Received(), QByteArray());
    EXPECT_EQ(listener.Connections(), 0);
    EXPECT_EQ(sender.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(sender.exitCode(), 3) << sender.readAllStandardError().toStdString();
    End(*program);
}

TEST_F(SecondKestrelTest, AKestrelBesideOneThatDoesNotAnswerEndsWithoutServing)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(childSocket).absolutePath()));
    ASSERT_EQ(::chmod(QFile::encodeName(QFileInfo(childSocket).absolutePath()).constData(), 0700), 0);
    ProgramLock holder;
    ASSERT_EQ(holder.Take(IdeRequestServer::LockPath(childSocket)), ProgramLock::Taken::Yes);
    QLocalServer silent;
    ASSERT_TRUE(silent.listen(childSocket));
    struct stat before = {};
    ASSERT_EQ(::lstat(QFile::encodeName(childSocket).constData(), &before), 0);

    auto second = StartKestrel();
    ASSERT_TRUE(RunUntil([&] { return second->state() == QProcess::NotRunning; }))
        << "the program went on beside the one that holds the channel";
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_NE(second->exitCode(), 0);
    EXPECT_NE(second->readAllStandardError().indexOf("does not answer"), -1);
    struct stat after = {};
    ASSERT_EQ(::lstat(QFile::encodeName(childSocket).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the socket was replaced";
}
