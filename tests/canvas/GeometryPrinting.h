#pragma once

#include "canvas/DoubleRect.h"

#include <ostream>

// Readable failures: GoogleTest finds these by argument-dependent lookup.
namespace QuollGeometry {

inline void PrintTo(const DoubleRect& r, std::ostream* os)
{
    *os << "(" << r.left() << ", " << r.top() << ", " << r.width() << ", " << r.height() << ")";
    if (r.Rotation() != 0)
        *os << " rotated " << r.Rotation();
}

inline void PrintTo(const DoublePoint& p, std::ostream* os)
{
    *os << "(" << p.x << ", " << p.y << ")";
}

} // namespace QuollGeometry
