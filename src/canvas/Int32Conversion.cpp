/*
 * Turns doubles into 32-bit integers by first making them whole and then clamping them to the
 * range.
 */
#include "canvas/Int32Conversion.h"

#include <cmath>
#include <limits>

namespace QuollGeometry {

namespace {

std::int32_t Saturate(double whole)
{
    // NaN fails both comparisons below and would reach the cast, so it is caught here.
    if (std::isnan(whole))
        return 0;
    if (whole <= double(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    // The limit is exact as a double; 3e9, for example, ends as 2147483647.
    if (whole >= double(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(whole);
}

} // namespace

std::int32_t TruncateToInt32(double value)
{
    return Saturate(std::trunc(value));
}

std::int32_t RoundToInt32(double value)
{
    return Saturate(std::round(value));
}

} // namespace QuollGeometry
