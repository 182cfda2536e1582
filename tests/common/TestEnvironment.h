#pragma once

#include <QString>

#include <sys/types.h>

namespace TestEnvironment {

// Points HOME and the XDG folders at a fresh temporary folder for this test program.
void IsolateHome();

// Makes the program's own bundle the one the build laid out (pictures, Info.plist, Helpers).
void UseBuiltBundle();

// The temporary home of this run.
QString Home();

// Removes the temporary home when the program ends, unless KESTREL_KEEP_TEST_HOME is set (then its
// path is printed, so a person can look at the screenshots in it).
void RemoveHome();

// A path for a screenshot or scratch file inside this run's temporary home.
QString ScreenshotPath(const QString& name);

// Reads a whole file, or an empty array.
QByteArray ReadFile(const QString& path);
// Writes a whole file, creating its folder; false on failure.
bool WriteFile(const QString& path, const QByteArray& bytes);
// Creates an executable script at path with the given body (a #!/bin/sh line is prepended).
bool WriteScript(const QString& path, const QByteArray& body);

// Whether a process runs. One killed passes through two states before it is gone: dead and waiting
// to be reaped (Z), then dead and being reaped (X, for a moment, while its parent collects it);
// neither runs. A wait for a process to end must not take X for a process that still runs, or it
// may see the end (Z) and then, looking again, a process that seems alive.
bool ProcessRunning(qint64 pid);

// The id of a process that has ended (a child started and waited for), as a program killed
// earlier leaves in the names of its files; 0 when no child could be started.
pid_t GoneProcessId();

} // namespace TestEnvironment
