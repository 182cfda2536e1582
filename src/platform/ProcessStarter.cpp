#include "platform/ProcessStarter.h"

#include "platform/ChildProcess.h"

namespace {
ProcessStarter::Function& installed()
{
    static ProcessStarter::Function starter;
    return starter;
}
} // namespace

void ProcessStarter::Start(ChildProcess& process, const ToolRequest& request)
{
    if (const auto& starter = installed())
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
    installed() = std::move(starter);
}
