#include "platform/Sandbox.h"

#include <QFileInfo>

#include <optional>

namespace {

// Whether the running program's code signature meets a code requirement. Linux programs carry no
// code signature, so no requirement is ever met.
bool CheckSigForReq(const QString& requirement)
{
    Q_UNUSED(requirement);
    return false;
}

bool DefaultChecker()
{
    return CheckSigForReq(QStringLiteral("entitlement[\"com.apple.security.app-sandbox\"] exists"));
}

bool DefaultStart(const QString& path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

void DefaultStop(const QString&) {}

// Used from the GUI thread only, as every file reference is.
struct State
{
    std::function<bool()> checker = DefaultChecker;
    std::optional<bool> answer;
    int checks = 0;
    std::function<bool(const QString&)> start = DefaultStart;
    std::function<void(const QString&)> stop = DefaultStop;
};

State& state()
{
    static State s;
    return s;
}

} // namespace

namespace Sandbox {

bool IsSandboxed()
{
    State& s = state();
    if (!s.answer) {
        ++s.checks;
        s.answer = s.checker();
    }
    return *s.answer;
}

int CheckCount()
{
    return state().checks;
}

void SetCheckerForTesting(std::function<bool()> checker)
{
    State& s = state();
    s.checker = checker ? std::move(checker) : DefaultChecker;
    s.answer.reset();
    s.checks = 0;
}

bool StartAccessingSecurityScopedResource(const QString& path)
{
    return state().start(path);
}

void StopAccessingSecurityScopedResource(const QString& path)
{
    state().stop(path);
}

void SetAccessHooksForTesting(std::function<bool(const QString&)> start, std::function<void(const QString&)> stop)
{
    State& s = state();
    s.start = start ? std::move(start) : DefaultStart;
    s.stop = stop ? std::move(stop) : DefaultStop;
}

void ResetForTesting()
{
    state() = State();
}

} // namespace Sandbox
