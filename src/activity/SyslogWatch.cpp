#include "activity/SyslogWatch.h"

#include "platform/ProcessStarter.h"
#include "platform/ToolRequest.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <signal.h>

namespace {
// A killed process is gone at once; this only bounds a system that does not answer.
constexpr int kStopWaitMs = 2000;
} // namespace

SyslogWatch::SyslogWatch(QObject* parent) : QObject(parent), mDecoder(QStringDecoder::Utf8) {}

SyslogWatch::~SyslogWatch()
{
    Stop();
}

void SyslogWatch::Start(const ToolRequest& request)
{
    Stop();
    mDecoder.resetState();
    mProcess = new QProcess(this);
    mProcess->setProcessChannelMode(QProcess::MergedChannels);
    connect(mProcess, &QProcess::readyRead, this, &SyslogWatch::ReadOutput);
    connect(mProcess, &QProcess::errorOccurred, this, &SyslogWatch::OnError);
    mProgram = request.Program;
    ProcessStarter::Start(*mProcess, request);
    // A starter that started nothing says nothing either.
    if (mProcess && mProcess->state() == QProcess::NotRunning && mProcess->error() != QProcess::FailedToStart)
        Q_EMIT failedToStart(QStringLiteral("not started"));
}

void SyslogWatch::Stop()
{
    if (!mProcess)
        return;
    QProcess* process = std::exchange(mProcess, nullptr);
    process->disconnect(this);
    if (process->state() != QProcess::NotRunning) {
        const qint64 pid = process->processId();
        // The tool leads its own process group (ProcessStarter), so this also ends what it started.
        if (pid > 0)
            ::kill(static_cast<pid_t>(-pid), SIGKILL);
        process->kill();
        process->waitForFinished(kStopWaitMs);
    }
    delete process;
}

bool SyslogWatch::IsRunning() const
{
    return mProcess && mProcess->state() != QProcess::NotRunning;
}

qint64 SyslogWatch::ProcessId() const
{
    return mProcess ? mProcess->processId() : 0;
}

void SyslogWatch::OnError(QProcess::ProcessError error)
{
    if (error != QProcess::FailedToStart)
        return;
    const bool missing = mProgram.contains(QLatin1Char('/')) ? !QFileInfo::exists(mProgram)
                                                             : QStandardPaths::findExecutable(mProgram).isEmpty();
    Q_EMIT failedToStart(missing ? QStringLiteral("not found") : mProcess->errorString());
}

void SyslogWatch::ReadOutput()
{
    const QByteArray bytes = mProcess->readAll();
    if (bytes.isEmpty())
        return;
    const QString text = mDecoder.decode(bytes);
    if (!text.isEmpty())
        Q_EMIT textArrived(text);
}
