#pragma once

#include "canvas/DoublePoint.h"

#include <QList>
#include <QPoint>
#include <QRect>

#include <memory>
#include <optional>

namespace QuollGeometry {

// An axis-aligned rectangle in double precision that also carries a rotation about its centre.
// Every test, union, intersection, split and scale works on the unrotated edges; only
// RotatedRect, UnionWithRotation, Clone, Intersection and equality look at the rotation.
//
// A value type: copies are independent. The integer rectangle and the rotated bounding box are
// cached on first use and dropped by every setter, so repeated reads return the same object.
//
// Integer rectangles are QRects read as the framework's Rect: right = x() + width(), bottom =
// y() + height() (not QRect::right(), which is one less).
class DoubleRect
{
public:
    DoubleRect() = default;
    DoubleRect(double left, double top, double width, double height, double rotation = 0);
    explicit DoubleRect(const QRect& r);

    DoubleRect Clone() const { return DoubleRect(mleft, mtop, mwidth, mheight, mRotation); }

    double left() const { return mleft; }
    double top() const { return mtop; }
    double width() const { return mwidth; }
    double height() const { return mheight; }
    double right() const { return mright; }
    double bottom() const { return mbottom; }
    double Rotation() const { return mRotation; }
    // A new point on every read.
    DoublePoint Center() const { return DoublePoint(mleft + mwidth / 2, mtop + mheight / 2); }

    void SetLeft(double v);
    void SetTop(double v);
    void SetWidth(double v);
    void SetHeight(double v);
    // Keeps the left edge; the width follows, and right reads back exactly v.
    void SetRight(double v);
    void SetBottom(double v);
    // Wrapped once into [0, 2π] (values further out than one turn stay outside).
    void SetRotation(double v);
    // Moves the rectangle so its centre is v; the size stays.
    void SetCenter(const DoublePoint& v);

    double HorizontalCenter() const { return mleft + mwidth / 2; }
    double VerticalCenter() const { return mtop + mheight / 2; }

    // True partial overlap of positive extent that is no containment; touching edges do not count.
    bool Intersects(const DoubleRect& r) const;
    // Against an integer rectangle touching edges count.
    bool Intersects(const QRect& r) const;
    // Strictly inside: a shared edge or an equal rectangle is not contained.
    bool Contains(const DoubleRect& r) const;
    bool Contains(const QRect& r) const;
    bool Contains(const QPoint& p) const;
    bool Contains(const DoublePoint& p) const;
    // The two closed rectangles meet at all (touching and containment count).
    bool Overlaps(const DoubleRect& r) const;
    bool Overlaps(const QRect& r) const;

    // Rotation 0.
    DoubleRect Union(const DoubleRect& r) const;
    DoubleRect Union(const QRect& r) const;
    // Not clamped: apart rectangles give a zero or negative size. Keeps this rotation.
    DoubleRect Intersection(const DoubleRect& r) const;
    DoubleRect Intersection(const QRect& r) const;
    // The union of both rotated bounding boxes.
    DoubleRect UnionWithRotation(const DoubleRect& r) const;

    // When left < x < right: this keeps the part left of x and the part from x on is returned
    // (rotation 0); otherwise nothing changes and nothing is returned.
    std::optional<DoubleRect> SplitHorizontal(double x);
    std::optional<DoubleRect> SplitVertical(double y);

    // The smallest whole-unit rectangle that covers this one (floor of left and top, ceiling of
    // right and bottom), cached until the next setter.
    const QRect& ToRect() const;
    // ToRect as a DoubleRect, rotation 0.
    DoubleRect Normalized() const;
    // The axis-aligned bounding box of the rotated rectangle, about the same centre; this
    // rectangle itself when the rotation is 0, else a cache kept until the next setter.
    const DoubleRect& RotatedRect() const;

    // In place, about the origin; the rotation stays.
    void Scale(double sx, double sy);
    void Scale(double factor) { Scale(factor, factor); }
    // A scaled copy; this rectangle is unchanged.
    DoubleRect Scaled(double sx, double sy) const;
    DoubleRect Scaled(double factor) const { return Scaled(factor, factor); }

    // Exact comparison of left, top, width, height and rotation (right and bottom are not compared).
    bool operator==(const DoubleRect& r) const;

    // Region operations: each gives non-overlapping pieces; the operands never change.
    // The cells of the grid made by the edges of both rectangles, empty cells left out.
    QList<DoubleRect> split(const DoubleRect& r) const;
    // The parts of this rectangle outside r.
    QList<DoubleRect> operator-(const DoubleRect& r) const;
    // The cells of the common bounding box that lie in neither rectangle.
    QList<DoubleRect> operator%(const DoubleRect& r) const;
    // Both rectangles together.
    QList<DoubleRect> operator+(const DoubleRect& r) const;
    // This rectangle cut along the edges of r that cross it.
    QList<DoubleRect> operator/(const DoubleRect& r) const;

private:
    void DropCaches();

    double mleft = 0;
    double mtop = 0;
    double mwidth = 0;
    double mheight = 0;
    double mright = 0;
    double mbottom = 0;
    double mRotation = 0;
    mutable std::shared_ptr<const DoubleRect> mRotatedRect;
    mutable std::optional<QRect> mRect;
};

} // namespace QuollGeometry
