/*
 * Turns exceptions into a name, a stack and a report. A Failure records its stack while it is
 * constructed, and the lookups here return that record, falling back on type information and the
 * current stack for other exceptions. Reports go to one handler shared by the whole process, or to
 * standard error followed by exit when none is set.
 */
#include "support/Failure.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>
#include <utility>

namespace {

// The handler is built on first use, so it is ready even for a call made while other statics are
// being initialized.
UnexpectedFailureHandler& handlerSlot()
{
    static UnexpectedFailureHandler handler;
    return handler;
}

QString demangle(const char* name)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return QString::fromUtf8(status == 0 && out ? out.get() : name);
}

} // namespace

Failure::Failure(const QString& message) : std::runtime_error(message.toStdString()), mStack(CaptureStack()) {}

QStringList CaptureStack()
{
    void* frames[64];
    const int count = backtrace(frames, 64);
    // backtrace_symbols returns one allocated block for the array and its strings, so a single
    // free releases them all.
    std::unique_ptr<char*, void (*)(void*)> symbols(backtrace_symbols(frames, count), std::free);
    QStringList lines;
    if (!symbols)
        return lines;
    // Skip this function and the Failure constructor.
    for (int i = 1; i < count; ++i) {
        QString line = QString::fromUtf8(symbols.get()[i]);
        // "binary(mangled+0x12) [0x...]": show the demangled function name where there is one.
        const qsizetype open = line.indexOf(QLatin1Char('('));
        const qsizetype plus = line.indexOf(QLatin1Char('+'), open);
        // Turns "app(_Z3foov+0x12)" into "app(foo()+0x12)"; an empty name, as in "app(+0x12)",
        // leaves the line as it is.
        if (open >= 0 && plus > open + 1) {
            const QByteArray mangled = line.mid(open + 1, plus - open - 1).toUtf8();
            line = line.left(open + 1) + demangle(mangled.constData()) + line.mid(plus);
        }
        lines.append(line);
    }
    return lines;
}

QString FailureKindName(const std::exception& e)
{
    if (const auto* f = dynamic_cast<const Failure*>(&e))
        return f->kindName();
    return demangle(typeid(e).name());
}

QStringList FailureStack(const std::exception& e)
{
    if (const auto* f = dynamic_cast<const Failure*>(&e))
        return f->stack();
    return CaptureStack();
}

bool IsIgnoredFailure(const std::exception& e)
{
    return dynamic_cast<const EndException*>(&e) || dynamic_cast<const ThreadAccessingUIException*>(&e);
}

// An empty handler brings back the default of printing and exiting.
UnexpectedFailureHandler SetUnexpectedFailureHandler(UnexpectedFailureHandler handler)
{
    return std::exchange(handlerSlot(), std::move(handler));
}

void ReportUnexpectedFailure(const std::exception& e, const QString& location)
{
    if (IsIgnoredFailure(e))
        return;
    if (auto& handler = handlerSlot()) {
        handler(e, location);
        return;
    }
    std::fprintf(stderr, "Kestrel: unexpected failure %s in %s: %s\n", qPrintable(FailureKindName(e)),
                 qPrintable(location), e.what());
    // _Exit ends the process at once, without running static destructors or atexit functions.
    std::_Exit(EXIT_FAILURE);
}
