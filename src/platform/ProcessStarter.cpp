#include "platform/ProcessStarter.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <unistd.h>

namespace {
ProcessStarter::Function& installed()
{
    static ProcessStarter::Function starter;
    return starter;
}
} // namespace

void ProcessStarter::Start(QProcess& process, const ToolRequest& request)
{
    if (const auto& starter = installed())
        starter(process, request);
    else
        StartDirectly(process, request);
}

void ProcessStarter::StartDirectly(QProcess& process, const ToolRequest& request)
{
    if (!request.Environment.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (auto it = request.Environment.cbegin(); it != request.Environment.cend(); ++it)
            env.insert(it.key(), it.value());
        process.setProcessEnvironment(env);
    }
    if (!request.WorkingDirectory.isEmpty())
        process.setWorkingDirectory(request.WorkingDirectory);
    process.setStandardInputFile(QProcess::nullDevice());
    // Runs in the child between fork and exec; setpgid is safe there.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start(request.Program, request.Arguments, QIODevice::ReadOnly);
}

void ProcessStarter::Install(Function starter)
{
    installed() = std::move(starter);
}
