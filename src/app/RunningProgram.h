#pragma once

#include <QString>
#include <QStringList>

// One program per user: a second start hands its documents to the program already running (over
// the socket where it takes the IDE's requests) instead of working on the same projects beside it.
namespace RunningProgram {

// Hands each document (absolute paths; none: the running program only comes forward) to the
// program listening at socketPath. True when it took them; false when none answered within
// timeoutMs, and this start should go on by itself. Blocks: for start-up, before the event loop.
bool HandOver(const QStringList& documents, const QString& socketPath, int timeoutMs = 5000);

} // namespace RunningProgram
