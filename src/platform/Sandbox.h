#pragma once

#include <QString>

#include <functional>

// Whether the program runs confined to a sandbox, and the security-scoped access that files reached
// through bookmarks need there. Linux has no such confinement: the answer is false and access to
// an existing file needs no grant. Tests replace both to run the confined branches.
namespace Sandbox {

// The process-wide answer, worked out by the checker on the first call and kept for the rest of
// the run.
bool IsSandboxed();

// How often the checker has run since start (or since the last reset).
int CheckCount();

// Replaces the checker and forgets the kept answer and the count (tests).
void SetCheckerForTesting(std::function<bool()> checker);

// Begins access to a security-scoped file; true when it may be used. The default grants access to
// any file that exists.
bool StartAccessingSecurityScopedResource(const QString& path);
// Ends access begun by a successful start. The default does nothing.
void StopAccessingSecurityScopedResource(const QString& path);

// Replaces the access calls (tests); an empty function puts the default back.
void SetAccessHooksForTesting(std::function<bool(const QString&)> start, std::function<void(const QString&)> stop);

// The default checker and access calls, no kept answer, count 0 (tests).
void ResetForTesting();

} // namespace Sandbox
