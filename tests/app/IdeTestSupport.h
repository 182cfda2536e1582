#pragma once

// A project window stand-in for the IDE's requests, whose jobs end when the test says so, and a
// client that sends raw bytes or a request and collects the answer.
#include "app/IdeMessage.h"
#include "app/IdeRequestWindow.h"
#include "platform/JobQueue.h"
#include "platform/JobTestSupport.h"

#include <QFile>
#include <QLocalSocket>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <sys/stat.h>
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
    QCoro::Task<JobOutcome> PushJobButton(IdeJob which) override { return PushJobButtonFor(which, {}); }
    QCoro::Task<JobOutcome> PushJobButtonFor(IdeJob which, std::function<bool()> stillWanted) override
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

} // namespace IdeTestSupport
