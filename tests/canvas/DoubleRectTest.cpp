/*
 * Pins down the exact behaviour of DoubleRect and DoublePoint: which edges count in each test,
 * when cached conversions are renewed, how rotation is stored and passed on, and how doubles
 * become integers. Most checks compare doubles exactly, which works because their inputs and
 * results are exactly representable. Checks that involve Pi or a rotated box allow a small error
 * instead.
 */
#include "canvas/DoubleRect.h"
#include "GeometryPrinting.h"
#include "canvas/Int32Conversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using QuollGeometry::DoublePoint;
using QuollGeometry::DoubleRect;

namespace {

constexpr double Pi = 3.141592653589793;
constexpr double Nan = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// The sine and cosine of a rounded Pi leave tiny remainders, hence the tolerance on position and
// size. The rotation is compared exactly: a bounding box must carry the same one as a rectangle
// built without any.
void ExpectNear(const DoubleRect& actual, const DoubleRect& expected)
{
    EXPECT_NEAR(actual.left(), expected.left(), 1e-12);
    EXPECT_NEAR(actual.top(), expected.top(), 1e-12);
    EXPECT_NEAR(actual.width(), expected.width(), 1e-12);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-12);
    EXPECT_EQ(actual.Rotation(), expected.Rotation());
}

} // namespace

// Contains needs all four edges strictly inside. Intersects needs shared area but is false when
// one rectangle strictly contains the other, so it cannot answer on its own whether two rectangles
// have area in common. Overlaps is the widest test and also accepts touching edges and corners.
TEST(DoubleRect, RectangleTestsFollowTheirEdgeRules)
{
    struct Case
    {
        DoubleRect a, b;
        // Containment depends on the direction and gets a field for each; the other two must give
        // the same answer both ways.
        bool aContainsB, bContainsA, intersects, overlaps;
    };
    const Case cases[] = {
        // Touching along an edge: only the inclusive test counts it.
        {{0, 0, 10, 10}, {10, 0, 10, 10}, false, false, false, true},
        // Touching at a corner.
        {{0, 0, 10, 10}, {10, 10, 5, 5}, false, false, false, true},
        // Equal rectangles intersect; neither contains the other.
        {{0, 0, 10, 10}, {0, 0, 10, 10}, false, false, true, true},
        // Strictly inside: containment, no intersection.
        {{0, 0, 10, 10}, {2, 2, 3, 3}, true, false, false, true},
        // Inside but sharing the left edge: not contained, so it intersects.
        {{0, 0, 10, 10}, {0, 2, 3, 3}, false, false, true, true},
        // Partial overlap.
        {{0, 0, 10, 10}, {5, 5, 10, 10}, false, false, true, true},
        // Apart.
        {{0, 0, 10, 10}, {20, 0, 5, 5}, false, false, false, false},
        // Same edges, different rotation: unequal, still not contained.
        {{0, 0, 10, 10, 1}, {0, 0, 10, 10}, false, false, true, true},
        // An empty rectangle strictly inside is contained.
        {{0, 0, 10, 10}, {5, 5, 0, 0}, true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.a) + " vs " + ::testing::PrintToString(c.b));
        EXPECT_EQ(c.a.Contains(c.b), c.aContainsB);
        EXPECT_EQ(c.b.Contains(c.a), c.bContainsA);
        EXPECT_EQ(c.a.Intersects(c.b), c.intersects);
        EXPECT_EQ(c.b.Intersects(c.a), c.intersects);
        EXPECT_EQ(c.a.Overlaps(c.b), c.overlaps);
        EXPECT_EQ(c.b.Overlaps(c.a), c.overlaps);
    }
}

// The rules differ from those between two DoubleRects: touching at x = 10 already intersects here,
// and equal rectangles do not.
TEST(DoubleRect, IntegerRectangleTestsUseTheFrameworkEdges)
{
    const DoubleRect a(0, 0, 10, 10);
    // Touching counts against an integer rectangle.
    EXPECT_TRUE(a.Intersects(QRect(10, 0, 10, 10)));
    EXPECT_TRUE(a.Overlaps(QRect(10, 0, 10, 10)));
    EXPECT_FALSE(a.Overlaps(QRect(11, 0, 10, 10)));
    // An integer rectangle that covers this one's integer conversion does not intersect.
    EXPECT_FALSE(a.Intersects(QRect(0, 0, 10, 10)));
    // 0.5 to 2.5 widens to 0 to 3, exactly the integer rectangle, so that one counts as covering
    // it.
    EXPECT_FALSE(DoubleRect(0.5, 0.5, 2, 2).Intersects(QRect(0, 0, 3, 3)));
    // Strict containment, and equality with the integer conversion is not containment.
    EXPECT_TRUE(a.Contains(QRect(2, 2, 3, 3)));
    EXPECT_FALSE(a.Contains(QRect(0, 2, 3, 3)));
    EXPECT_FALSE(a.Contains(QRect(0, 0, 10, 10)));
    // Strictly inside is containment, which rules out intersection here too.
    EXPECT_FALSE(a.Intersects(QRect(2, 2, 3, 3)));
    EXPECT_FALSE(a.Intersects(QRect(30, 0, 5, 5)));
}

TEST(DoubleRect, PointsOnAnEdgeAreOutside)
{
    const DoubleRect a(0, 0, 10, 10);
    EXPECT_FALSE(a.Contains(QPoint(0, 5)));
    EXPECT_FALSE(a.Contains(QPoint(10, 5)));
    EXPECT_TRUE(a.Contains(QPoint(1, 5)));
    EXPECT_TRUE(a.Contains(DoublePoint(0.5, 5)));
    EXPECT_FALSE(a.Contains(DoublePoint(5, 10)));
    // Comparisons with NaN are false, so such a point is never inside.
    EXPECT_FALSE(a.Contains(DoublePoint(Nan, 5)));
}

TEST(DoubleRect, SettersKeepTheEdgesAndDropTheCaches)
{
    DoubleRect r(2, 0, 1, 1);
    // Moves the right edge alone: the left stays at 2, so the width becomes 7 - 2 = 5.
    r.SetRight(7);
    EXPECT_EQ(r.width(), 5);
    EXPECT_EQ(r.right(), 7);
    r.SetBottom(4);
    EXPECT_EQ(r.height(), 4);
    EXPECT_EQ(r.bottom(), 4);

    // Keeps the 5 x 4 size and moves the corner to 10 - 2.5 and 10 - 2.
    r.SetCenter(DoublePoint(10, 10));
    EXPECT_EQ(r, DoubleRect(7.5, 8, 5, 4));
    EXPECT_EQ(r.Center(), DoublePoint(10, 10));
    EXPECT_EQ(r.HorizontalCenter(), 10);
    EXPECT_EQ(r.VerticalCenter(), 10);

    // The integer conversion is cached until a setter changes the rectangle.
    DoubleRect c(0.5, 0.5, 1, 1);
    // ToRect returns a reference, so an equal address shows that the stored result is used again.
    const QRect* first = &c.ToRect();
    EXPECT_EQ(&c.ToRect(), first);
    // Unlike SetRight this moves the rectangle and keeps its width: it now spans -0.5 to 0.5,
    // which widens to -1 to 1.
    c.SetLeft(-0.5);
    EXPECT_EQ(c.ToRect(), QRect(-1, 0, 2, 2));
    // The rotation leaves the integer conversion alone and drops only the rotated box.
    c.SetRotation(1);
    EXPECT_EQ(&c.ToRect(), &c.ToRect());
    EXPECT_EQ(c.ToRect(), QRect(-1, 0, 2, 2));
    const DoubleRect* box = &c.RotatedRect();
    EXPECT_EQ(&c.RotatedRect(), box);
    // Copied because the reference may show the new box once the rotation changes.
    const DoubleRect before = *box;
    c.SetRotation(2);
    EXPECT_NE(c.RotatedRect(), before);
}

TEST(DoubleRect, IntegerConversionCoversTheRectangle)
{
    struct Case
    {
        DoubleRect r;
        QRect expected;
    };
    const Case cases[] = {
        {{0.5, 0.5, 1, 1}, {0, 0, 2, 2}},
        {{-0.5, 1, 1, 1}, {-1, 1, 2, 1}},
        {{0, 0, 10, 10}, {0, 0, 10, 10}},
        {{1.25, 2.75, 0, 0}, {1, 2, 1, 1}},
        // Negative sizes stay negative.
        {{5, 5, -2, -3}, {5, 5, -2, -3}},
        // Out of range and NaN saturate instead of overflowing.
        {{Nan, Nan, 1, 1}, {0, 0, 0, 0}},
        {{-Inf, 0, 1, 1}, {-1073741823, 0, 0, 1}},
        {{0, 0, 1e300, 1}, {0, 0, 1073741823, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.r));
        const QRect& actual = c.r.ToRect();
        EXPECT_EQ(actual.x(), c.expected.x());
        EXPECT_EQ(actual.y(), c.expected.y());
        EXPECT_EQ(actual.width(), c.expected.width());
        EXPECT_EQ(actual.height(), c.expected.height());
    }
    // Normalized gives the integer conversion as a DoubleRect and drops the rotation.
    EXPECT_EQ(DoubleRect(0.5, 0.25, 1, 1, 1).Normalized(), DoubleRect(0, 0, 2, 2));
    EXPECT_EQ(DoubleRect(QRect(3, 4, 5, 6)), DoubleRect(3, 4, 5, 6));
}

// At most one full turn is added or taken away. -Pi / 2 becomes 3 * Pi / 2, but 5 * Pi only comes
// down to 3 * Pi and -3 * Pi only up to -Pi, so a reader cannot count on 0 to 2 * Pi. Exactly 2 *
// Pi stays as it is.
TEST(DoubleRect, RotationWrapsOnce)
{
    struct Case
    {
        double set, read;
    };
    const Case cases[] = {
        {-Pi / 2, 3 * Pi / 2}, {2 * Pi, 2 * Pi}, {5 * Pi, 3 * Pi}, {4 * Pi, 2 * Pi},
        {-2 * Pi, 0},          {-3 * Pi, -Pi},   {1, 1},
    };
    for (const Case& c : cases) {
        DoubleRect r;
        r.SetRotation(c.set);
        EXPECT_NEAR(r.Rotation(), c.read, 1e-12) << c.set;
    }
    // The constructor wraps as the setter does.
    EXPECT_NEAR(DoubleRect(0, 0, 1, 1, -Pi / 2).Rotation(), 4.71238898038469, 1e-12);
}

// The 4 x 2 rectangle has its centre at 2, 1. A quarter turn swaps the sides to 2 x 4 around it,
// so the box starts at 1, -1. Without rotation the rectangle returns itself, so the reference is
// good only as long as the rectangle lives.
TEST(DoubleRect, RotatedBoundingBoxKeepsTheCentre)
{
    const DoubleRect flat(0, 0, 4, 2);
    EXPECT_EQ(&flat.RotatedRect(), &flat);
    ExpectNear(DoubleRect(0, 0, 4, 2, Pi / 2).RotatedRect(), DoubleRect(1, -1, 2, 4));
    ExpectNear(DoubleRect(0, 0, 4, 2, 3 * Pi / 2).RotatedRect(), DoubleRect(1, -1, 2, 4));
    ExpectNear(DoubleRect(0, 0, 4, 2, Pi).RotatedRect(), DoubleRect(0, 0, 4, 2));
    // A square turned by 45 degrees: its diagonal both ways.
    const double d = std::sqrt(2.0) * 2;
    ExpectNear(DoubleRect(0, 0, 2, 2, Pi / 4).RotatedRect(), DoubleRect(1 - d / 2, 1 - d / 2, d, d));

    const DoubleRect turned(0, 0, 4, 2, Pi / 2);
    // The union starts from the turned box, 1 to 3 across and -1 to 3 down, and then stretches to
    // 11.
    ExpectNear(turned.UnionWithRotation(DoubleRect(10, 0, 1, 1)), DoubleRect(1, -1, 10, 4));
}

// Union drops the rotation, while Intersection keeps that of the rectangle it is called on. A
// caller of Intersection has to check for a negative size itself.
TEST(DoubleRect, DerivedRectanglesTakeTheirRotationAsDocumented)
{
    const DoubleRect a(0, 0, 10, 10, 1);
    EXPECT_EQ(a.Clone(), a);
    EXPECT_EQ(a.Union(DoubleRect(20, 0, 5, 5)), DoubleRect(0, 0, 25, 10));
    // The bottom is 2 + 20 = 22, from position plus height; QRect::bottom() would give 21.
    EXPECT_EQ(a.Union(QRect(-5, 2, 1, 20)), DoubleRect(-5, 0, 15, 22));
    EXPECT_EQ(a.Intersection(DoubleRect(5, 5, 10, 10)), DoubleRect(5, 5, 5, 5, 1));
    EXPECT_EQ(a.Intersection(QRect(5, 5, 10, 10)), DoubleRect(5, 5, 5, 5, 1));
    // Not clamped: apart rectangles give a negative width.
    EXPECT_EQ(DoubleRect(0, 0, 10, 10).Intersection(DoubleRect(20, 0, 5, 5)), DoubleRect(20, 0, -10, 5));
    // Rectangles that differ only in rotation are unequal.
    EXPECT_FALSE(a == DoubleRect(0, 0, 10, 10));
}

// A successful split shrinks the rectangle to the near part and returns the far one. The part kept
// in place retains its rotation; the returned one has none. A cut on an edge, outside or at NaN
// returns a value that tests false and changes nothing.
TEST(DoubleRect, SplitsCutOnlyStrictlyInside)
{
    DoubleRect a(0, 0, 10, 10, 1);
    EXPECT_FALSE(a.SplitHorizontal(0));
    EXPECT_FALSE(a.SplitHorizontal(10));
    EXPECT_FALSE(a.SplitHorizontal(Nan));
    EXPECT_EQ(a, DoubleRect(0, 0, 10, 10, 1));
    EXPECT_EQ(a.SplitHorizontal(4), DoubleRect(4, 0, 6, 10));
    EXPECT_EQ(a, DoubleRect(0, 0, 4, 10, 1));

    DoubleRect b(0, 0, 10, 10);
    EXPECT_FALSE(b.SplitVertical(-1));
    EXPECT_EQ(b.SplitVertical(2.5), DoubleRect(0, 2.5, 10, 7.5));
    EXPECT_EQ(b, DoubleRect(0, 0, 10, 2.5));
}

// Scaling multiplies the position as well as the size, so the rectangle moves away from the
// origin. The rotation is untouched.
TEST(DoubleRect, ScaleInPlaceOrAsACopy)
{
    DoubleRect r(1, 2, 3, 4, 1);
    r.Scale(2);
    EXPECT_EQ(r, DoubleRect(2, 4, 6, 8, 1));
    const DoubleRect copy = r.Scaled(2, 3);
    EXPECT_EQ(copy, DoubleRect(4, 12, 12, 24, 1));
    EXPECT_EQ(r, DoubleRect(2, 4, 6, 8, 1));
    EXPECT_EQ(copy.right(), 16);
    EXPECT_EQ(copy.bottom(), 36);
}

TEST(DoubleRect, PointAndIntegerConversionsSaturate)
{
    using QuollGeometry::RoundToInt32;
    using QuollGeometry::TruncateToInt32;
    // Halves round away from zero, in both directions.
    EXPECT_EQ(DoublePoint(1.5, -1.5).ToPoint(), QPoint(2, -2));
    EXPECT_EQ(DoublePoint(2.49, -0.4).ToPoint(), QPoint(2, 0));
    EXPECT_EQ(DoublePoint(Nan, 1e20).ToPoint(), QPoint(0, std::numeric_limits<int>::max()));
    EXPECT_EQ(TruncateToInt32(-2.9), -2);
    EXPECT_EQ(TruncateToInt32(2.9), 2);
    EXPECT_EQ(TruncateToInt32(Nan), 0);
    // Infinities and values out of range stop at the ends of the 32-bit range; converting them
    // with a plain cast would be undefined.
    EXPECT_EQ(TruncateToInt32(-Inf), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(TruncateToInt32(3e9), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(RoundToInt32(-2.5), -3);
}
