#pragma once

#include <optional>

#include <sys/types.h>

// The process's file-mode creation mask. umask() can only tell it by setting it, if only for a
// moment, and a file another thread creates in that moment (a job's write, the cache's copy) gets
// whatever mask was set then; the system also states it in /proc/self/status, which is read here,
// once, on first use.
namespace FileMask {

// The mask, or none when the system does not state it.
std::optional<mode_t> OfProcess();

} // namespace FileMask
