/*
 * The tests call the canvas's arithmetic directly with plain numbers and compare the results, so
 * no widget, event loop or real clock is involved. A position is the document's start in view
 * coordinates, so -800 means scrolled by 800, while the momentum and wheel code counts a positive
 * offset instead. StepMomentum and ApplyWheel also change the struct they are given, so there each
 * call starts from what the one before it left and the order of the calls matters. A limit of -1
 * stands for no limit.
 */
#include "canvas/ScrollingCanvasMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace ScrollingCanvasMath;

TEST(ScrollingCanvasMath, VectorModeFollowsRenderModeAndZoom)
{
    struct Case
    {
        int mode;
        double zoom;
        bool vector;
    };
    // The values 0.999 and 1 pin the boundary: mode 2 is vector from zoom 1 upwards and mode 3
    // only below it, so zoom 1 itself belongs to mode 2.
    const std::vector<Case> cases{{0, 1, false},    {1, 0.2, true}, {2, 0.999, false}, {2, 1, true},
                                  {3, 0.999, true}, {3, 1, false},  {4, 1, false},     {-1, 0.5, false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsVectorMode(c.mode, c.zoom), c.vector) << c.mode << " " << c.zoom;
}

TEST(ScrollingCanvasMath, EaseInOutIsQuarticAndSymmetric)
{
    EXPECT_DOUBLE_EQ(CalcEaseInOut(0, 500000), 0);
    EXPECT_DOUBLE_EQ(CalcEaseInOut(250000, 500000), 0.5);
    EXPECT_DOUBLE_EQ(CalcEaseInOut(500000, 500000), 1);
    // A quarter of the duration is doubled to 0.5, raised to the fourth power and halved, giving
    // 0.03125; a cubic curve would give 0.0625 here.
    EXPECT_DOUBLE_EQ(CalcEaseInOut(125000, 500000), 0.5 * std::pow(0.5, 4));
    // Mirrored times add up to 1: 0.2 of the way gives 0.0128 and 0.8 gives 0.9872. The tolerance
    // allows for rounding in the two separate results.
    EXPECT_NEAR(CalcEaseInOut(100000, 500000) + CalcEaseInOut(400000, 500000), 1, 1e-12);
    EXPECT_DOUBLE_EQ(CalcEaseInOut(10, 0), 1) << "no duration: already there";
}

TEST(ScrollingCanvasMath, ZoomRequestsAreClampedOnlyWithoutATouch)
{
    struct Case
    {
        double value, minZoom, maxZoom;
        bool touching;
        double request;
    };
    // Without limits a floor of 0.001 still applies, so 0.0001 is raised to it. The pairs for 0.1
    // and 5 differ only in the touch flag, which lets the value through unclamped.
    const std::vector<Case> cases{
        {0.0001, -1, -1, false, 0.001}, {0.1, 0.5, 3, false, 0.5}, {0.1, 0.5, 3, true, 0.1},
        {5, 0.5, 3, false, 3},          {5, 0.5, 3, true, 5},      {2, -1, -1, false, 2},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(RequestedZoom(c.value, c.minZoom, c.maxZoom, c.touching), c.request) << c.value;
    EXPECT_DOUBLE_EQ(RoundedZoom(1.23456), 1.235);
    EXPECT_DOUBLE_EQ(RoundedZoom(1.0004), 1.0);
    // Three decimals would turn 0.0004 into 0; the result stays at 0.001, so a zoom used as a
    // divisor does not become zero.
    EXPECT_DOUBLE_EQ(RoundedZoom(0.0004), 0.001);
}

TEST(ScrollingCanvasMath, PinchRequests)
{
    // -0.9 multiplies by 0.3, not 0.1; a pending request is the base.
    EXPECT_DOUBLE_EQ(*PinchRequest(-0.9, -1, 1, -1, -1, false), 0.3);
    EXPECT_DOUBLE_EQ(*PinchRequest(0.1, 2.0, 1, -1, -1, false), 2.2);
    // Without a touch and with limits, only a pinch past a limit towards it requests anything.
    EXPECT_DOUBLE_EQ(*PinchRequest(-0.5, -1, 0.6, 0.5, 3, false), 0.5);
    // 1 x 1.5 is still inside 0.5 to 3, so there is no request at all, which differs from a
    // request for the current zoom.
    EXPECT_FALSE(PinchRequest(0.5, -1, 1, 0.5, 3, false).has_value());
    // 2.5 x 1.5 is 3.75, past the maximum, so the request is the limit itself. The opposite pinch
    // below it moves away from the limit and yields nothing.
    EXPECT_DOUBLE_EQ(*PinchRequest(0.5, -1, 2.5, -1, 3, false), 3);
    EXPECT_FALSE(PinchRequest(-0.1, -1, 2.5, -1, 3, false).has_value());
    EXPECT_DOUBLE_EQ(*PinchRequest(1, -1, 3, 0.5, 3, true), 6) << "a touch zooms past the limit";
    EXPECT_TRUE(ZoomLocked(1.5, 1.5));
    // Equal limits lock the zoom, but two limits of -1 are equal as well and must not count as a
    // lock.
    EXPECT_FALSE(ZoomLocked(-1, -1));
}

TEST(ScrollingCanvasMath, SnapBackHalvesTheDistance)
{
    std::vector<double> applied;
    double zoom = 4.0;
    for (int i = 0; i < 20; ++i) {
        // Each tick covers half the way to the nearer limit: from 4 with maximum 3 the zoom goes
        // to 3.5, 3.25 and 3.125. The rounded value is fed back as the next start, and the bound
        // of 20 keeps the test finite if the function never asks to stop.
        const SnapBackStep step = SnapBackTick(zoom, 0.5, 3.0, false);
        if (!step.keepRunning)
            break;
        zoom = RoundedZoom(step.newZoom);
        applied.push_back(zoom);
    }
    ASSERT_GE(applied.size(), 3u);
    EXPECT_DOUBLE_EQ(applied[0], 3.5);
    EXPECT_DOUBLE_EQ(applied[1], 3.25);
    EXPECT_DOUBLE_EQ(applied[2], 3.125);
    EXPECT_LE(applied.back(), 3.0);

    // The same halving works upwards from below the minimum: 0.3 is 0.2 short of 0.5, so it rises
    // by 0.1.
    EXPECT_DOUBLE_EQ(SnapBackTick(0.3, 0.5, 3, false).newZoom, 0.4);
    EXPECT_DOUBLE_EQ(SnapBackTick(4, 0.5, 3, true).newZoom, 4) << "resting fingers hold the zoom";
    EXPECT_TRUE(SnapBackTick(4, 0.5, 3, true).keepRunning);
    EXPECT_TRUE(SnapBackWanted(1, 0.5, -1)) << "with no maximum the test always holds";
    EXPECT_FALSE(SnapBackWanted(1, -1, -1));
}

TEST(ScrollingCanvasMath, ZoomKeepsTheAnchorWithoutAGap)
{
    // 1000 x 800 at zoom 2 in 400 x 300, anchor (500, 400) shown at (200, 150).
    EXPECT_DOUBLE_EQ(AnchorAxis(200, 500, 2, 2000, 400), -800);
    EXPECT_DOUBLE_EQ(AnchorAxis(150, 400, 2, 1600, 300), -650);
    // 200 - 50 x 2 would put the start at 100 and leave a gap before the document, so it is held
    // at 0.
    EXPECT_DOUBLE_EQ(AnchorAxis(200, 50, 2, 2000, 400), 0);
    // 200 - 990 x 2 is -1780, but the far edge allows no less than 400 - 2000 = -1600.
    EXPECT_DOUBLE_EQ(AnchorAxis(200, 990, 2, 2000, 400), -1600);
    EXPECT_DOUBLE_EQ(AnchorAxis(200, 10, 1, 301, 400), 49.5) << "centred; the store floors it";
}

TEST(ScrollingCanvasMath, CommitAndAdjustFitTheDocument)
{
    // 600 x 400 in 597 x 443 at zoom 1.
    AxisCommit x = CommitAxis(-2, 600, 597);
    EXPECT_EQ(x.maxOffset, 3);
    EXPECT_DOUBLE_EQ(x.start, -2);
    AxisCommit y = CommitAxis(7, 400, 443);
    EXPECT_EQ(y.maxOffset, 0);
    // The free 43 pixels are halved to 21.5 and floored; the start of 7 handed in is ignored
    // because the axis fits the view.
    EXPECT_DOUBLE_EQ(y.start, 21);
    EXPECT_DOUBLE_EQ(CommitAxis(5, 596.5, 597).start, 0);
    // Half of 597 - 597.5 is -0.25, and flooring gives -1 where truncation would give 0.
    EXPECT_DOUBLE_EQ(CommitAxis(5, 597.5, 597).start, -1);

    struct Case
    {
        double start, extent, view;
        int mover;
        double adjusted;
    };
    // A start of -900 goes back to 400 - 1000 = -600 when the fourth value is 0, but is left alone
    // when it is 2, so that a running mover can bring the document back gradually.
    const std::vector<Case> cases{{3, 100, 301, 0, 100},      {9, 1000, 1000, 0, 0}, {-900, 1000, 400, 0, -600},
                                  {-900, 1000, 400, 2, -900}, {40, 1000, 400, 0, 0}, {-100, 1000, 400, 0, -100}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(AdjustAxis(c.start, c.extent, c.view, c.mover), c.adjusted) << c.start;
}

TEST(ScrollingCanvasMath, MomentumFrictionAndEdges)
{
    AxisMotion m{0, 10, 500, false, 0};
    MotionSettings s;
    StepMomentum(Axis::Horizontal, m, true, s);
    EXPECT_DOUBLE_EQ(m.offset, 10);
    EXPECT_DOUBLE_EQ(m.velocity, 7.5);
    StepMomentum(Axis::Horizontal, m, true, s);
    EXPECT_DOUBLE_EQ(m.offset, 17.5);
    EXPECT_DOUBLE_EQ(m.velocity, 5.625);

    AxisMotion late{0, 10, 500, false, 0};
    MotionSettings slow = s;
    // A late tick makes up for lost time: 10 x 4 moves 40, and the quarter of velocity lost per
    // unit of time, taken four times, leaves exactly 0.
    slow.multiplier = 4;
    StepMomentum(Axis::Horizontal, late, true, slow);
    EXPECT_DOUBLE_EQ(late.offset, 40);
    EXPECT_DOUBLE_EQ(late.velocity, 0);

    MotionSettings noFriction = s;
    noFriction.friction = 0;
    // The two velocities lie on either side of the stopping threshold: 0.01 still keeps the mover
    // going, 0.0099 does not. Friction is off so that it cannot blur the comparison.
    AxisMotion keeps{10, 0.01, 500, false, 0};
    StepMomentum(Axis::Horizontal, keeps, true, noFriction);
    EXPECT_EQ(keeps.moverState, 1);
    AxisMotion stops{10, 0.0099, 500, false, 0};
    StepMomentum(Axis::Horizontal, stops, true, noFriction);
    EXPECT_EQ(stops.moverState, 0);

    // Pulled 50 past the start edge: one event, then 10 % back per tick, then snap to 0.
    AxisMotion past{-50, 0, 500, false, 0};
    int events = 0;
    std::vector<double> offsets;
    // The state starts at 0, which also means stopped, so the first pass has to be let in by its
    // index.
    for (int i = 0; i < 100 && (i == 0 || past.moverState != 0); ++i) {
        if (StepMomentum(Axis::Horizontal, past, true, s) == PastEdge::Start)
            ++events;
        offsets.push_back(past.offset);
    }
    EXPECT_EQ(events, 1);
    EXPECT_DOUBLE_EQ(offsets[0], -45);
    EXPECT_DOUBLE_EQ(offsets[1], -40.5);
    EXPECT_DOUBLE_EQ(offsets.back(), 0);

    MotionSettings stiff = s;
    stiff.scrollPast = false;
    AxisMotion hard{-50, 3, 500, false, 0};
    EXPECT_EQ(StepMomentum(Axis::Horizontal, hard, true, stiff), PastEdge::None);
    EXPECT_DOUBLE_EQ(hard.offset, 0);
    EXPECT_EQ(hard.moverState, 0);

    AxisMotion end{530, 0, 500, false, 0};
    EXPECT_EQ(StepMomentum(Axis::Horizontal, end, true, s), PastEdge::End);
    // A tenth of the 30 beyond the end is taken back, then a tenth of the remaining 27, which
    // leads to 524.3.
    EXPECT_DOUBLE_EQ(end.offset, 527);
    StepMomentum(Axis::Horizontal, end, true, s);
    EXPECT_DOUBLE_EQ(end.offset, 524.3);

    AxisMotion narrow{12, 4, 0, false, 0};
    StepMomentum(Axis::Horizontal, narrow, false, s);
    EXPECT_DOUBLE_EQ(narrow.offset, 0);
    EXPECT_EQ(narrow.moverState, 0);

    // Vertically a touch leaves an offset below 0 alone.
    MotionSettings touch = s;
    touch.touching = true;
    AxisMotion up{-20, 0, 500, false, 0};
    EXPECT_EQ(StepMomentum(Axis::Vertical, up, true, touch), PastEdge::None);
    EXPECT_DOUBLE_EQ(up.offset, -20);
    EXPECT_EQ(up.moverState, 1);

    EXPECT_DOUBLE_EQ(MotionMultiplier(1000000, -1, 20), 1);
    EXPECT_DOUBLE_EQ(MotionMultiplier(1040000, 1000000, 20), 2);
    // 8000000 elapsed over a tick of 20000 would be 400 ticks; the cap of 10 keeps a long pause
    // from throwing the document far away.
    EXPECT_DOUBLE_EQ(MotionMultiplier(9000000, 1000000, 20), 10);
    EXPECT_DOUBLE_EQ(MotionMultiplier(900000, 1000000, 20), 0) << "a clock going back moves nothing";
}

TEST(ScrollingCanvasMath, WheelVelocities)
{
    WheelAxis a{100, 500, -4, 0, false, -100, 1000, 400};
    ApplyWheel(a, -6, 0, false, false);
    EXPECT_DOUBLE_EQ(a.velocity, -6);
    // A weaker push in the same direction does not slow the axis, while a push the other way
    // replaces the velocity at once, even when it is smaller.
    ApplyWheel(a, -2, 0, false, false);
    EXPECT_DOUBLE_EQ(a.velocity, -6);
    ApplyWheel(a, 3, 0, false, false);
    EXPECT_DOUBLE_EQ(a.velocity, 3);

    WheelAxis c{100, 500, 0, 0, false, -100, 1000, 400};
    ApplyWheel(c, -6, 0, true, false);
    ApplyWheel(c, -6, 0, true, false);
    EXPECT_DOUBLE_EQ(c.velocity, -12);

    WheelAxis m{100, 500, 0, -10, false, -100, 1000, 400};
    // The weak -2 is overruled by nine tenths of the last velocity, -9. With the last velocity set
    // back to -10, the stronger -12 then wins over that same -9.
    ApplyWheel(m, -2, 4, false, false);
    EXPECT_DOUBLE_EQ(m.velocity, -9);
    m.lastVelocity = -10;
    ApplyWheel(m, -12, 4, false, false);
    EXPECT_DOUBLE_EQ(m.velocity, -12);

    WheelAxis shortDoc{0, 0, 0, 0, false, 50, 300, 400};
    EXPECT_FALSE(ApplyWheel(shortDoc, 5, 0, false, false));
    EXPECT_TRUE(ApplyWheel(shortDoc, 5, 0, false, true));

    WheelAxis gated{0, 500, 0, 0, true, 0, 1000, 400};
    // At offset 0 a negative push leads out past the start and is refused; the positive one leads
    // into the document and is taken.
    EXPECT_FALSE(ApplyWheel(gated, -5, 0, false, false));
    EXPECT_TRUE(ApplyWheel(gated, 5, 0, false, false));
}

TEST(ScrollingCanvasMath, EdgeScrollingMovesAtMost40AndStopsOnePixelShort)
{
    EXPECT_DOUBLE_EQ(EdgePointer(500, 400), 440);
    EXPECT_DOUBLE_EQ(EdgePointer(-100, 400), -40);
    double start = -500;
    start = EdgeScrollStart(start, start + 1000, EdgePointer(500, 400), 400, 600);
    EXPECT_DOUBLE_EQ(start, -540);
    // After -540 the next step reaches -580, and a full step more would be -620, so the position
    // stops at -(600 - 1) and stays there.
    for (int i = 0; i < 10; ++i)
        start = EdgeScrollStart(start, start + 1000, EdgePointer(500, 400), 400, 600);
    EXPECT_DOUBLE_EQ(start, -599);
    EXPECT_DOUBLE_EQ(EdgeScrollStart(-20, 980, -40, 400, 600), 0);
}

TEST(ScrollingCanvasMath, BackgroundAndInterpolation)
{
    EXPECT_EQ(BackgroundLayerHeight(25, 10), 30);
    // An exact multiple still gets one more tile: 30 / 10 + 1 is 4 tiles, or 40. A tile height of
    // 0 just below must return the height without dividing.
    EXPECT_EQ(BackgroundLayerHeight(30, 10), 40);
    EXPECT_EQ(BackgroundLayerHeight(30, 0), 30);
    EXPECT_EQ(InterpolationQuality(false, true, true), Interpolation::None);
    EXPECT_EQ(InterpolationQuality(true, false, true), Interpolation::High);
    EXPECT_EQ(InterpolationQuality(true, false, false), Interpolation::Low);
    EXPECT_EQ(InterpolationQuality(true, true, false), Interpolation::High);
}

TEST(ScrollingCanvasMath, BarBridgeArithmetic)
{
    NativeAxis huge = NativeExtent(20000000);
    EXPECT_DOUBLE_EQ(huge.extent, 10000000);
    EXPECT_DOUBLE_EQ(huge.ratio, 0.5);
    EXPECT_DOUBLE_EQ(NativeExtent(600).ratio, 1);

    EXPECT_FALSE(WantsVerticalBar(443, 444)) << "one pixel taller gets no bar";
    EXPECT_TRUE(WantsHorizontalBar(597, 598)) << "one pixel wider gets one";

    // 2000 x 1500 in 597 x 443, bars at (300, 600 from the top).
    EXPECT_DOUBLE_EQ(LeftFromBar(300, 2000, 2000), -300);
    EXPECT_DOUBLE_EQ(TopFromBar(600, 1500, 443, 1, 1500), -600);
    EXPECT_DOUBLE_EQ(SizeBarValueX(-300, 1), 300);
    EXPECT_DOUBLE_EQ(SizeBarValueY(-457, 1500, 1500, 443, 1), 457);
    EXPECT_DOUBLE_EQ(ZoomBarValueY(-457, 1500, 1500, 443, 1), 457);
    EXPECT_DOUBLE_EQ(PositionBarValueX(-248.5, 100, 100), -248.5);

    // Divisions by zero give position 0.
    EXPECT_DOUBLE_EQ(LeftFromBar(10, 0, 100), 0);
    EXPECT_DOUBLE_EQ(TopFromBar(10, 443, 443, 0, 100), 0);
    EXPECT_DOUBLE_EQ(PositionBarValueX(10, 0, 100), 0);
    // The zero extent makes the position 0, and the view height of 443 is still subtracted, so the
    // value goes negative rather than being clamped.
    EXPECT_DOUBLE_EQ(SizeBarValueY(10, 0, 0, 443, 1), -443);
    EXPECT_DOUBLE_EQ(LeftFromBar(std::numeric_limits<double>::quiet_NaN(), 100, 100), 0);
}
