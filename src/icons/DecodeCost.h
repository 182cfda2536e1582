#pragma once

#include <QtGlobal>

// What reading one picture from outside may cost, whatever its header says within the size limits:
// the memory its decoder and the picture hold at once, above the program's own, and the time of one
// core on a quiet machine. Each decoder estimates both from the headers before it starts, and a
// picture that would cost more is refused with a message that says so.
namespace DecodeCost {

constexpr qint64 kMaxMemory = 300LL * 1024 * 1024;
constexpr qint64 kMaxMilliseconds = 1000;

} // namespace DecodeCost
