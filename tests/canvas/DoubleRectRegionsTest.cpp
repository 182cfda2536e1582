/*
 * Runs the region operators of DoubleRect against tables of exact results. Each test hands Check a
 * lambda for one operator and a list of cases, and Check compares the returned pieces one by one,
 * order included. The pieces come row by row from the top, left to right within a row. Where an
 * operator cuts, its pieces are cells of the grid that split lays over the common bounding box;
 * the operators differ in which cells they keep and in when they return an operand whole.
 */
#include "GeometryPrinting.h"
#include "canvas/DoubleRect.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using QuollGeometry::DoubleRect;

namespace {

using Rects = QList<DoubleRect>;
using Operation = std::function<Rects(const DoubleRect&, const DoubleRect&)>;

struct Case
{
    // Shown with a failure, since all cases of a table run through the same assertion.
    std::string name;
    DoubleRect a, b;
    // Compared as a list, so the same pieces in another order fail.
    Rects expected;
};

const DoubleRect A(0, 0, 10, 10);

// A split at 3 and 7 both ways.
const Rects NineCellsOfA{{0, 0, 3, 3}, {3, 0, 4, 3}, {7, 0, 3, 3}, {0, 3, 3, 4}, {3, 3, 4, 4},
                         {7, 3, 3, 4}, {0, 7, 3, 3}, {3, 7, 4, 3}, {7, 7, 3, 3}};

// Adds up the pieces one by one, so it equals the area of the region only while they do not
// overlap.
double Area(const Rects& rects)
{
    double area = 0;
    for (const DoubleRect& r : rects)
        area += r.width() * r.height();
    return area;
}

// Runs every case even after a failure. Intersects is false for a rectangle strictly inside
// another, so the overlap check below also needs Contains. It looks at the expected lists, which
// stand for the results once the equality check has passed.
void Check(const Operation& operation, const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Working copies, so that the case keeps the original values to compare with afterwards.
        const DoubleRect a = c.a;
        const DoubleRect b = c.b;
        EXPECT_EQ(operation(a, b), c.expected);
        // The operands never change.
        EXPECT_EQ(a, c.a);
        EXPECT_EQ(b, c.b);
        // The pieces never overlap each other.
        for (qsizetype i = 0; i < c.expected.size(); ++i)
            for (qsizetype j = i + 1; j < c.expected.size(); ++j)
                EXPECT_FALSE(c.expected[i].Intersects(c.expected[j]) || c.expected[i].Contains(c.expected[j]));
    }
}

} // namespace

// The edges of both operands cut the bounding box in both directions. For the overlapping corner
// the cuts are at 0, 5, 10 and 15 each way, which gives nine cells, two of them in neither
// operand. An empty rectangle still cuts: a point at 5, 5 divides A into four. Cells without area
// are left out, so two empty rectangles at one point give an empty list.
TEST(DoubleRectRegions, SplitTilesTheCommonBoundingBox)
{
    Check([](const DoubleRect& a, const DoubleRect& b) { return a.split(b); },
          {
              {"overlapping corner",
               A,
               {5, 5, 10, 10},
               {{0, 0, 5, 5},
                {5, 0, 5, 5},
                {10, 0, 5, 5},
                {0, 5, 5, 5},
                {5, 5, 5, 5},
                {10, 5, 5, 5},
                {0, 10, 5, 5},
                {5, 10, 5, 5},
                {10, 10, 5, 5}}},
              {"sharing a whole edge", A, {10, 0, 10, 10}, {{0, 0, 10, 10}, {10, 0, 10, 10}}},
              {"equal", A, A, {A}},
              {"nested", A, {3, 3, 4, 4}, NineCellsOfA},
              {"nested the other way", {3, 3, 4, 4}, A, NineCellsOfA},
              // Cells of a split are unrotated even when the operands are not.
              {"rotated equal", {0, 0, 10, 10, 1}, A, {A}},
              {"empty inside", A, {5, 5, 0, 0}, {{0, 0, 5, 5}, {5, 0, 5, 5}, {0, 5, 5, 5}, {5, 5, 5, 5}}},
              {"both empty at one point", {1, 1, 0, 0}, {1, 1, 0, 0}, {}},
          });
}

// Keeps the cells that lie in the left operand and outside the right one. For the case on the left
// edge the cuts are at 0, 4 and 10 across and at 0, 3, 7 and 10 down: six cells, less the one that
// is removed. Touching counts as apart, so A comes back whole.
TEST(DoubleRectRegions, SubtractionLeavesThePartsOutside)
{
    Check([](const DoubleRect& a, const DoubleRect& b) { return a - b; },
          {
              {"overlapping corner", A, {5, 5, 10, 10}, {{0, 0, 5, 5}, {5, 0, 5, 5}, {0, 5, 5, 5}}},
              {"hole",
               A,
               {3, 3, 4, 4},
               {{0, 0, 3, 3},
                {3, 0, 4, 3},
                {7, 0, 3, 3},
                {0, 3, 3, 4},
                {7, 3, 3, 4},
                {0, 7, 3, 3},
                {3, 7, 4, 3},
                {7, 7, 3, 3}}},
              {"on the left edge",
               A,
               {0, 3, 4, 4},
               {{0, 0, 4, 3}, {4, 0, 6, 3}, {4, 3, 6, 4}, {0, 7, 4, 3}, {4, 7, 6, 3}}},
              {"sharing a corner", A, {0, 0, 5, 5}, {{5, 0, 5, 5}, {0, 5, 5, 5}, {5, 5, 5, 5}}},
              {"band across", A, {3, -5, 4, 20}, {{0, 0, 3, 10}, {7, 0, 3, 10}}},
              {"itself", A, A, {}},
              {"covered", A, {-2, -2, 14, 14}, {}},
              {"inside the other", {3, 3, 4, 4}, A, {}},
              {"apart", A, {20, 20, 5, 5}, {A}},
              {"touching", A, {10, 0, 10, 10}, {A}},
              // An early answer keeps the rotation; split pieces do not.
              {"rotated apart", {0, 0, 10, 10, 1}, {20, 20, 5, 5}, {{0, 0, 10, 10, 1}}},
              {"rotated overlapping", {0, 0, 10, 10, 1}, {5, 5, 10, 10}, {{0, 0, 5, 5}, {5, 0, 5, 5}, {0, 5, 5, 5}}},
          });
}

// For a partial overlap, what remains is the bounding box without either operand: 15 x 15 is 225,
// the two cover 175, and the two corner cells of 25 make up the rest. Nested and apart operands
// are special, as the left one comes back whole instead of an empty list or the gaps between them.
TEST(DoubleRectRegions, ModuloKeepsTheCellsOfNeither)
{
    Check([](const DoubleRect& a, const DoubleRect& b) { return a % b; },
          {
              {"overlapping corner", A, {5, 5, 10, 10}, {{10, 0, 5, 5}, {0, 10, 5, 5}}},
              {"band across", A, {3, -5, 4, 20}, {{0, -5, 3, 5}, {7, -5, 3, 5}, {0, 10, 3, 5}, {7, 10, 3, 5}}},
              {"itself", A, A, {}},
              {"nested", A, {3, 3, 4, 4}, {A}},
              {"apart", A, {20, 20, 5, 5}, {A}},
          });
}

// The order of the operands changes the pieces but not the area covered. A rectangle strictly
// inside the left operand is absorbed, while the same pair swapped yields nine cells. Sharing an
// edge is enough to lose that shortcut, because containment is strict.
TEST(DoubleRectRegions, AdditionCoversBothOnce)
{
    Check([](const DoubleRect& a, const DoubleRect& b) { return a + b; },
          {
              {"overlapping corner",
               A,
               {5, 5, 10, 10},
               {{0, 0, 5, 5}, {5, 0, 5, 5}, {0, 5, 5, 5}, {5, 5, 5, 5}, {10, 5, 5, 5}, {5, 10, 5, 5}, {10, 10, 5, 5}}},
              {"nested", A, {3, 3, 4, 4}, {A}},
              {"nested the other way", {3, 3, 4, 4}, A, NineCellsOfA},
              {"itself", A, A, {A}},
              {"inside sharing an edge",
               A,
               {0, 3, 4, 4},
               {{0, 0, 4, 3}, {4, 0, 6, 3}, {0, 3, 4, 4}, {4, 3, 6, 4}, {0, 7, 4, 3}, {4, 7, 6, 3}}},
              // Apart or only touching: both are kept, each as it was.
              {"apart", A, {20, 20, 5, 5}, {A, {20, 20, 5, 5}}},
              {"touching along an edge", A, {10, 0, 10, 10}, {A, {10, 0, 10, 10}}},
              {"touching at a corner", A, {10, 10, 5, 5}, {A, {10, 10, 5, 5}}},
              {"apart, rotated", {0, 0, 10, 10, 1}, {20, 20, 5, 5, 2}, {{0, 0, 10, 10, 1}, {20, 20, 5, 5, 2}}},
              // An empty rectangle adds nothing, whichever side it is on.
              {"empty on the edge", A, {10, 5, 0, 0}, {A}},
              {"empty apart on the left", {20, 20, 0, 5}, A, {A}},
              {"empty inside", A, {5, 5, 0, 0}, {A}},
          });

    // The region of an overlap counts the shared part once.
    EXPECT_EQ(Area(A + DoubleRect(5, 5, 10, 10)), 175);
    // 100 + 100 less the shared 25, with the operands swapped.
    EXPECT_EQ(Area(DoubleRect(5, 5, 10, 10) + A), 175);
}

// Keeps every cell inside the left operand, covered or not, so the pieces still add up to it; the
// right operand only supplies the cuts. The band reaches from -5 to 15 down, beyond A both ways,
// so only its sides at 3 and 7 cut and three strips remain.
TEST(DoubleRectRegions, DivisionCutsAlongTheCrossingEdges)
{
    Check([](const DoubleRect& a, const DoubleRect& b) { return a / b; },
          {
              {"overlapping corner", A, {5, 5, 10, 10}, {{0, 0, 5, 5}, {5, 0, 5, 5}, {0, 5, 5, 5}, {5, 5, 5, 5}}},
              {"nested", A, {3, 3, 4, 4}, NineCellsOfA},
              {"band across", A, {3, -5, 4, 20}, {{0, 0, 3, 10}, {3, 0, 4, 10}, {7, 0, 3, 10}}},
              {"apart", A, {20, 20, 5, 5}, {A}},
              {"touching", A, {10, 0, 10, 10}, {A}},
              {"covered", A, {-2, -2, 14, 14}, {A}},
              {"itself", A, A, {A}},
              {"rotated apart", {0, 0, 10, 10, 1}, {20, 20, 5, 5}, {{0, 0, 10, 10, 1}}},
          });
}
