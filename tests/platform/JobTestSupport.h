#pragma once

// Helpers for tests that run jobs: a job whose body is a lambda, and a way to wait for a
// coroutine's result from a test without a nested event loop of our own.
#include "common/HangCeiling.h"
#include "platform/ChildProcess.h"
#include "platform/Job.h"
#include "platform/ProcessStarter.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QList>
#include <QMutex>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace JobTestSupport {

// A job (of any Job base) whose body is given by the test, with its steps made public.
template <typename Base> class TestJob : public Base
{
public:
    using Body = std::function<QCoro::Task<bool>(TestJob&)>;

    explicit TestJob(Body body = {}) : mBody(std::move(body)) {}

    using Base::CancelTool;
    using Base::CheckStop;
    using Base::ReleaseTool;
    using Base::RunOffThread;
    using Base::RunTool;
    using Base::Sleep;
    using Base::StartOffThread;
    using Base::StartTool;
    using Base::WaitForStarted;
    using Base::Yield;

protected:
    QCoro::Task<bool> Run() override
    {
        if (mBody)
            co_return co_await mBody(*this);
        co_return true;
    }

private:
    Body mBody;
};

// Runs the event loop until the predicate holds or the time is up (by default: a hang). Unlike QTest::qWaitFor, which
// sleeps 10 ms between rounds, this runs the loop at full speed, as the program's own loop does:
// a job that yields a thousand times must not take ten seconds here.
inline bool RunUntil(const std::function<bool()>& predicate, int timeoutMs = HangCeilingMs)
{
    if (predicate())
        return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (predicate())
            loop.quit();
    });
    poll.start(1);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return predicate();
}

template <typename T> QCoro::Task<> Capture(QCoro::Task<T> task, std::shared_ptr<std::optional<T>> into)
{
    *into = co_await task;
}

// Runs the event loop until the task has a result (or the time is up: nullopt).
template <typename T> std::optional<T> Await(QCoro::Task<T> task, int timeoutMs = HangCeilingMs)
{
    auto result = std::make_shared<std::optional<T>>();
    Capture(std::move(task), result);
    RunUntil([&] { return result->has_value(); }, timeoutMs);
    return *result;
}

// Runs the event loop until the job has ended; false when the time is up.
inline bool WaitUntilEnded(const Job& job, int timeoutMs = HangCeilingMs)
{
    return RunUntil([&] { return job.HasEnded(); }, timeoutMs);
}

// Installed as the process starter for its lifetime: holds the spawns of the tools it is told to
// hold until Release (or the hang ceiling), and records their process ids, once started, and
// whether one was started on the GUI thread (which it does not hold: nothing could release it).
// What it records outlives it, since a tool thread may still be leaving the starter as it goes.
class HeldSpawns final
{
public:
    // standIn, when given, is the program started in place of each held tool.
    explicit HeldSpawns(std::function<bool(const ToolRequest&)> holds = {}, QString standIn = {})
    {
        ProcessStarter::Install([state = mState, holds, standIn](ChildProcess& process, const ToolRequest& request) {
            const bool held = !holds || holds(request);
            if (held && QThread::currentThread() == QCoreApplication::instance()->thread())
                state->OnGuiThread = true;
            else if (held && ++state->Held > 0)
                state->Gate.tryAcquire(1, HangCeilingMs);
            ToolRequest started = request;
            if (held && !standIn.isEmpty())
                started.Program = standIn;
            ProcessStarter::StartDirectly(process, started);
            if (held) {
                const QMutexLocker lock(&state->Lock);
                state->Pids << process.ProcessId();
            }
        });
    }
    ~HeldSpawns()
    {
        Release();
        ProcessStarter::Install({});
    }
    HeldSpawns(const HeldSpawns&) = delete;
    HeldSpawns& operator=(const HeldSpawns&) = delete;

    // Spawns that reached the starter off the GUI thread (held, or released since).
    int Held() const { return mState->Held; }
    bool OnGuiThread() const { return mState->OnGuiThread; }
    void Release() { mState->Gate.release(1 << 20); }
    // The tools started so far (-1: a start that failed).
    QList<qint64> Pids() const
    {
        const QMutexLocker lock(&mState->Lock);
        return mState->Pids;
    }

private:
    struct State
    {
        QSemaphore Gate;
        std::atomic<int> Held{0};
        std::atomic<bool> OnGuiThread{false};
        QMutex Lock;
        QList<qint64> Pids;
    };
    std::shared_ptr<State> mState = std::make_shared<State>();
};

} // namespace JobTestSupport
