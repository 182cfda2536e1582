#pragma once

#include <QPoint>

namespace QuollGeometry {

// A point in double precision, in view or document units.
struct DoublePoint
{
    double x = 0;
    double y = 0;

    DoublePoint() = default;
    DoublePoint(double x, double y) : x(x), y(y) {}

    // Each coordinate rounded to the nearest integer (saturating, NaN gives 0).
    QPoint ToPoint() const;

    bool operator==(const DoublePoint&) const = default;
};

} // namespace QuollGeometry
