/*
 * Converts a point to whole coordinates, each rounded on its own.
 */
#include "canvas/DoublePoint.h"

#include "canvas/Int32Conversion.h"

namespace QuollGeometry {

QPoint DoublePoint::ToPoint() const
{
    return QPoint(RoundToInt32(x), RoundToInt32(y));
}

} // namespace QuollGeometry
