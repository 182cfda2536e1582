/*
 * Turns a tool's result into log text: its trimmed output, its reason for failing, or both.
 */
#include "platform/ToolReport.h"

QString ToolReport(const ToolResult& result)
{
    QString text = result.Output;
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    // An exit with an error keeps just the output "a"; other failures add the reason below it.
    if (result.Succeeded() || (result.Outcome == ToolOutcome::Exited && !text.isEmpty()))
        return text;
    QString reason = result.Describe();
    if (result.DidNotStart())
        reason += QStringLiteral(" (%1)").arg(result.Program);
    return text.isEmpty() ? reason : text + QLatin1Char('\n') + reason;
}
