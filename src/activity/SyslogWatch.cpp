#include "activity/SyslogWatch.h"

#include "platform/ChildProcess.h"
#include "platform/ProcessStarter.h"
#include "platform/ToolRequest.h"

#include <QFileInfo>
#include <QStandardPaths>

SyslogWatch::SyslogWatch(QObject* parent) : QObject(parent), mDecoder(QStringDecoder::Utf8) {}

SyslogWatch::~SyslogWatch()
{
    Stop();
}

void SyslogWatch::Start(const ToolRequest& request)
{
    Stop();
    mDecoder.resetState();
    mProcess = new ChildProcess(this);
    connect(mProcess, &ChildProcess::readyRead, this, &SyslogWatch::ReadOutput);
    const QString program = request.Program;
    ProcessStarter::Start(*mProcess, request);
    switch (mProcess->CurrentState()) {
    case ChildProcess::State::FailedToStart: {
        const bool missing = program.contains(QLatin1Char('/')) ? !QFileInfo::exists(program)
                                                                : QStandardPaths::findExecutable(program).isEmpty();
        const QString reason = missing ? QStringLiteral("not found") : mProcess->ErrorText();
        Stop();
        Q_EMIT failedToStart(reason);
        break;
    }
    case ChildProcess::State::NotStarted:
        // A starter that started nothing says nothing either.
        Stop();
        Q_EMIT failedToStart(QStringLiteral("not started"));
        break;
    case ChildProcess::State::Running:
    case ChildProcess::State::Finished:
        break;
    }
}

void SyslogWatch::Stop()
{
    if (!mProcess)
        return;
    ChildProcess* process = std::exchange(mProcess, nullptr);
    process->disconnect(this);
    // The tool leads its own process group: deleting the process kills the group and reaps the tool.
    delete process;
}

bool SyslogWatch::IsRunning() const
{
    return mProcess && mProcess->IsRunning();
}

qint64 SyslogWatch::ProcessId() const
{
    return mProcess ? mProcess->ProcessId() : 0;
}

void SyslogWatch::ReadOutput()
{
    const QByteArray bytes = mProcess->ReadAll();
    if (bytes.isEmpty())
        return;
    const QString text = mDecoder.decode(bytes);
    if (!text.isEmpty())
        Q_EMIT textArrived(text);
}
