#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <utility>
#include <vector>

// Coroutines waiting for something that happens once (a job's end, a request's turn). They are
// resumed from the event loop, never from inside the code that reports the event, so whatever
// reported it has finished its own work before the waiters run.
class CoroutineWaitList final
{
public:
    class Awaiter
    {
    public:
        explicit Awaiter(CoroutineWaitList& list) : mList(list) {}
        bool await_ready() const noexcept { return mList.mDone; }
        void await_suspend(std::coroutine_handle<> waiting) { mList.mWaiting.push_back(waiting); }
        void await_resume() const noexcept {}

    private:
        CoroutineWaitList& mList;
    };

    Awaiter Wait() { return Awaiter(*this); }
    bool IsDone() const { return mDone; }

    // Marks the event as happened and resumes every waiter on the next turn of the event loop.
    void ResumeAllLater()
    {
        mDone = true;
        for (std::coroutine_handle<> waiting : std::exchange(mWaiting, {}))
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
    }

private:
    std::vector<std::coroutine_handle<>> mWaiting;
    bool mDone = false;
};
