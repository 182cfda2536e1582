#pragma once

// A project window stand-in for the IDE's requests, whose jobs end when the test says so, and a
// client that sends raw bytes or a request and collects the answer.
#include "app/IdeMessage.h"
#include "app/IdeRequestWindow.h"
#include "common/HangCeiling.h"
#include "platform/JobQueue.h"
#include "platform/JobTestSupport.h"

#include <QFile>
#include <QLocalSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace IdeTestSupport {

class FakeWindow final : public IdeRequestWindow
{
public:
    struct Run
    {
        IdeJob Job;
        bool Debug = false; // the debug setting the push took
        bool Started = false;
        bool Ended = false;
        bool Finish = false;
        bool Succeeds = true;
    };

    bool Saved = true;
    bool DebugEnabled = false;
    bool StartsNoJob = false;  // the push starts nothing, as when the user cancels the locate sheet
    bool FinishAtOnce = false; // each job ends on its first step
    std::deque<Run> Runs;      // one per push, in push order
    JobQueue Queue;

    bool HasSavedProject() const override { return Saved; }
    void SetDebugEnabled(bool enabled) override { DebugEnabled = enabled; }
    QCoro::Task<JobOutcome> PushJobButton(IdeJob which) override { return PushJobButtonFor(which, {}, {}); }
    QCoro::Task<JobOutcome> PushJobButtonFor(IdeJob which, std::function<bool()> stillWanted,
                                             JobFailureListener) override
    {
        Runs.push_back(Run{which, DebugEnabled});
        Run* run = &Runs.back();
        if (FinishAtOnce)
            run->Finish = true;
        const bool none = StartsNoJob;
        return Queue.Submit([run, none, stillWanted]() -> std::unique_ptr<Job> {
            if (none || (stillWanted && !stillWanted()))
                return nullptr;
            using PlainJob = JobTestSupport::TestJob<Job>;
            return std::make_unique<PlainJob>([run](PlainJob& job) -> QCoro::Task<bool> {
                run->Started = true;
                while (!run->Finish)
                    co_await job.Yield();
                run->Ended = true;
                co_return run->Succeeds;
            });
        });
    }
};

class TestClient final
{
public:
    explicit TestClient(const QString& socketPath)
    {
        QObject::connect(&mSocket, &QLocalSocket::connected, [this] { mSocket.write(std::exchange(mPending, {})); });
        QObject::connect(&mSocket, &QLocalSocket::readyRead, [this] { Read(); });
        QObject::connect(&mSocket, &QLocalSocket::disconnected, [this] { Closed = true; });
        QObject::connect(&mSocket, &QLocalSocket::errorOccurred, [this](QLocalSocket::LocalSocketError) {
            if (mSocket.state() != QLocalSocket::ConnectedState)
                Closed = true;
        });
        mSocket.connectToServer(socketPath);
    }

    // Bytes sent before the connection is made go out once it is.
    void Send(const QByteArray& bytes)
    {
        if (mSocket.state() == QLocalSocket::ConnectedState)
            mSocket.write(bytes);
        else
            mPending.append(bytes);
    }
    void Request(const QString& eventId, const QString& path)
    {
        Send(IdeMessage::EncodeRequest(IdeRequest{eventId, path}).value());
    }

    // Qt gives up a connection that a full listen queue kept waiting (for 30 s) without a signal:
    // the socket stays "connecting" with its server name cleared. That sender was turned away too.
    bool Done() const { return Answer.has_value() || Closed || GaveUpConnecting(); }
    // Goes away without waiting for the answer.
    void Leave() { mSocket.abort(); }

    std::optional<IdeAnswer> Answer;
    bool Closed = false;

private:
    bool GaveUpConnecting() const
    {
        return mSocket.state() == QLocalSocket::ConnectingState && mSocket.serverName().isEmpty();
    }
    void Read()
    {
        mBuffer.append(mSocket.readAll());
        QByteArray payload;
        if (IdeMessage::TakeFrame(mBuffer, &payload) == IdeMessage::FrameState::Complete) {
            const Result<IdeAnswer> answer = IdeMessage::DecodeAnswer(payload);
            if (answer)
                Answer = *answer;
        }
    }

    QLocalSocket mSocket;
    QByteArray mBuffer;
    QByteArray mPending;
};

// Runs check once for each way a socket folder can fail to be this user's alone (another owner only
// when the tests run as root, who alone can give it one), and makes the folder private again after.
inline void ForEachUnsafeFolder(const QString& folder, const std::function<void()>& check)
{
    struct Case
    {
        const char* What;
        mode_t Mode;
        uid_t Owner;
    };
    std::vector<Case> cases{{"writable by the group", 0770, ::geteuid()}, {"writable by all", 0707, ::geteuid()}};
    if (::geteuid() == 0)
        cases.push_back({"another user's", 0700, 65534});
    const QByteArray native = QFile::encodeName(folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_EQ(::chmod(native.constData(), c.Mode), 0);
        ASSERT_EQ(::chown(native.constData(), c.Owner, gid_t(-1)), 0);
        check();
        ASSERT_EQ(::chown(native.constData(), ::geteuid(), gid_t(-1)), 0);
        ASSERT_EQ(::chmod(native.constData(), 0700), 0);
    }
}

// A program of another user (nobody) listening at a socket path, in a child process that notes
// each connection it takes and every byte it is sent. Only root can start one; IsListening()
// says whether it runs. The socket file is the listener's own, or this user's, made before the
// child became nobody (then only who listens tells them apart). A listener's own file needs a
// folder nobody can write to while it is made.
class ForeignListener final
{
public:
    static constexpr uid_t Nobody = 65534;
    enum class File { Listeners, ThisUsers };

    ForeignListener(const QString& socketPath, File file)
    {
        const QByteArray folder = QFile::encodeName(socketPath.section(QLatin1Char('/'), 0, -2));
        const QByteArray name = QFile::encodeName(socketPath.section(QLatin1Char('/'), -1));
        int report[2] = {-1, -1};
        if (::geteuid() != 0 || ::pipe2(report, O_CLOEXEC) != 0)
            return;
        mPid = ::fork();
        if (mPid == 0) {
            // Plain system calls only, in the copy of a process that has threads; none of the
            // test's own descriptors (its servers, its connections) stays open here.
            if (::dup2(report[1], 3) != 3 || ::close_range(4, ~0U, 0) != 0)
                ::_exit(1);
            report[1] = 3;
            sockaddr_un address = {};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, name.constData(), std::min(size_t(name.size()), sizeof address.sun_path - 1));
            const auto bound = [&](int fd) {
                return ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
            };
            // Entered as root: the folders above may be closed to nobody.
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (fd < 0 || ::chdir(folder.constData()) != 0 || (file == File::ThisUsers && !bound(fd)))
                ::_exit(1);
            const gid_t groups[] = {gid_t(Nobody)};
            if (::setgroups(1, groups) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)
                ::_exit(2);
            if ((file == File::Listeners && !bound(fd)) || ::listen(fd, 16) != 0)
                ::_exit(3);
            (void)!::write(report[1], "L", 1);
            for (;;) {
                const int connection = ::accept(fd, nullptr, nullptr);
                if (connection < 0)
                    continue;
                (void)!::write(report[1], "C", 1);
                // Each byte sent as "B" and the byte, so that connections and bytes are told apart.
                char byte = 0;
                while (::read(connection, &byte, 1) == 1) {
                    const char noted[2] = {'B', byte};
                    (void)!::write(report[1], noted, 2);
                }
                ::close(connection);
            }
        }
        ::close(report[1]);
        mReportFd = report[0];
        if (mPid < 0)
            return;
        const QByteArray first = ReadFor(HangCeilingMs, 1);
        mListening = first == "L";
    }
    ForeignListener(const ForeignListener&) = delete;
    ForeignListener& operator=(const ForeignListener&) = delete;
    ~ForeignListener()
    {
        if (mPid > 0) {
            ::kill(mPid, SIGKILL);
            ::waitpid(mPid, nullptr, 0);
        }
        if (mReportFd >= 0)
            ::close(mReportFd);
    }

    bool IsListening() const { return mListening; }
    // The connections it took so far.
    int Connections()
    {
        Collect();
        return mConnections;
    }
    // The bytes it was sent so far, on every connection.
    QByteArray Received()
    {
        Collect();
        return mReceived;
    }

private:
    void Collect()
    {
        if (!mListening)
            return;
        mReport += ReadFor(0, 1 << 20);
        qsizetype i = 0;
        for (; i < mReport.size(); ++i) {
            if (mReport.at(i) == 'C') {
                ++mConnections;
            } else if (i + 1 < mReport.size()) {
                mReceived.append(mReport.at(++i));
            } else {
                break;
            }
        }
        mReport.remove(0, i);
    }
    // Up to max bytes of the report, waiting up to ms for the first.
    QByteArray ReadFor(int ms, int max) const
    {
        QByteArray bytes;
        pollfd entry = {mReportFd, POLLIN, 0};
        while (bytes.size() < max && ::poll(&entry, 1, bytes.isEmpty() ? ms : 0) > 0) {
            char chunk[4096];
            const ssize_t got = ::read(mReportFd, chunk, size_t(std::min<qsizetype>(sizeof chunk, max - bytes.size())));
            if (got <= 0)
                break;
            bytes.append(chunk, got);
        }
        return bytes;
    }

    pid_t mPid = -1;
    int mReportFd = -1;
    bool mListening = false;
    QByteArray mReport; // not yet taken apart
    int mConnections = 0;
    QByteArray mReceived;
};

} // namespace IdeTestSupport
