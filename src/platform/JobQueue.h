#pragma once

#include "platform/CoroutineWaitList.h"
#include "platform/Job.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <deque>
#include <functional>
#include <memory>

// The jobs of one project window: they run one at a time, in the order they were asked for
// (first asked, first run). A request is a factory, called when the request's turn comes, so a
// job can take what it needs (a snapshot of the window's settings) at its start and not when it
// was asked for.
class JobQueue final : public QObject
{
    Q_OBJECT

public:
    using Factory = std::function<std::unique_ptr<Job>()>;

    explicit JobQueue(QObject* parent = nullptr);
    // Requests still waiting end as NotRun. A running job must have ended (see Stop).
    ~JobQueue() override;

    // Asks for a job and waits until it has ended. The request is queued before this returns
    // its task, so dropping the task without awaiting it still runs the job. A factory that
    // returns no job ends the request as NotRun.
    QCoro::Task<JobOutcome> Submit(Factory factory);

    // A job runs or a request waits (the window's "Processing").
    bool IsBusy() const;
    Job* Current() const { return mCurrent.get(); }
    qsizetype WaitingCount() const { return static_cast<qsizetype>(mWaiting.size()); }

    // For a closing window: drops the waiting requests (NotRun), stops the running job at its
    // next step and waits until it has ended.
    QCoro::Task<> Stop();

Q_SIGNALS:
    // Each job's end: its name and whether it ended well.
    void jobEnded(const QString& name, JobOutcome outcome);
    // Nothing runs and nothing waits any more.
    void idle();

private:
    struct Request
    {
        Factory Make;
        JobOutcome Outcome = JobOutcome::NotRun;
        CoroutineWaitList Done;
    };

    void ScheduleNext();
    void RunNext();
    void OnJobEnded(JobOutcome outcome);
    static void Settle(Request& request, JobOutcome outcome);

    std::deque<std::shared_ptr<Request>> mWaiting;
    std::shared_ptr<Request> mRunning;
    std::unique_ptr<Job> mCurrent;
    std::unique_ptr<CoroutineWaitList> mIdle;
    bool mNextScheduled = false;
};
