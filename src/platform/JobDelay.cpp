/*
 * Scales requested pauses by one process-wide factor, set by SetScale.
 */
#include "platform/JobDelay.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace {
double& scaleSlot()
{
    static double scale = 1.0;
    return scale;
}
} // namespace

namespace JobDelay {

int Scaled(int ms)
{
    if (ms <= 0)
        return 0;
    // Rounds to the nearest millisecond: 5 at scale 0.5 gives 3.
    return static_cast<int>(std::lround(ms * scaleSlot()));
}

int ItemPauseMs()
{
    return 0;
}

void SetScale(double scale)
{
    // NaN and infinities count as 1.
    scaleSlot() = std::isfinite(scale) ? std::max(scale, 0.0) : 1.0;
}

double Scale()
{
    return scaleSlot();
}

} // namespace JobDelay
