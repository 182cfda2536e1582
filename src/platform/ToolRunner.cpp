#include "platform/ToolRunner.h"

#include "platform/ProcessStarter.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <signal.h>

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
    mProcess.setProcessChannelMode(QProcess::MergedChannels);
    connect(&mProcess, &QProcess::readyRead, this, &ToolRunner::ReadOutput);
    connect(&mProcess, &QProcess::finished, this, &ToolRunner::OnFinished);
    connect(&mProcess, &QProcess::errorOccurred, this, &ToolRunner::OnError);
}

ToolRunner::~ToolRunner()
{
    if (mProcess.state() != QProcess::NotRunning) {
        mProcess.disconnect(this);
        Kill(KillReason::Cancel);
        mProcess.waitForFinished(1000);
    }
}

void ToolRunner::Start()
{
    ProcessStarter::Start(mProcess, mRequest);
    // A starter that started nothing would otherwise leave the caller waiting for ever.
    if (!mFinished && mProcess.state() == QProcess::NotRunning)
        Finish(ToolOutcome::DidNotStart, -1, QStringLiteral("not started"));
    if (!mFinished && mRequest.TimeoutMs > 0)
        mTimeout.start(mRequest.TimeoutMs);
}

void ToolRunner::Cancel()
{
    if (mFinished)
        return;
    if (mProcess.state() == QProcess::NotRunning)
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
    const QByteArray chunk = mProcess.readAll();
    const qsizetype room = mRequest.OutputLimit - mOutput.size();
    if (chunk.size() > room) {
        mOutput.append(chunk.left(qMax<qsizetype>(room, 0)));
        mResult.OutputTruncated = true;
    } else {
        mOutput.append(chunk);
    }
}

void ToolRunner::OnFinished(int exitCode, QProcess::ExitStatus status)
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
    if (status == QProcess::CrashExit)
        Finish(ToolOutcome::Crashed, -1, mProcess.errorString());
    else
        Finish(ToolOutcome::Exited, exitCode, {});
}

void ToolRunner::OnError(QProcess::ProcessError error)
{
    // Every other error is followed by finished(), which decides the outcome.
    if (error != QProcess::FailedToStart || mFinished)
        return;
    Finish(ToolOutcome::DidNotStart, -1,
           ProgramExists(mRequest.Program) ? mProcess.errorString() : QStringLiteral("not found"));
}

void ToolRunner::Kill(KillReason reason)
{
    if (mProcess.state() == QProcess::NotRunning)
        return;
    mKillReason = reason;
    const qint64 pid = mProcess.processId();
    // The tool leads its own process group (ProcessStarter), so this also ends what it started.
    if (pid > 0)
        ::kill(static_cast<pid_t>(-pid), SIGKILL);
    mProcess.kill();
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
