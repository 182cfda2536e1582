#pragma once

#include "platform/ToolRequest.h"

#include <functional>

class ChildProcess;

// Starts the process of a tool. Every tool of the program is started through here, so tests can
// put stand-in scripts in place of the real tools, or record each argument list. The tools of
// ToolRunner start on a tool thread (ToolThreads), so an installed starter is called there.
class ProcessStarter final
{
public:
    using Function = std::function<void(ChildProcess& process, const ToolRequest& request)>;

    // Starts the process through the installed starter (the direct one unless a test replaced it).
    static void Start(ChildProcess& process, const ToolRequest& request);

    // The real start: program, argument list, environment and folder, no shell, standard input
    // empty, and the tool in a process group of its own so that stopping it also stops whatever
    // it started (see ChildProcess).
    static void StartDirectly(ChildProcess& process, const ToolRequest& request);

    // Replaces the starter; an empty function restores the direct one. A starter must start the
    // process (StartDirectly does); one that does not makes the tool count as not started. The
    // calls of the starter replaced that are still running end before this returns, so whatever
    // that starter uses may go then.
    static void Install(Function starter);
};
