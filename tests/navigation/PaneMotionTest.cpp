/*
 * Checks the arithmetic behind the navigator's motion without creating a widget. Place gives a
 * pane's size, resting position and visibility for a selection, and Tick then moves a Transition
 * towards such a position until it reports a stop. The caller applies each outcome and passes the
 * same Transition in again, since it carries the fractional position between ticks. The remaining
 * tests cover the splitter's limits, the scroll offset that reveals a control, and the list's row
 * and band geometry.
 */
#include "navigation/PaneMotion.h"
#include "navigation/PaneListGeometry.h"

#include <gtest/gtest.h>

#include <vector>

using namespace PaneMotion;

// The result is to - from, so a positive value means movement down or to the right.
TEST(PaneMotion, DeltaIsSignedDistance)
{
    struct Case
    {
        int from, to, expected;
    } cases[] = {{0, 10, 10}, {10, 0, -10}, {-5, 5, 10}, {5, -5, -10}, {7, 7, 0}, {-601, 0, 601}};
    for (const Case& c : cases)
        EXPECT_EQ(delta(c.from, c.to), c.expected) << c.from << " -> " << c.to;
}

namespace {

// Runs a visible pane to rest and returns its positions after each tick (the last tick stops).
std::vector<QPoint> Slide(Transition t, QPoint start)
{
    // The transition is taken by value, so the caller's copy stays as it was while Tick advances
    // this one. The guard turns a slide without an end into a failure instead of a hang.
    std::vector<QPoint> track;
    QPoint at = start;
    for (int guard = 0; guard < 200; ++guard) {
        const TickOutcome out = Tick(t, at, true);
        at = out.Position;
        track.push_back(at);
        if (out.Stop)
            return track;
    }
    ADD_FAILURE() << "the slide never stopped";
    return track;
}

} // namespace

TEST(PaneMotion, TickHalvesTheDistanceAndSnapsWithinAPixel)
{
    // From the area's top down to one pixel below a 600-pixel area.
    const std::vector<QPoint> track = Slide({0, 601, 0, 0, false}, QPoint(0, 0));
    // The first tick reaches 300.5, shown as 300. Half of the 301 whole pixels then left is added
    // to the kept 300.5, giving 451; continuing from the shown 300 would give only 450. The value
    // 600 appears twice because 600.5 is also shown as 600.
    const std::vector<int> ys = {300, 451, 526, 563, 582, 592, 596, 599, 600, 600};
    // One more than the list, for the final tick that snaps to 601.
    ASSERT_EQ(track.size(), ys.size() + 1);
    for (size_t i = 0; i < ys.size(); ++i)
        EXPECT_EQ(track[i].y(), ys[i]) << "tick " << i;
    EXPECT_EQ(track.back(), QPoint(0, 601));
}

TEST(PaneMotion, TickCases)
{
    // A Transition lists the destination x and y, the exact current x and y, and whether the pane
    // stays shown on arrival. Hide is expected only together with Stop, and then only when that
    // last flag is false.
    struct Case
    {
        const char* name;
        Transition t;
        QPoint at;
        bool paneVisible;
        QPoint expected;
        bool hide, stop;
    } cases[] = {
        {"hidden pane jumps to its destination",
         {0, -700, 0, 0, false},
         QPoint(0, 0),
         false,
         QPoint(0, -700),
         true,
         true},
        {"pane at rest stops on the first tick", {0, 0, 0, 0, true}, QPoint(0, 0), true, QPoint(0, 0), false, true},
        {"leaving pane is hidden on arrival",
         {0, 601, 0, 600.5, false},
         QPoint(0, 600),
         true,
         QPoint(0, 601),
         true,
         true},
        {"upward slide moves half way", {0, -400, 0, 0, false}, QPoint(0, 0), true, QPoint(0, -200), false, false},
        {"negative positions lose their fraction towards zero",
         {0, 0, 0, -5, true},
         QPoint(0, -5),
         true,
         QPoint(0, -2),
         false,
         false},
        {"scrolled pane slides back to the left edge",
         {0, 0, -30, 0, true},
         QPoint(-30, 0),
         true,
         QPoint(-15, 0),
         false,
         false},
        {"snap is strict at one pixel", {0, 10, 0, 9, true}, QPoint(0, 9), true, QPoint(0, 9), false, false},
    };
    for (auto& c : cases) {
        // Tick changes its transition, so it works on a copy of the table's entry.
        Transition t = c.t;
        const TickOutcome out = Tick(t, c.at, c.paneVisible);
        EXPECT_EQ(out.Position, c.expected) << c.name;
        EXPECT_EQ(out.Hide, c.hide) << c.name;
        EXPECT_EQ(out.Stop, c.stop) << c.name;
    }
}

// Pairs of start and destination on both sides of zero, up to 2700 pixels apart. Halving brings
// even that distance below one pixel in about 12 ticks, so 16 leaves some room.
TEST(PaneMotion, EverySlideEndsExactlyOnItsDestination)
{
    for (int from : {-1201, -600, -31, -2, 0, 1, 2, 17, 600, 1500})
        for (int to : {-1200, -601, -1, 0, 1, 300, 601}) {
            const std::vector<QPoint> track = Slide({0, to, 0, static_cast<double>(from), true}, QPoint(0, from));
            EXPECT_EQ(track.back(), QPoint(0, to)) << from << " -> " << to;
            EXPECT_LE(track.size(), 16u) << from << " -> " << to;
        }
}

TEST(PaneMotion, PlacementForASelection)
{
    const QSize area(500, 600);
    struct Case
    {
        const char* name;
        int index, selected;
        // A slot holds the current size, the registered size, and whether the pane is locked to
        // the area's width and to its bottom. In the fourth case the current 500 by 600 gives way
        // to the registered 800 by 900.
        PaneSlot pane;
        QSize size;
        QPoint position;
        bool shown;
    } cases[] = {
        {"before: bottom edge on the area's top",
         0,
         2,
         {{500, 700}, {500, 700}, true, true},
         {500, 700},
         {0, -700},
         false},
        {"after: one pixel below the host", 3, 2, {{400, 300}, {400, 300}, true, true}, {400, 300}, {0, 615}, false},
        {"selected, locked: fills the area", 2, 2, {{300, 200}, {300, 200}, true, true}, {500, 600}, {0, 0}, true},
        {"selected, larger than the area: keeps its registered size",
         2,
         2,
         {{500, 600}, {800, 900}, true, true},
         {800, 900},
         {0, 0},
         true},
        {"selected, not locked to the bottom: centred",
         0,
         0,
         {{300, 201}, {300, 201}, true, false},
         {500, 201},
         {0, 199},
         true},
        {"selected, not locked, taller than the area: at the top",
         0,
         0,
         {{300, 900}, {300, 900}, false, false},
         {300, 900},
         {0, 0},
         true},
    };
    for (const Case& c : cases) {
        // The host is 614 high and the area 600. Waiting panes go below the host, at 614 + 1 =
        // 615, while centring uses the area: (600 - 201) / 2 is 199 without its fraction.
        const Placement p = Place(c.index, c.selected, area, 614, c.pane);
        EXPECT_EQ(p.Size, c.size) << c.name;
        EXPECT_EQ(p.Position, c.position) << c.name;
        EXPECT_EQ(p.Shown, c.shown) << c.name;
    }
}

TEST(PaneMotion, SplitterKeepsTheListBetween154And354Pixels)
{
    struct Case
    {
        int pointer, down, width;
    } cases[] = {{198, 2, 200}, {0, 0, 154}, {-50, 3, 154}, {152, 2, 154}, {353, 3, 354}, {1000, 1, 354}};
    // The width is pointer - down + 4, held between 154 and 354, where down is the place inside
    // the splitter that was pressed: 198 - 2 + 4 = 200.
    for (const Case& c : cases)
        EXPECT_EQ(SplitterListWidth(c.pointer, c.down, 4), c.width) << c.pointer << "," << c.down;
}

TEST(PaneMotion, RevealOffsetBringsAFocusedControlIntoView)
{
    struct Case
    {
        int offset, view, start, extent, expected;
    };
    const Case cases[] = {
        {0, 400, 100, 50, 0},     // in view already
        {0, 400, 350, 50, 0},     // ends exactly at the view's end
        {0, 400, 676, 100, 376},  // below: scrolled until its end shows
        {500, 400, 100, 50, 100}, // above: scrolled back to its start
        {0, 80, 200, 100, 200},   // longer than the view: its start shows
        {300, 400, 290, 20, 290}, // half above
    };
    // The offset changes only as far as needed: a control ending at 776 in a 400-pixel view gives
    // 776 - 400 = 376. When start and end cannot both show, the start wins.
    for (const Case& c : cases)
        EXPECT_EQ(PaneMotion::RevealOffset(c.offset, c.view, c.start, c.extent), c.expected)
            << c.offset << " " << c.view << " " << c.start << " " << c.extent;
}

// The scroll offset is added before dividing by the row height, so 10 + 50 = 60 falls in row 2. A
// row's lower edge belongs to the next row, and a point past the last row, or in an empty list,
// gives -1.
TEST(PaneListGeometry, RowsUnderThePointer)
{
    struct Case
    {
        double y;
        int scroll, rows, expected;
    } cases[] = {{0, 0, 11, 0},    {24.9, 0, 11, 0}, {25, 0, 11, 1},  {274, 0, 11, 10},
                 {275, 0, 11, -1}, {5, 0, 0, -1},    {10, 50, 11, 2}, {224, 50, 11, 10}};
    for (const Case& c : cases)
        EXPECT_EQ(PaneListGeometry::RowAt(c.y, c.scroll, 25, c.rows), c.expected) << c.y << " + " << c.scroll;
}

TEST(PaneListGeometry, BandSettlesOnTheRowCentreWithoutItsFraction)
{
    EXPECT_EQ(PaneListGeometry::BandCentre(0, 25), 12);
    EXPECT_DOUBLE_EQ(PaneListGeometry::LabelCentre(0, 25), 12.5);
    EXPECT_EQ(PaneListGeometry::BandCentre(3, 25), 87);

    // From the top to row 3: twelve moving ticks, the thirteenth snaps and stops.
    double y = 0;
    int moving = 0;
    for (;;) {
        // StepBand gets its state from the caller, so the returned Y has to be fed back in.
        const PaneListGeometry::BandTick tick = PaneListGeometry::StepBand(y, 87);
        y = tick.Y;
        if (tick.Stop)
            break;
        ++moving;
        ASSERT_LT(moving, 100);
    }
    EXPECT_EQ(moving, 12);
    EXPECT_EQ(y, 87);
}
