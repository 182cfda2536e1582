#pragma once

#include <QString>
#include <QtGlobal>

// What reading one picture from outside may cost, whatever its header says within the size limits:
// the memory its decoder and the picture hold at once, above the program's own, and the time of one
// core on a quiet machine. Each decoder estimates both from the headers before it starts, and a
// picture that would cost more is refused with a message that says so.
namespace DecodeCost {

constexpr qint64 kMaxMemory = 300LL * 1024 * 1024;
constexpr qint64 kMaxMilliseconds = 1000;

// What the user is told of a picture whose reading would cost more than that, as a clause ("reading
// it would take about 645 MB of memory, more than …"); empty when it costs no more.
QString Refusal(qint64 memoryBytes, double milliseconds);

} // namespace DecodeCost
