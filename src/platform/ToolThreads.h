#pragma once

#include <QObject>

#include <functional>

// The threads tools are started and watched on. A spawn holds its caller until the child has
// started (a few hundred microseconds, far more on a busy machine), and a tool's output and end
// arrive as events of their own: none of that belongs on the GUI thread, which only hears that a
// tool ended (ToolRunner). A small fixed number of threads, each with its own event loop; a tool
// goes to the one with the fewest tools, so one slow spawn holds up only the tools behind it there.
//
// The threads are made at the first tool and end with the application object: the tools still
// running then are killed with their process groups and reaped.
namespace ToolThreads {

// A thread's place; Post runs work there.
using Slot = int;

// The thread with the fewest tools, counted as one more until Done(slot). -1 once the threads
// have ended (the application object has gone).
Slot Pick();
// Runs work on the slot's thread, its argument an object living there (a parent for what the work
// makes). False, and nothing runs, when the threads have ended.
bool Post(Slot slot, std::function<void(QObject* home)> work);
// A tool counted by Pick has ended.
void Done(Slot slot);

} // namespace ToolThreads
