#include "platform/ProcessStarter.h"

#include "platform/ChildProcess.h"

#include <QMutex>

namespace {
// Tools start on the tool threads while a test may install a starter on its own.
QMutex& lock()
{
    static QMutex mutex;
    return mutex;
}

ProcessStarter::Function& installed()
{
    static ProcessStarter::Function starter;
    return starter;
}
} // namespace

void ProcessStarter::Start(ChildProcess& process, const ToolRequest& request)
{
    Function starter;
    {
        const QMutexLocker locked(&lock());
        starter = installed();
    }
    if (starter)
        starter(process, request);
    else
        StartDirectly(process, request);
}

void ProcessStarter::StartDirectly(ChildProcess& process, const ToolRequest& request)
{
    process.Start(request);
}

void ProcessStarter::Install(Function starter)
{
    const QMutexLocker locked(&lock());
    installed() = std::move(starter);
}
