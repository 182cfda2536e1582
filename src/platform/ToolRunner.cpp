#include "platform/ToolRunner.h"

#include "platform/ProcessStarter.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <cstring>

namespace {
// A tool whose outcome nobody reads must still not live forever.
constexpr int kForgottenToolLimitMs = 60 * 1000;

bool ProgramExists(const QString& program)
{
    if (program.contains(QLatin1Char('/')))
        return QFileInfo::exists(program);
    return !QStandardPaths::findExecutable(program).isEmpty();
}
} // namespace

ToolRunner::ToolRunner(ToolRequest request, QObject* parent) : QObject(parent), mRequest(std::move(request))
{
    mResult.Program = mRequest.Program;
    mTimeout.setSingleShot(true);
    connect(&mTimeout, &QTimer::timeout, this, [this] { Kill(KillReason::Timeout); });
    connect(&mProcess, &ChildProcess::readyRead, this, &ToolRunner::ReadOutput);
    connect(&mProcess, &ChildProcess::finished, this, &ToolRunner::OnFinished);
}

ToolRunner::~ToolRunner()
{
    // mProcess kills and reaps a tool still running.
    mProcess.disconnect(this);
}

void ToolRunner::Start()
{
    ProcessStarter::Start(mProcess, mRequest);
    if (!mFinished && mProcess.CurrentState() == ChildProcess::State::FailedToStart)
        Finish(ToolOutcome::DidNotStart, -1,
               ProgramExists(mRequest.Program) ? mProcess.ErrorText() : QStringLiteral("not found"));
    // A starter that started nothing would otherwise leave the caller waiting for ever.
    if (!mFinished && mProcess.CurrentState() == ChildProcess::State::NotStarted)
        Finish(ToolOutcome::DidNotStart, -1, QStringLiteral("not started"));
    if (!mFinished && mRequest.TimeoutMs > 0)
        mTimeout.start(mRequest.TimeoutMs);
}

void ToolRunner::Cancel()
{
    if (mFinished)
        return;
    if (!mProcess.IsRunning())
        Finish(ToolOutcome::Cancelled, -1, {});
    else
        Kill(KillReason::Cancel);
}

void ToolRunner::RunAndForget(ToolRequest request)
{
    if (request.TimeoutMs <= 0)
        request.TimeoutMs = kForgottenToolLimitMs;
    auto* runner = new ToolRunner(std::move(request));
    connect(runner, &ToolRunner::finished, runner, &QObject::deleteLater);
    runner->Start();
}

void ToolRunner::ReadOutput()
{
    const QByteArray chunk = mProcess.ReadAll();
    const qsizetype room = mRequest.OutputLimit - mOutput.size();
    if (chunk.size() > room) {
        mOutput.append(chunk.left(qMax<qsizetype>(room, 0)));
        mResult.OutputTruncated = true;
    } else {
        mOutput.append(chunk);
    }
}

void ToolRunner::OnFinished()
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

void ToolRunner::Kill(KillReason reason)
{
    if (!mProcess.IsRunning())
        return;
    mKillReason = reason;
    // The tool leads its own process group, so this also ends what it started.
    mProcess.KillGroup();
}

void ToolRunner::Finish(ToolOutcome outcome, int exitStatus, const QString& errorText)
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
    Q_EMIT finished();
}
