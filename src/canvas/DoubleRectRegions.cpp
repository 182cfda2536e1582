/*
 * Computes region operations by cutting both rectangles into grid cells with split and filtering
 * the cells. Because Contains is strict, a cell that shares an edge with a rectangle counts as
 * intersecting it, and a cell strictly inside needs a Contains test of its own. Changing the edge
 * rules in DoubleRect therefore changes which cells survive here.
 */
#include "canvas/DoubleRect.h"

#include <algorithm>
#include <array>

// The four region operators rest on one 3 × 3 grid split; the edge rules of Intersects and
// Contains decide which cells survive.
namespace QuollGeometry {

namespace {

bool IsEmpty(const DoubleRect& r)
{
    return r.width() == 0 || r.height() == 0;
}

template <typename Keep> QList<DoubleRect> Filtered(QList<DoubleRect> cells, Keep keep)
{
    cells.removeIf([&](const DoubleRect& c) { return !keep(c); });
    return cells;
}

} // namespace

QList<DoubleRect> DoubleRect::split(const DoubleRect& r) const
{
    std::array<double, 4> xs{mleft, r.mleft, mright, r.mright};
    std::array<double, 4> ys{mtop, r.mtop, mbottom, r.mbottom};
    // Once sorted, neighbouring values bound the columns and rows. Squares 0..10 and 5..15 on both
    // axes give 0, 5, 10, 15 and nine cells of 5 by 5; equal squares give 0, 0, 10, 10 and a
    // single cell, the others being empty.
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
    QList<DoubleRect> cells;
    cells.reserve(9);
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            DoubleRect cell(xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]);
            if (!IsEmpty(cell))
                cells.append(cell);
        }
    }
    return cells;
}

QList<DoubleRect> DoubleRect::operator-(const DoubleRect& r) const
{
    if (!Intersects(r) && !Contains(r) && !r.Contains(*this) && !(r == *this))
        return {Clone()};
    // Cells inside r are dropped whether they touch its edges (Intersects) or lie clear of them
    // (Contains). For the squares 0..10 and 5..15, four cells lie in this one and three remain.
    return Filtered(split(r), [&](const DoubleRect& c) {
        return c.Intersects(*this) && !c.Intersects(r) && !(c == r) && !r.Contains(c);
    });
}

QList<DoubleRect> DoubleRect::operator%(const DoubleRect& r) const
{
    if (!Intersects(r))
        return {Clone()};
    return Filtered(split(r), [&](const DoubleRect& c) { return !Intersects(c) && !r.Intersects(c); });
}

QList<DoubleRect> DoubleRect::operator+(const DoubleRect& r) const
{
    if (Contains(r))
        return {Clone()};
    if (!Intersects(r) && !r.Contains(*this)) {
        // Apart or only touching: both together are simply both, an empty one adding nothing.
        QList<DoubleRect> both;
        if (!IsEmpty(*this))
            both.append(Clone());
        if (!IsEmpty(r))
            both.append(r.Clone());
        return both;
    }
    // For the squares 0..10 and 5..15 this keeps seven of the nine cells, leaving out the two
    // empty corners.
    return Filtered(split(r), [&](const DoubleRect& c) { return Intersects(c) || r.Intersects(c); });
}

QList<DoubleRect> DoubleRect::operator/(const DoubleRect& r) const
{
    if (!Intersects(r) && !Contains(r))
        return {Clone()};
    // When r lies strictly inside, the middle cell touches no edge of this rectangle, so Contains
    // is what keeps it.
    return Filtered(split(r), [&](const DoubleRect& c) { return Intersects(c) || Contains(c) || c == *this; });
}

} // namespace QuollGeometry
