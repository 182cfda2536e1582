/*
 * Holds a decoder's two estimates against the limits; memory is tested first, so a picture over
 * both is refused for its memory alone.
 */
#include "icons/DecodeCost.h"

namespace DecodeCost {

QString Refusal(qint64 memoryBytes, double milliseconds)
{
    constexpr qint64 kMegabyte = 1024 * 1024;
    // Rounded up, so that one byte over the limit reads as 301 MB against 300.
    if (memoryBytes > kMaxMemory)
        return QStringLiteral("reading it would take about %1 MB of memory, more than the %2 MB a picture may use")
            .arg((memoryBytes + kMegabyte - 1) / kMegabyte)
            .arg(kMaxMemory / kMegabyte);
    if (milliseconds > kMaxMilliseconds)
        return QStringLiteral("reading it would take about %1 seconds, more than the %2 a picture may take")
            .arg(milliseconds / 1000, 0, 'f', milliseconds < 10000 ? 1 : 0)
            .arg(kMaxMilliseconds == 1000 ? QStringLiteral("second") : QStringLiteral("%1 ms").arg(kMaxMilliseconds));
    return {};
}

} // namespace DecodeCost
