/*
 * Turns the way a tool's run ended into one sentence for the user, naming the program without its
 * folder.
 */
#include "platform/ToolResult.h"

#include <QFileInfo>

QString ToolResult::Describe() const
{
    const QString name = QFileInfo(Program).fileName();
    switch (Outcome) {
    case ToolOutcome::Exited:
        if (ExitStatus == 0)
            return QStringLiteral("“%1” succeeded").arg(name);
        return QStringLiteral("“%1” failed with exit status %2").arg(name).arg(ExitStatus);
    case ToolOutcome::DidNotStart:
        // The two-argument arg fills both places in one pass, so a “%1” inside the system's reason
        // stays as it is.
        return ErrorText.isEmpty() ? QStringLiteral("“%1” could not be started").arg(name)
                                   : QStringLiteral("“%1” could not be started: %2").arg(name, ErrorText);
    case ToolOutcome::TimedOut:
        return QStringLiteral("“%1” did not finish in time and was stopped").arg(name);
    case ToolOutcome::Cancelled:
        return QStringLiteral("“%1” was cancelled").arg(name);
    case ToolOutcome::Crashed:
        return ErrorText.isEmpty() ? QStringLiteral("“%1” crashed").arg(name)
                                   : QStringLiteral("“%1” crashed: %2").arg(name, ErrorText);
    }
    // Reached only by a value outside ToolOutcome.
    return {};
}
