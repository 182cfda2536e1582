#pragma once

#include <QString>

// How a tool's run ended. Kept apart because callers report each differently.
enum class ToolOutcome {
    Exited,      // ran to its end; see ExitStatus
    DidNotStart, // missing, not executable, or the system refused to start it
    TimedOut,    // killed after the request's time limit
    Cancelled,   // killed because its job was stopped
    Crashed,     // ended by a signal it did not ask for
};

struct ToolResult
{
    QString Program;
    ToolOutcome Outcome = ToolOutcome::DidNotStart;
    int ExitStatus = -1;
    // Standard output and standard error as the tool interleaved them.
    QString Output;
    bool OutputTruncated = false;
    // The system's reason when the tool did not start or crashed.
    QString ErrorText;

    bool Succeeded() const { return Outcome == ToolOutcome::Exited && ExitStatus == 0; }
    bool ExitedNonZero() const { return Outcome == ToolOutcome::Exited && ExitStatus != 0; }
    bool DidNotStart() const { return Outcome == ToolOutcome::DidNotStart; }
    bool TimedOut() const { return Outcome == ToolOutcome::TimedOut; }
    bool Cancelled() const { return Outcome == ToolOutcome::Cancelled; }

    // A sentence the user can read: what went wrong, or that the tool succeeded.
    QString Describe() const;
};
