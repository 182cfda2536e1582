#include "platform/Job.h"

#include "platform/JobDelay.h"
#include "platform/NoNestedLoop.h"
#include "platform/ToolRunner.h"
#include "support/Failure.h"

#include <QCoreApplication>
#include <QDebug>

Job::Job(QObject* parent) : QObject(parent)
{
    mStepTimer.setSingleShot(true);
    connect(&mStepTimer, &QTimer::timeout, this, [this] {
        mStepDue = true;
        Wake(WaitKind::Step);
    });
}

Job::~Job()
{
    if (IsRunning()) {
        // The suspended run can no longer be resumed safely; it is abandoned. Those waiting for
        // the end still hear of it.
        qWarning("Kestrel: job %s deleted while it was running", qPrintable(Name()));
        mParked = {};
        if (mTool)
            mTool->Cancel();
        CancelStartedTools();
        mEnd->Outcome = JobOutcome::Stopped;
        mEnd->Waiters.ResumeAllLater();
    }
}

QThreadPool* Job::WorkPool()
{
    static QPointer<QThreadPool> pool;
    if (!pool)
        pool = new QThreadPool(QCoreApplication::instance());
    return pool;
}

QString Job::Name() const
{
    return QString::fromLatin1(metaObject()->className());
}

void Job::Start()
{
    if (mStarted || HasEnded())
        return;
    mStarted = true;
    // A job is waited on (by its queue, often by the IDE): none of its steps waits for the user.
    const NoNestedLoop noWaiting;
    Execute();
}

void Job::RequestStop()
{
    if (mStopRequested || HasEnded())
        return;
    mStopRequested = true;
    if (!mStarted) {
        End(JobOutcome::Stopped);
        return;
    }
    // Their ends wake a job waiting for them.
    CancelStartedTools();
    switch (mParkedFor) {
    case WaitKind::Step:
        mStepTimer.start(0);
        break;
    case WaitKind::Suspended:
        WakeLater(WaitKind::Suspended);
        break;
    case WaitKind::Tool:
        if (mTool)
            mTool->Cancel();
        break;
    case WaitKind::Started:
        // Started work need not end first: it owns what it touches.
        if (StartedToolsRunning() == 0)
            WakeLater(WaitKind::Started);
        break;
    case WaitKind::Work: // the pool thread cannot be interrupted; the step ends when it returns
    case WaitKind::None:
        break;
    }
}

QCoro::Task<JobOutcome> Job::Stop()
{
    RequestStop();
    co_return co_await WaitForEnd();
}

QCoro::Task<JobOutcome> Job::WaitForEnd()
{
    // The end state outlives the job, so a waiter never reads a deleted job.
    const std::shared_ptr<EndState> end = mEnd;
    co_await end->Waiters.Wait();
    co_return end->Outcome;
}

void Job::Suspend()
{
    mSuspended = true;
}

void Job::Resume()
{
    if (!mSuspended)
        return;
    mSuspended = false;
    WakeLater(WaitKind::Suspended);
}

void Job::CheckStop() const
{
    if (mStopRequested)
        throw JobStopped();
}

void Job::CancelTool()
{
    if (mTool)
        mTool->Cancel();
    CancelStartedTools();
}

void Job::CancelStartedTools()
{
    // A copy: a runner that cannot be killed any more ends inside Cancel.
    const QList<QPointer<ToolRunner>> started = mStartedTools;
    for (const QPointer<ToolRunner>& runner : started)
        if (runner && !runner->IsFinished())
            runner->Cancel();
}

ToolRunner* Job::StartTool(const ToolRequest& request)
{
    CheckStop();
    auto* runner = new ToolRunner(request, this);
    mStartedTools.append(runner);
    // Queued, so that a tool that fails at once is heard of at the next wait, not inside this call.
    connect(runner, &ToolRunner::finished, this, &Job::StartedEnded, Qt::QueuedConnection);
    runner->Start();
    return runner;
}

void Job::ReleaseTool(ToolRunner* runner)
{
    mStartedTools.removeAll(runner);
    if (runner)
        runner->deleteLater();
}

int Job::StartedToolsRunning() const
{
    int running = 0;
    for (const QPointer<ToolRunner>& runner : mStartedTools)
        running += runner && !runner->IsFinished() ? 1 : 0;
    return running;
}

QCoro::Task<> Job::WaitForStarted()
{
    CheckStop();
    const auto outstanding = [this] { return mStartedWork > 0 || StartedToolsRunning() > 0; };
    while (!mStartedEnded && !mStopRequested && outstanding())
        co_await Park(*this, WaitKind::Started);
    mStartedEnded = false;
    CheckStop();
    co_await PausePoint();
    CheckStop();
}

void Job::StartedEnded()
{
    mStartedEnded = true;
    Wake(WaitKind::Started);
}

QCoro::Task<> Job::Yield()
{
    co_await Step(0);
}

QCoro::Task<> Job::Sleep(int ms)
{
    co_await Step(JobDelay::Scaled(ms));
}

QCoro::Task<> Job::Wait(int ms)
{
    co_await Step(ms);
}

QCoro::Task<> Job::ItemPause()
{
    co_await Step(JobDelay::ItemPauseMs());
}

QCoro::Task<ToolResult> Job::RunTool(const ToolRequest& request)
{
    CheckStop();
    auto* runner = new ToolRunner(request, this);
    mTool = runner;
    // Queued, so that a tool that fails at once does not resume the job inside Start().
    connect(
        runner, &ToolRunner::finished, this, [this] { Wake(WaitKind::Tool); }, Qt::QueuedConnection);
    runner->Start();
    while (!runner->IsFinished())
        co_await Park(*this, WaitKind::Tool);
    mTool = nullptr;
    ToolResult result = runner->Result();
    runner->deleteLater();
    co_await PausePoint();
    co_return result;
}

QCoro::Task<ToolResult> Job::RunTool(const QString& program, const QStringList& arguments,
                                     const QMap<QString, QString>& environment, const QString& workingDirectory,
                                     int timeoutMs)
{
    ToolRequest request;
    request.Program = program;
    request.Arguments = arguments;
    request.Environment = environment;
    request.WorkingDirectory = workingDirectory;
    request.TimeoutMs = timeoutMs;
    co_return co_await RunTool(request);
}

QCoro::Task<> Job::Step(int ms)
{
    CheckStop();
    mStepDue = false;
    mStepTimer.start(ms);
    while (!mStepDue)
        co_await Park(*this, WaitKind::Step);
    CheckStop();
    co_await PausePoint();
    CheckStop();
}

QCoro::Task<> Job::PausePoint()
{
    while (mSuspended && !mStopRequested)
        co_await Park(*this, WaitKind::Suspended);
}

void Job::Wake(WaitKind kind)
{
    if (!mParked || mParkedFor != kind)
        return;
    const std::coroutine_handle<> parked = std::exchange(mParked, {});
    mParkedFor = WaitKind::None;
    const NoNestedLoop noWaiting;
    parked.resume();
}

void Job::WakeLater(WaitKind kind)
{
    QTimer::singleShot(0, this, [this, kind] { Wake(kind); });
}

QCoro::Task<> Job::Execute()
{
    JobOutcome outcome = JobOutcome::Failed;
    try {
        const bool succeeded = co_await Run();
        outcome = mStopRequested ? JobOutcome::Stopped : succeeded ? JobOutcome::Succeeded : JobOutcome::Failed;
    } catch (const JobStopped&) {
        outcome = JobOutcome::Stopped;
    } catch (const std::exception& e) {
        ReportUnexpectedFailure(e, Name() + QStringLiteral(".Run"));
        outcome = mStopRequested ? JobOutcome::Stopped : JobOutcome::Failed;
    } catch (...) {
        ReportUnexpectedFailure(Failure(QStringLiteral("Unknown failure")), Name() + QStringLiteral(".Run"));
        outcome = JobOutcome::Failed;
    }
    End(outcome);
}

void Job::End(JobOutcome outcome)
{
    if (HasEnded())
        return;
    mEnd->Outcome = outcome;
    mEnd->Waiters.ResumeAllLater();
    Q_EMIT ended(outcome);
}
