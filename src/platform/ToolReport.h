#pragma once

#include "platform/ToolResult.h"

#include <QString>

// The tool's output for the log, without its last line breaks, followed by the reason when the tool
// did not run to a clean end (or exited with an error and said nothing).
QString ToolReport(const ToolResult& result);
