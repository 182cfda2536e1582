#pragma once

// A project window stand-in for the IDE's requests, whose jobs end when the test says so, and a
// client that sends raw bytes or a request and collects the answer.
#include "app/IdeMessage.h"
#include "app/IdeRequestWindow.h"
#include "platform/JobQueue.h"
#include "platform/JobTestSupport.h"

#include <QLocalSocket>

#include <deque>
#include <memory>
#include <optional>
#include <utility>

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

} // namespace IdeTestSupport
