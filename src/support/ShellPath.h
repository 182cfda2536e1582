#pragma once

#include <QString>

// A path as one shell word, for log lines a user pastes into a terminal: every character the shell
// would interpret is escaped with a backslash, and a line break is put in single quotes. Only for
// showing: the tools themselves get their arguments as a list, never through a shell.
QString ShellPath(const QString& path);
