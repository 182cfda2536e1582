#include "platform/ProcessStarter.h"

#include "platform/ChildProcess.h"

#include <QMutex>
#include <QWaitCondition>

#include <map>

namespace {
// Tools start on the tool threads while a test may install a starter on its own. Each call of an
// installed starter is counted under the starter's generation, so that replacing it can wait for
// the calls still running it: what they use may go once the replacing returns.
struct Installed
{
    QMutex Mutex;
    QWaitCondition CallEnded;
    ProcessStarter::Function Starter;
    quint64 Generation = 0;
    std::map<quint64, int> Running; // generation -> calls in progress
};

Installed& installed()
{
    static Installed state;
    return state;
}
} // namespace

void ProcessStarter::Start(ChildProcess& process, const ToolRequest& request)
{
    Installed& state = installed();
    Function starter;
    quint64 generation = 0;
    {
        const QMutexLocker locked(&state.Mutex);
        starter = state.Starter;
        generation = state.Generation;
        if (starter)
            ++state.Running[generation];
    }
    if (!starter) {
        StartDirectly(process, request);
        return;
    }
    // Counted out however the call ends.
    struct CallEnd
    {
        Installed& State;
        quint64 Generation;
        ~CallEnd()
        {
            const QMutexLocker locked(&State.Mutex);
            if (const auto running = State.Running.find(Generation); --running->second == 0)
                State.Running.erase(running);
            State.CallEnded.wakeAll();
        }
    } end{state, generation};
    starter(process, request);
}

void ProcessStarter::StartDirectly(ChildProcess& process, const ToolRequest& request)
{
    process.Start(request);
}

void ProcessStarter::Install(Function starter)
{
    Installed& state = installed();
    QMutexLocker locked(&state.Mutex);
    state.Starter = std::move(starter);
    const quint64 replaced = state.Generation++;
    while (!state.Running.empty() && state.Running.begin()->first <= replaced)
        state.CallEnded.wait(locked.mutex());
}
