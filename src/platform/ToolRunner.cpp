#include "platform/ToolRunner.h"

#include "platform/ChildProcess.h"
#include "platform/ProcessStarter.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>
#include <QTimer>

#include <atomic>
#include <cstring>
#include <functional>

namespace {
// A tool whose outcome nobody reads must still not live forever.
constexpr int kForgottenToolLimitMs = 60 * 1000;

bool ProgramExists(const QString& program)
{
    if (program.contains(QLatin1Char('/')))
        return QFileInfo::exists(program);
    return !QStandardPaths::findExecutable(program).isEmpty();
}

class ToolRun;
} // namespace

// What a runner and its tool's thread share. The runner may go while the tool runs or is still to
// be started, so the tool's side reaches it only through here.
struct ToolRunner::Link
{
    QMutex Mutex;
    ToolRunner* Runner = nullptr; // under Mutex; null once the runner has gone
    // The runner cancelled or went: a tool not started yet is not started.
    std::atomic<bool> Stopped{false};
    ToolThreads::Slot Slot = -1;
    // Set before the tool is handed to its thread.
    bool Streaming = false;
    ToolRun* Run = nullptr; // touched on the tool's thread only

    // Hands the result to the runner's thread, unless the runner has gone.
    void Deliver(const ToolResult& result)
    {
        Send([result](ToolRunner* runner) { runner->Finish(result); });
    }
    void DeliverStarted(qint64 processId)
    {
        Send([processId](ToolRunner* runner) {
            runner->mProcessId = processId;
            Q_EMIT runner->started();
        });
    }
    void DeliverOutput(const QByteArray& piece)
    {
        Send([piece](ToolRunner* runner) {
            if (!runner->mFinished)
                Q_EMIT runner->outputArrived(piece);
        });
    }

private:
    // Calls in order on the runner's thread, unless the runner has gone.
    void Send(std::function<void(ToolRunner*)> call)
    {
        const QMutexLocker lock(&Mutex);
        if (!Runner)
            return;
        // Posted while the runner cannot go (its destructor takes the lock); once it has gone, the
        // posted call goes with it.
        ToolRunner* runner = Runner;
        QMetaObject::invokeMethod(
            runner, [runner, call = std::move(call)] { call(runner); }, Qt::QueuedConnection);
    }
};

namespace {

// One tool on its thread: the process, its output, its time limit, and why it was killed.
class ToolRun final : public QObject
{
public:
    ToolRun(ToolRequest request, std::shared_ptr<ToolRunner::Link> link, QObject* home)
        : QObject(home), mRequest(std::move(request)), mLink(std::move(link))
    {
        mResult.Program = mRequest.Program;
        mTimeout.setSingleShot(true);
        connect(&mTimeout, &QTimer::timeout, this, [this] { Kill(KillReason::Timeout); });
        connect(&mProcess, &ChildProcess::readyRead, this, &ToolRun::ReadOutput);
        connect(&mProcess, &ChildProcess::finished, this, &ToolRun::OnFinished);
    }

    // Gone with its thread's end while the tool still runs: mProcess kills and reaps it.
    ~ToolRun() override
    {
        mProcess.disconnect(this);
        if (mLink->Run == this)
            mLink->Run = nullptr;
    }

    void Begin()
    {
        ProcessStarter::Start(mProcess, mRequest);
        if (mProcess.CurrentState() == ChildProcess::State::FailedToStart)
            Finish(ToolOutcome::DidNotStart, -1,
                   ProgramExists(mRequest.Program) ? mProcess.ErrorText() : QStringLiteral("not found"));
        // A starter that started nothing would otherwise leave the caller waiting for ever.
        else if (mProcess.CurrentState() == ChildProcess::State::NotStarted)
            Finish(ToolOutcome::DidNotStart, -1, QStringLiteral("not started"));
        else {
            if (mLink->Streaming)
                mLink->DeliverStarted(mProcess.ProcessId());
            if (mRequest.TimeoutMs > 0)
                mTimeout.start(mRequest.TimeoutMs);
        }
    }

    void Cancel()
    {
        if (mFinished)
            return;
        if (!mProcess.IsRunning())
            Finish(ToolOutcome::Cancelled, -1, {});
        else
            Kill(KillReason::Cancel);
    }

private:
    enum class KillReason { None, Timeout, Cancel };

    void ReadOutput()
    {
        const QByteArray chunk = mProcess.ReadAll();
        if (mLink->Streaming) {
            if (!chunk.isEmpty())
                mLink->DeliverOutput(chunk);
            return;
        }
        const qsizetype room = mRequest.OutputLimit - mOutput.size();
        if (chunk.size() > room) {
            mOutput.append(chunk.left(qMax<qsizetype>(room, 0)));
            mResult.OutputTruncated = true;
        } else {
            mOutput.append(chunk);
        }
    }

    void OnFinished()
    {
        ReadOutput();
        switch (mKillReason) {
        case KillReason::Timeout:
            Finish(ToolOutcome::TimedOut, -1, {});
            return;
        case KillReason::Cancel:
            Finish(ToolOutcome::Cancelled, -1, {});
            return;
        case KillReason::None:
            break;
        }
        if (mProcess.Crashed())
            Finish(ToolOutcome::Crashed, -1, QString::fromLocal8Bit(::strsignal(mProcess.Signal())));
        else
            Finish(ToolOutcome::Exited, mProcess.ExitCode(), {});
    }

    void Kill(KillReason reason)
    {
        if (!mProcess.IsRunning())
            return;
        mKillReason = reason;
        // The tool leads its own process group, so this also ends what it started.
        mProcess.KillGroup();
    }

    void Finish(ToolOutcome outcome, int exitStatus, const QString& errorText)
    {
        if (mFinished)
            return;
        mFinished = true;
        mTimeout.stop();
        mResult.Outcome = outcome;
        mResult.ExitStatus = exitStatus;
        mResult.ErrorText = errorText;
        mResult.Output = QString::fromLocal8Bit(mOutput);
        mOutput.clear();
        mLink->Run = nullptr;
        mLink->Deliver(mResult);
        ToolThreads::Done(mLink->Slot);
        // From inside the process's own signal: it goes once that has returned.
        deleteLater();
    }

    ToolRequest mRequest;
    std::shared_ptr<ToolRunner::Link> mLink;
    ChildProcess mProcess;
    QTimer mTimeout;
    QByteArray mOutput;
    ToolResult mResult;
    KillReason mKillReason = KillReason::None;
    bool mFinished = false;
};

} // namespace

ToolRunner::ToolRunner(ToolRequest request, QObject* parent)
    : QObject(parent), mRequest(std::move(request)), mLink(std::make_shared<Link>())
{
    mLink->Runner = this;
    mResult.Program = mRequest.Program;
}

ToolRunner::~ToolRunner()
{
    {
        const QMutexLocker lock(&mLink->Mutex);
        mLink->Runner = nullptr;
    }
    if (mStarted && !mFinished)
        StopTool();
}

void ToolRunner::StreamOutput()
{
    if (!mStarted)
        mLink->Streaming = true;
}

void ToolRunner::Start()
{
    if (mStarted || mFinished)
        return;
    mStarted = true;
    mSlot = ToolThreads::Pick();
    mLink->Slot = mSlot;
    const bool handed = ToolThreads::Post(mSlot, [link = mLink, request = mRequest](QObject* home) {
        if (link->Stopped.load()) {
            ToolResult cancelled;
            cancelled.Program = request.Program;
            cancelled.Outcome = ToolOutcome::Cancelled;
            link->Deliver(cancelled);
            ToolThreads::Done(link->Slot);
            return;
        }
        auto* run = new ToolRun(request, link, home);
        link->Run = run;
        run->Begin();
    });
    // Only once the application object has gone.
    if (!handed)
        FinishLater(ToolOutcome::DidNotStart, QStringLiteral("not started"));
}

void ToolRunner::Cancel()
{
    if (mFinished)
        return;
    if (!mStarted) {
        ToolResult cancelled = mResult;
        cancelled.Outcome = ToolOutcome::Cancelled;
        Finish(cancelled);
        return;
    }
    StopTool();
}

void ToolRunner::StopTool()
{
    mLink->Stopped = true;
    ToolThreads::Post(mSlot, [link = mLink](QObject*) {
        if (link->Run)
            link->Run->Cancel();
    });
}

void ToolRunner::RunAndForget(ToolRequest request)
{
    if (request.TimeoutMs <= 0)
        request.TimeoutMs = kForgottenToolLimitMs;
    // The application object owns the runner: one whose tool still runs when the program ends goes
    // with it (and the tool with the tool threads), since its end is then never heard.
    auto* runner = new ToolRunner(std::move(request), QCoreApplication::instance());
    connect(runner, &ToolRunner::finished, runner, &QObject::deleteLater);
    runner->Start();
}

void ToolRunner::FinishLater(ToolOutcome outcome, const QString& errorText)
{
    ToolResult result = mResult;
    result.Outcome = outcome;
    result.ErrorText = errorText;
    QMetaObject::invokeMethod(
        this, [this, result] { Finish(result); }, Qt::QueuedConnection);
}

void ToolRunner::Finish(const ToolResult& result)
{
    if (mFinished)
        return;
    mFinished = true;
    mResult = result;
    Q_EMIT finished();
}
