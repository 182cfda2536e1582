#pragma once

// Marks the code that serves an IDE request, loads a project, or starts and runs a job: someone
// (the IDE, the requests queued behind it, the job) waits on it, so nothing in it may run a nested
// event loop (a modal box, QDialog::exec). Whatever would wait for the user asks Active() first and
// shows its message without waiting, or gives up the question, instead. Scopes nest; they belong
// to the GUI thread and never span a co_await.
class NoNestedLoop final
{
public:
    NoNestedLoop();
    ~NoNestedLoop();
    NoNestedLoop(const NoNestedLoop&) = delete;
    NoNestedLoop& operator=(const NoNestedLoop&) = delete;

    // Inside such code on this thread.
    static bool Active();
};
