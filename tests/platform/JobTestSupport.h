#pragma once

// Helpers for tests that run jobs: a job whose body is a lambda, and a way to wait for a
// coroutine's result from a test without a nested event loop of our own.
#include "common/HangCeiling.h"
#include "platform/Job.h"

#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <QCoro/QCoroTask>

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

} // namespace JobTestSupport
