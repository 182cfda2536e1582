/*
 * Runs one ToolRunner at a time and passes its output on as decoded text. mRunner is set from
 * Start until Stop or Ended takes it out, and both cut the runner's connections before letting it
 * go, so a dropped tool can no longer report here.
 */
#include "activity/SyslogWatch.h"

#include "platform/ToolRequest.h"
#include "platform/ToolRunner.h"

#include <utility>

SyslogWatch::SyslogWatch(QObject* parent) : QObject(parent), mDecoder(QStringDecoder::Utf8) {}

SyslogWatch::~SyslogWatch()
{
    Stop();
}

void SyslogWatch::Start(const ToolRequest& request)
{
    Stop();
    // Drops the bytes of an unfinished character that the previous tool may have left behind.
    mDecoder.resetState();
    mRunner = new ToolRunner(request, this);
    mRunner->StreamOutput();
    connect(mRunner, &ToolRunner::outputArrived, this, &SyslogWatch::ReadOutput);
    connect(mRunner, &ToolRunner::finished, this, &SyslogWatch::Ended);
    mRunner->Start();
}

void SyslogWatch::Stop()
{
    if (!mRunner)
        return;
    ToolRunner* runner = std::exchange(mRunner, nullptr);
    runner->disconnect(this);
    // The runner's going has the tool's group killed and reaped on its tool thread.
    delete runner;
}

bool SyslogWatch::IsRunning() const
{
    return mRunner && !mRunner->IsFinished();
}

qint64 SyslogWatch::ProcessId() const
{
    return mRunner ? mRunner->ProcessId() : 0;
}

void SyslogWatch::ReadOutput(const QByteArray& piece)
{
    const QString text = mDecoder.decode(piece);
    // A piece that ends inside a character can decode to nothing yet.
    if (!text.isEmpty())
        Q_EMIT textArrived(text);
}

void SyslogWatch::Ended()
{
    // Cleared before the signal below, so a slot that calls Start again finds no runner to stop.
    ToolRunner* runner = std::exchange(mRunner, nullptr);
    runner->disconnect(this);
    // From inside the runner's own signal: it goes once that has returned.
    runner->deleteLater();
    if (runner->Result().Outcome == ToolOutcome::DidNotStart)
        Q_EMIT failedToStart(runner->Result().ErrorText);
}
