/*
 * Implements a rectangle that stores its size and its far edges side by side, so the two must be
 * kept in step. The setters do this: each one rederives the matching right or bottom edge and
 * drops the cached results that depend on it. Tests and combinations then compare stored edges
 * directly, ignoring rotation. ToRect and RotatedRect compute their answers on demand and keep
 * them until a setter drops them.
 */
#include "canvas/DoubleRect.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace QuollGeometry {

namespace {

constexpr double TwoPi = 6.283185307179586;
constexpr double Pi = 3.141592653589793;
constexpr double HalfPi = 1.5707963267948966;

// Integer edges stay within ±(2^30 − 1), so QRect's own width and right arithmetic cannot
// overflow; no canvas comes near that.
constexpr double IntEdgeLimit = 1073741823.0;

int IntEdge(double whole)
{
    // NaN has to go first: clamp would let it through, and casting it to int is undefined.
    if (std::isnan(whole))
        return 0;
    return static_cast<int>(std::clamp(whole, -IntEdgeLimit, IntEdgeLimit));
}

// The framework's Rect edges of a QRect.
double RightOf(const QRect& r)
{
    // Added in 64 bits, because x plus width can leave the int range.
    return double(std::int64_t(r.x()) + r.width());
}

double BottomOf(const QRect& r)
{
    return double(std::int64_t(r.y()) + r.height());
}

// The framework's Rect containment is inclusive.
bool IntRectContains(const QRect& outer, const QRect& inner)
{
    return inner.x() >= outer.x() && inner.y() >= outer.y() && RightOf(outer) >= RightOf(inner) &&
           BottomOf(outer) >= BottomOf(inner);
}

bool IntRectEquals(const QRect& a, const QRect& b)
{
    return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}

} // namespace

DoubleRect::DoubleRect(double left, double top, double width, double height, double rotation)
{
    SetLeft(left);
    SetTop(top);
    SetWidth(width);
    SetHeight(height);
    SetRotation(rotation);
}

DoubleRect::DoubleRect(const QRect& r) : DoubleRect(r.x(), r.y(), r.width(), r.height(), 0) {}

void DoubleRect::DropCaches()
{
    mRotatedRect.reset();
    mRect.reset();
}

void DoubleRect::SetLeft(double v)
{
    mleft = v;
    mright = mleft + mwidth;
    DropCaches();
}

void DoubleRect::SetTop(double v)
{
    mtop = v;
    mbottom = mtop + mheight;
    DropCaches();
}

void DoubleRect::SetWidth(double v)
{
    mwidth = v;
    mright = mleft + mwidth;
    DropCaches();
}

void DoubleRect::SetHeight(double v)
{
    mheight = v;
    mbottom = mtop + mheight;
    DropCaches();
}

void DoubleRect::SetRight(double v)
{
    // SetWidth derives the right edge as left + (v - left), which rounding can move off v, so the
    // next line stores v itself.
    SetWidth(v - mleft);
    mright = v;
}

void DoubleRect::SetBottom(double v)
{
    SetHeight(v - mtop);
    mbottom = v;
}

void DoubleRect::SetRotation(double v)
{
    // At most one turn is added or taken: 7 becomes about 0.717 and -1 about 5.283, while 14 only
    // comes down to about 7.717.
    mRotation = v;
    if (v > TwoPi)
        mRotation = v - TwoPi;
    if (mRotation < 0)
        mRotation += TwoPi;
    // The integer rectangle does not depend on the angle, so its cache stays.
    mRotatedRect.reset();
}

void DoubleRect::SetCenter(const DoublePoint& v)
{
    SetLeft(v.x - mwidth / 2);
    SetTop(v.y - mheight / 2);
}

bool DoubleRect::Intersects(const DoubleRect& r) const
{
    // Contains is strict, so only a rectangle clear of all four edges is ruled out here. Equal
    // rectangles, or 0..5 inside 0..10 with the same top and bottom, still intersect; the region
    // operators depend on this.
    if (r.Contains(*this) || Contains(r))
        return false;
    return r.mleft < mright && mleft < r.mright && r.mtop < mbottom && mtop < r.mbottom;
}

bool DoubleRect::Intersects(const QRect& r) const
{
    // The two containment tests differ: r may share edges with the rounded-out rectangle and still
    // enclose it, while this rectangle must enclose r strictly.
    if (IntRectContains(r, ToRect()) || Contains(r))
        return false;
    return !(mright < r.x() || RightOf(r) < mleft || mbottom < r.y() || BottomOf(r) < mtop);
}

bool DoubleRect::Contains(const DoubleRect& r) const
{
    if (r == *this)
        return false;
    return mleft < r.mleft && mtop < r.mtop && r.mright < mright && r.mbottom < mbottom;
}

bool DoubleRect::Contains(const QRect& r) const
{
    if (IntRectEquals(r, ToRect()))
        return false;
    return mleft < r.x() && mtop < r.y() && RightOf(r) < mright && BottomOf(r) < mbottom;
}

bool DoubleRect::Contains(const QPoint& p) const
{
    return mleft < p.x() && p.x() < mright && mtop < p.y() && p.y() < mbottom;
}

bool DoubleRect::Contains(const DoublePoint& p) const
{
    return mleft < p.x && p.x < mright && mtop < p.y && p.y < mbottom;
}

bool DoubleRect::Overlaps(const DoubleRect& r) const
{
    return !(mright < r.mleft || r.mright < mleft || mbottom < r.mtop || r.mbottom < mtop);
}

bool DoubleRect::Overlaps(const QRect& r) const
{
    return !(mright < r.x() || RightOf(r) < mleft || mbottom < r.y() || BottomOf(r) < mtop);
}

DoubleRect DoubleRect::Union(const DoubleRect& r) const
{
    // An empty rectangle still counts by its position: a default one at 0 joined with 5..10 gives
    // 0..10.
    const double l = std::min(mleft, r.mleft);
    const double t = std::min(mtop, r.mtop);
    return DoubleRect(l, t, std::max(mright, r.mright) - l, std::max(mbottom, r.mbottom) - t);
}

DoubleRect DoubleRect::Union(const QRect& r) const
{
    const double l = std::min(mleft, double(r.x()));
    const double t = std::min(mtop, double(r.y()));
    return DoubleRect(l, t, std::max(mright, RightOf(r)) - l, std::max(mbottom, BottomOf(r)) - t);
}

DoubleRect DoubleRect::Intersection(const DoubleRect& r) const
{
    // For 0..4 and 6..10 the left edge is 6 and the width 4 - 6 = -2, so callers can tell a gap by
    // the sign.
    const double l = std::max(mleft, r.mleft);
    const double t = std::max(mtop, r.mtop);
    return DoubleRect(l, t, std::min(mright, r.mright) - l, std::min(mbottom, r.mbottom) - t, mRotation);
}

DoubleRect DoubleRect::Intersection(const QRect& r) const
{
    const double l = std::max(mleft, double(r.x()));
    const double t = std::max(mtop, double(r.y()));
    return DoubleRect(l, t, std::min(mright, RightOf(r)) - l, std::min(mbottom, BottomOf(r)) - t, mRotation);
}

DoubleRect DoubleRect::UnionWithRotation(const DoubleRect& r) const
{
    return RotatedRect().Union(r.RotatedRect());
}

std::optional<DoubleRect> DoubleRect::SplitHorizontal(double x)
{
    // Written as a negated range test so that NaN is refused too.
    if (!(mleft < x && x < mright))
        return std::nullopt;
    // The rest must be built before SetRight, as it needs the old right edge. Cutting 0..10 at 4
    // leaves 0..4 here and returns 4..10.
    DoubleRect rest(x, mtop, mright - x, mheight);
    SetRight(x);
    return rest;
}

std::optional<DoubleRect> DoubleRect::SplitVertical(double y)
{
    if (!(mtop < y && y < mbottom))
        return std::nullopt;
    // As in SplitHorizontal, this reads the old bottom edge and so comes before SetBottom.
    DoubleRect rest(mleft, y, mwidth, mbottom - y);
    SetBottom(y);
    return rest;
}

const QRect& DoubleRect::ToRect() const
{
    if (!mRect) {
        // Rounding goes outward, so 0.2..3.1 becomes 0..4. The size is taken from the rounded
        // edges, and with IntEdge's limit their difference is at most 2147483646, which still fits
        // an int.
        const int l = IntEdge(std::floor(mleft));
        const int t = IntEdge(std::floor(mtop));
        const int r = IntEdge(std::ceil(mright));
        const int b = IntEdge(std::ceil(mbottom));
        mRect = QRect(l, t, r - l, b - t);
    }
    return *mRect;
}

DoubleRect DoubleRect::Normalized() const
{
    return DoubleRect(ToRect());
}

const DoubleRect& DoubleRect::RotatedRect() const
{
    if (mRotation == 0)
        return *this;
    if (!mRotatedRect) {
        // With alpha the angle of the diagonal, the box of the turned rectangle is diagonal *
        // cos(theta - alpha) wide and diagonal * sin(alpha + theta) high. A 4 by 3 rectangle has
        // diagonal 5 and, after a quarter turn, a box 3 wide and 4 high.
        const double diagonal = std::sqrt(mheight * mheight + mwidth * mwidth);
        const double alpha = std::atan2(mheight, mwidth);
        // Folds [0, 2π] into [0, π/2]; the bounding box is the same.
        double theta = mRotation;
        // Half a turn maps the rectangle onto itself, and pi - theta gives its mirror image. A
        // rotation of 5.5 becomes about 2.358 and then about 0.783.
        if (theta > Pi)
            theta -= Pi;
        if (theta > HalfPi)
            theta = Pi - theta;
        const double h = diagonal * std::sin(alpha + theta);
        const double w = diagonal * std::cos(theta - alpha);
        const DoublePoint c = Center();
        // Copies of this rectangle may share the box, which is harmless as it is const and a
        // setter resets only its own pointer. A reference returned from here must not be kept
        // across a setter, which may free the box.
        mRotatedRect = std::make_shared<const DoubleRect>(c.x - w / 2, c.y - h / 2, w, h);
    }
    return *mRotatedRect;
}

void DoubleRect::Scale(double sx, double sy)
{
    SetLeft(mleft * sx);
    SetWidth(mwidth * sx);
    SetTop(mtop * sy);
    SetHeight(mheight * sy);
}

DoubleRect DoubleRect::Scaled(double sx, double sy) const
{
    DoubleRect copy = Clone();
    copy.Scale(sx, sy);
    return copy;
}

bool DoubleRect::operator==(const DoubleRect& r) const
{
    return mleft == r.mleft && mtop == r.mtop && mwidth == r.mwidth && mheight == r.mheight && mRotation == r.mRotation;
}

} // namespace QuollGeometry
