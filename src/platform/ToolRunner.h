#pragma once

#include "platform/ToolRequest.h"
#include "platform/ToolResult.h"
#include "platform/ToolThreads.h"

#include <QObject>

#include <memory>

// Runs one tool to its end without blocking the event loop: combined output, exit status, the
// request's time limit, and cancellation. The tool is started and watched on a tool thread
// (ToolThreads), since a spawn holds its caller until the child has started; this object, on the
// thread that made it, only hears that the tool ended. Emits finished() exactly once, on a later
// turn of the event loop, also when the tool could not be started (but at once for a cancel before
// Start).
class ToolRunner final : public QObject
{
    Q_OBJECT

public:
    explicit ToolRunner(ToolRequest request, QObject* parent = nullptr);
    // A tool still running, or still to be started, is killed with its group (and reaped) on its
    // thread; its end is heard by no one.
    ~ToolRunner() override;

    // Hands the tool to a tool thread, which starts it through ProcessStarter.
    void Start();
    // Kills the tool (and whatever it started); a tool not started yet is not started. The result
    // says Cancelled, unless the tool had ended by itself before the kill reached it.
    void Cancel();

    // Before Start: the output is handed over piece by piece as it arrives (outputArrived) rather
    // than kept for the result, and started() tells when the tool runs; for a tool that runs until
    // it is stopped.
    void StreamOutput();

    bool IsFinished() const { return mFinished; }
    const ToolResult& Result() const { return mResult; }
    // The tool's process once started() has been emitted (only while streaming); 0 before.
    qint64 ProcessId() const { return mProcessId; }

    // Starts a tool whose outcome nobody reads; the runner goes away when the tool has ended, or
    // with the application object.
    static void RunAndForget(ToolRequest request);

    // What the runner shares with its tool's thread (ToolRunner.cpp).
    struct Link;

Q_SIGNALS:
    void finished();
    // Only while streaming: the tool runs; a piece of its output (standard output and error).
    // Both come before finished().
    void started();
    void outputArrived(const QByteArray& piece);

private:
    void Finish(const ToolResult& result);
    void FinishLater(ToolOutcome outcome, const QString& errorText);
    // Asks the tool's thread to kill the tool; one not started yet is not started.
    void StopTool();

    ToolRequest mRequest;
    std::shared_ptr<Link> mLink;
    ToolThreads::Slot mSlot = -1;
    ToolResult mResult;
    qint64 mProcessId = 0;
    bool mStarted = false;
    bool mFinished = false;
};
