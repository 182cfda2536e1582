#pragma once

#include <cstdint>

// Doubles become 32-bit integers in one way everywhere in the canvas kit: out-of-range values
// saturate and NaN gives 0, so no conversion is undefined behaviour.
namespace QuollGeometry {

// Drops the fraction (rounds toward zero).
std::int32_t TruncateToInt32(double value);
// Rounds to the nearest integer, halves away from zero.
std::int32_t RoundToInt32(double value);

} // namespace QuollGeometry
