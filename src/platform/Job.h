#pragma once

#include "platform/CoroutineWaitList.h"
#include "platform/JobStopped.h"
#include "platform/ToolRequest.h"
#include "platform/ToolResult.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroTask>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

class ToolRunner;

// How a job's run ended.
enum class JobOutcome {
    Succeeded, // Run() returned true
    Failed,    // Run() returned false, or an unexpected failure ended it
    Stopped,   // it was asked to stop (its window closed, its user cancelled it) before it ended
    NotRun,    // it never started (its request was dropped)
};

// A background job of a project window: a coroutine on the GUI thread's event loop that runs one
// step at a time. Between its steps (Yield, Sleep, RunTool, RunOffThread) the event loop runs,
// so the window stays responsive; nothing waits in a nested event loop.
//
// A job that is asked to stop (Stop, RequestStop) ends at its next step: a running tool is
// killed, a sleep ends early, and the step throws JobStopped, which unwinds Run() without being
// reported. A job object must outlive its run: stop it and await the end before deleting it.
class Job : public QObject
{
    Q_OBJECT

public:
    explicit Job(QObject* parent = nullptr);
    ~Job() override;

    // Runs Run() up to its first step and returns; the rest runs on the event loop.
    void Start();

    bool HasStarted() const { return mStarted; }
    bool HasEnded() const { return mEnd->Waiters.IsDone(); }
    bool IsRunning() const { return mStarted && !HasEnded(); }
    JobOutcome Outcome() const { return mEnd->Outcome; }

    // Asks the job to end at its next step. A job that has not started will not start.
    void RequestStop();
    bool IsStopRequested() const { return mStopRequested; }
    // Asks the job to stop and waits for its end.
    QCoro::Task<JobOutcome> Stop();
    // Waits for the job's end (at once when it has ended).
    QCoro::Task<JobOutcome> WaitForEnd();

    // Holds the job at its next step until Resume (the activity row's pause button).
    void Suspend();
    void Resume();
    bool IsSuspended() const { return mSuspended; }

    // The name under which an unexpected failure is reported ("<Name>.Run").
    virtual QString Name() const;
    // Why a run that ended Failed failed, as the job reported it to the user; empty when it
    // reported no reason.
    virtual QString FailureReason() const { return {}; }

    // The pool the jobs' work off the GUI thread runs on (RunOffThread, StartOffThread, and what
    // that work spreads over several threads). Not Qt's global pool: the raster engine splits a
    // repaint's fills over that one and waits for them, so a job's file work there would hold the
    // GUI thread. Made on the GUI thread at the first use; it goes with the application object.
    static QThreadPool* WorkPool();

Q_SIGNALS:
    // Emitted once, when the run has ended; the job may be deleted from here.
    void ended(JobOutcome outcome);

protected:
    // The job's body; true when it succeeded.
    virtual QCoro::Task<bool> Run() = 0;

    // Lets the event loop run once.
    QCoro::Task<> Yield();
    // Pauses for ms milliseconds, scaled by JobDelay.
    QCoro::Task<> Sleep(int ms);
    // Waits ms milliseconds, unscaled: for polling something outside the job, not a pause.
    QCoro::Task<> Wait(int ms);
    // The pause after each reported item (JobDelay::ItemPauseMs): lets the window show the item.
    QCoro::Task<> ItemPause();
    // Runs a tool to its end (see ToolRunner). When the job is stopped meanwhile, the tool is
    // killed and the result says Cancelled; the job's next step then ends it.
    //
    // Pass named values to RunTool and RunOffThread, not temporaries: GCC 12 destroys a temporary
    // that has a destructor and lives across a co_await once too often (or never), which corrupts
    // the heap. Both take references and copy what they keep before their first suspension.
    QCoro::Task<ToolResult> RunTool(const ToolRequest& request);
    QCoro::Task<ToolResult> RunTool(const QString& program, const QStringList& arguments,
                                    const QMap<QString, QString>& environment = {},
                                    const QString& workingDirectory = {}, int timeoutMs = 0);
    // Runs work on a pool thread and waits for it; for long file work. The work must not touch
    // any object of the GUI. Its failure is rethrown here.
    template <typename F> auto RunOffThread(const F& work) -> QCoro::Task<std::invoke_result_t<F>>;

    // Several tools or pieces of work at once. StartTool starts a tool and returns without waiting
    // for it; the runner stays the job's: read its Result() once it IsFinished(), then hand it back
    // with ReleaseTool. StartOffThread starts work on a pool thread and returns its future (which
    // rethrows the work's failure). WaitForStarted waits until one of them has ended since the last
    // wait (at once when one has, or when none is outstanding). A stop of the job kills the started
    // tools; started work cannot be interrupted and may outlive the job, so it must own or share
    // whatever it touches.
    ToolRunner* StartTool(const ToolRequest& request);
    void ReleaseTool(ToolRunner* runner);
    template <typename F> auto StartOffThread(const F& work) -> QFuture<std::invoke_result_t<F>>;
    QCoro::Task<> WaitForStarted();
    int StartedToolsRunning() const;

    // Throws JobStopped when the job has been asked to stop.
    void CheckStop() const;
    // Kills the tools the job is waiting for or has started, if any, without stopping the job:
    // their results say Cancelled and the job goes on (a user's cancel of one step).
    void CancelTool();
    bool IsRunningTool() const { return !mTool.isNull() || StartedToolsRunning() > 0; }

private:
    enum class WaitKind { None, Step, Suspended, Tool, Work, Started };

    struct EndState
    {
        JobOutcome Outcome = JobOutcome::NotRun;
        CoroutineWaitList Waiters;
    };

    class Park
    {
    public:
        Park(Job& job, WaitKind kind) : mJob(job), mKind(kind) {}
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiting) noexcept
        {
            mJob.mParked = waiting;
            mJob.mParkedFor = mKind;
        }
        void await_resume() const noexcept {}

    private:
        Job& mJob;
        WaitKind mKind;
    };

    QCoro::Task<> Execute();
    QCoro::Task<> Step(int ms);
    QCoro::Task<> PausePoint();
    void Wake(WaitKind kind);
    void WakeLater(WaitKind kind);
    void End(JobOutcome outcome);
    void StartedEnded();
    void CancelStartedTools();

    std::shared_ptr<EndState> mEnd = std::make_shared<EndState>();
    std::coroutine_handle<> mParked;
    WaitKind mParkedFor = WaitKind::None;
    QTimer mStepTimer;
    bool mStepDue = false;
    QPointer<ToolRunner> mTool;
    QList<QPointer<ToolRunner>> mStartedTools;
    int mStartedWork = 0;
    bool mStartedEnded = false;
    bool mStarted = false;
    bool mStopRequested = false;
    bool mSuspended = false;
};

template <typename F> auto Job::RunOffThread(const F& work) -> QCoro::Task<std::invoke_result_t<F>>
{
    using R = std::invoke_result_t<F>;
    using Value = std::conditional_t<std::is_void_v<R>, std::monostate, R>;
    struct Outcome
    {
        std::optional<Value> Result;
        std::exception_ptr Error;
    };

    CheckStop();
    QFuture<Outcome> future = QtConcurrent::run(WorkPool(), [work]() mutable {
        Outcome outcome;
        try {
            if constexpr (std::is_void_v<R>) {
                work();
                outcome.Result.emplace();
            } else {
                outcome.Result.emplace(work());
            }
        } catch (...) {
            outcome.Error = std::current_exception();
        }
        return outcome;
    });
    QFutureWatcher<Outcome> watcher;
    connect(&watcher, &QFutureWatcherBase::finished, this, [this] { Wake(WaitKind::Work); });
    watcher.setFuture(future);
    while (!future.isFinished())
        co_await Park(*this, WaitKind::Work);
    Outcome outcome = future.result();
    co_await PausePoint();
    CheckStop();
    if (outcome.Error)
        std::rethrow_exception(outcome.Error);
    if constexpr (!std::is_void_v<R>)
        co_return std::move(*outcome.Result);
}

template <typename F> auto Job::StartOffThread(const F& work) -> QFuture<std::invoke_result_t<F>>
{
    CheckStop();
    QFuture<std::invoke_result_t<F>> future = QtConcurrent::run(WorkPool(), work);
    auto* watcher = new QFutureWatcher<std::invoke_result_t<F>>(this);
    ++mStartedWork;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        --mStartedWork;
        watcher->deleteLater();
        StartedEnded();
    });
    watcher->setFuture(future);
    return future;
}

Q_DECLARE_METATYPE(JobOutcome)
