#pragma once

#include "platform/ChildProcess.h"
#include "platform/ToolRequest.h"
#include "platform/ToolResult.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

// Runs one tool to its end without blocking the event loop: combined output, exit status, the
// request's time limit, and cancellation. Emits finished() exactly once, also when the tool
// could not be started.
class ToolRunner final : public QObject
{
    Q_OBJECT

public:
    explicit ToolRunner(ToolRequest request, QObject* parent = nullptr);
    ~ToolRunner() override;

    // Starts the tool through ProcessStarter. finished() may be emitted before this returns
    // when the tool cannot be started at all.
    void Start();
    // Kills the tool (and whatever it started); the result says Cancelled.
    void Cancel();

    bool IsFinished() const { return mFinished; }
    const ToolResult& Result() const { return mResult; }

    // Starts a tool whose outcome nobody reads; the runner goes away when the tool has ended.
    static void RunAndForget(ToolRequest request);

Q_SIGNALS:
    void finished();

private:
    enum class KillReason { None, Timeout, Cancel };

    void ReadOutput();
    void OnFinished();
    void Kill(KillReason reason);
    void Finish(ToolOutcome outcome, int exitStatus, const QString& errorText);

    ToolRequest mRequest;
    ChildProcess mProcess;
    QTimer mTimeout;
    QByteArray mOutput;
    ToolResult mResult;
    KillReason mKillReason = KillReason::None;
    bool mFinished = false;
};
