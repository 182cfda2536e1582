#include "platform/FileFaults.h"

#include <atomic>

namespace {
FileFaults::Hook& hook()
{
    static FileFaults::Hook installed;
    return installed;
}
// Read on the work threads; the hook itself only changes while no work runs.
std::atomic<bool> active{false};
} // namespace

namespace FileFaults {

void Install(Hook h)
{
    active = false;
    hook() = std::move(h);
    active = static_cast<bool>(hook());
}

int Injected(Operation operation, const QString& path)
{
    return active ? hook()(operation, path) : 0;
}

} // namespace FileFaults
