/*
 * Runs submitted jobs one after another, starting each from the event loop. Submit queues a
 * request and suspends on its Done list; RunNext builds the job, and OnJobEnded settles the
 * request, which lets the submitter go on with the outcome. mRunning and mCurrent are filled
 * together in RunNext and emptied together in OnJobEnded.
 */
#include "platform/JobQueue.h"

#include "platform/NoNestedLoop.h"
#include "support/Failure.h"

#include <QTimer>

JobQueue::JobQueue(QObject* parent) : QObject(parent) {}

JobQueue::~JobQueue()
{
    for (const auto& request : mWaiting)
        Settle(*request, JobOutcome::NotRun);
    mWaiting.clear();
    if (mCurrent) {
        // From here the job's end no longer reaches OnJobEnded, so its request is settled below
        // instead.
        mCurrent->disconnect(this);
        if (mCurrent->IsRunning())
            qWarning("Kestrel: job queue destroyed while %s was running", qPrintable(mCurrent->Name()));
        // The job may still be unwinding from its ended() signal.
        mCurrent.release()->deleteLater();
    }
    if (mRunning)
        Settle(*mRunning, JobOutcome::Stopped);
    if (mIdle)
        mIdle->ResumeAllLater();
}

QCoro::Task<JobOutcome> JobQueue::Submit(Factory factory)
{
    // The coroutine and the queue share the request, so its outcome can still be read once the
    // queue has let go of it.
    auto request = std::make_shared<Request>();
    request->Make = std::move(factory);
    mWaiting.push_back(request);
    ScheduleNext();
    co_await request->Done.Wait();
    co_return request->Outcome;
}

bool JobQueue::IsBusy() const
{
    return mRunning || !mWaiting.empty();
}

QCoro::Task<> JobQueue::Stop()
{
    for (const auto& request : mWaiting)
        Settle(*request, JobOutcome::NotRun);
    mWaiting.clear();
    if (!mRunning)
        co_return;
    // Overlapping Stop calls share one list, so the same end wakes them all.
    if (!mIdle)
        mIdle = std::make_unique<CoroutineWaitList>();
    CoroutineWaitList* idle = mIdle.get();
    mCurrent->RequestStop();
    co_await idle->Wait();
}

void JobQueue::ScheduleNext()
{
    // The next job starts from the event loop, never inside the end of the one before.
    if (mNextScheduled || mRunning)
        return;
    // Several submits in one turn lead to a single RunNext.
    mNextScheduled = true;
    QTimer::singleShot(0, this, &JobQueue::RunNext);
}

void JobQueue::RunNext()
{
    mNextScheduled = false;
    // What a job takes from its window at its turn is taken without waiting for the user.
    const NoNestedLoop noWaiting;
    while (!mRunning && !mWaiting.empty()) {
        std::shared_ptr<Request> request = mWaiting.front();
        mWaiting.pop_front();
        std::unique_ptr<Job> job;
        if (request->Make)
            job = CatchAll(QStringLiteral("JobQueue.RunNext"), [&] { return request->Make(); });
        if (!job) {
            Settle(*request, JobOutcome::NotRun);
            continue;
        }
        mRunning = request;
        mCurrent = std::move(job);
        // Connected before Start, so a job that ends inside Start is noticed too.
        connect(mCurrent.get(), &Job::ended, this, &JobQueue::OnJobEnded);
        mCurrent->Start();
        return;
    }
    // Reached when no job was started: the remaining requests gave none, or Stop emptied the queue
    // before this turn.
    if (!mRunning && mWaiting.empty()) {
        if (mIdle)
            std::exchange(mIdle, nullptr)->ResumeAllLater();
        Q_EMIT idle();
    }
}

void JobQueue::OnJobEnded(JobOutcome outcome)
{
    // Both members are emptied before anyone is told, so a slot of jobEnded may submit again and
    // finds no current job.
    std::unique_ptr<Job> job = std::move(mCurrent);
    std::shared_ptr<Request> request = std::move(mRunning);
    const QString name = job->Name();
    // ended() is emitted from inside the job's run, which finishes after this returns.
    job.release()->deleteLater();
    Settle(*request, outcome);
    Q_EMIT jobEnded(name, outcome);
    if (mWaiting.empty()) {
        if (mIdle)
            std::exchange(mIdle, nullptr)->ResumeAllLater();
        Q_EMIT idle();
    } else {
        ScheduleNext();
    }
}

void JobQueue::Settle(Request& request, JobOutcome outcome)
{
    // A request that is already done keeps its first outcome.
    if (request.Done.IsDone())
        return;
    request.Outcome = outcome;
    request.Done.ResumeAllLater();
}
