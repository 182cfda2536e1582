#pragma once

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <stdexcept>
#include <type_traits>

// An unexpected failure. The stack is captured where the failure is raised, so the error report
// shows where it happened rather than where it was caught.
class Failure : public std::runtime_error
{
public:
    explicit Failure(const QString& message);
    const QStringList& stack() const { return mStack; }
    virtual QString kindName() const { return QStringLiteral("Failure"); }

private:
    QStringList mStack;
};

// Raised while the program unwinds to quit; never reported.
class EndException : public Failure
{
public:
    EndException() : Failure(QStringLiteral("The program is quitting")) {}
    QString kindName() const override { return QStringLiteral("EndException"); }
};

// Raised when code off the GUI thread touches the user interface; never reported.
class ThreadAccessingUIException : public Failure
{
public:
    ThreadAccessingUIException() : Failure(QStringLiteral("The user interface was used from another thread")) {}
    QString kindName() const override { return QStringLiteral("ThreadAccessingUIException"); }
};

// The frames of the calling thread's stack, innermost first.
QStringList CaptureStack();

// The class name to report for a caught failure.
QString FailureKindName(const std::exception& e);

// The stack to report for a caught failure: the one captured at the raise for a Failure, else the
// stack at the catch.
QStringList FailureStack(const std::exception& e);

// Whether a failure of this kind is part of the program's own control flow and is not reported.
bool IsIgnoredFailure(const std::exception& e);

// Where unexpected failures end. The GUI installs the error report window; until then (and in
// programs without a window) the failure is written to standard error and the program exits with
// a non-zero status. Returns only for the ignored kinds. Setting a handler returns the previous one,
// so that a test can record failures for a while and put the program's handler back.
using UnexpectedFailureHandler = std::function<void(const std::exception& e, const QString& location)>;
UnexpectedFailureHandler SetUnexpectedFailureHandler(UnexpectedFailureHandler handler);
void ReportUnexpectedFailure(const std::exception& e, const QString& location);

// Runs a handler's whole body under the catch-all: an unexpected failure is reported with the
// handler's location text ("MainWindow.SaveDoc"), and the handler then gives its empty value.
template <typename F> auto CatchAll(const QString& location, F&& body) -> std::invoke_result_t<F>
{
    using R = std::invoke_result_t<F>;
    try {
        return body();
    } catch (const std::exception& e) {
        ReportUnexpectedFailure(e, location);
    } catch (...) {
        ReportUnexpectedFailure(Failure(QStringLiteral("Unknown failure")), location);
    }
    if constexpr (!std::is_void_v<R>)
        return R{};
}
