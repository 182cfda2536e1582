/*
 * Pins down how a scroller knob is fitted to a document, moved by the mouse, faded and drawn,
 * using a fake canvas in place of a real window. A test puts a document rectangle into the canvas,
 * calls AdjustBounds to derive range, knob length and scale, then drives the scroller and reads
 * the result from both objects: the scroller writes scroll positions back through the canvas,
 * whose counters show what it asked for. Knob positions are track pixels, and multiplying by Scale
 * turns them into document pixels. Most fade tests set the clock and call the fade step by hand,
 * so they don't depend on real time.
 */
#include "FakeScrollerCanvas.h"
#include "GeometryPrinting.h"
#include "canvas/QuollScrollerClass.h"
#include "common/HangCeiling.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using QuollGeometry::DoubleRect;

namespace {

// A vertical scroller of size 8 with a counterpart in an area of (0, 0, 400, 300): a track of
// 296 with half 4.
class VerticalScroller : public ::testing::Test
{
protected:
    // Assigns the document field directly instead of calling SetDocumentRect, so documentSets
    // counts what the scroller stores and not the test's own setup.
    void FitTo(double documentHeight, double documentTop = 0)
    {
        canvas.document = DoubleRect(0, documentTop, 400, documentHeight);
        scroller.AdjustBounds();
    }

    // Must stay declared before the scroller, which is constructed with a reference to it.
    FakeScrollerCanvas canvas;
    QuollScrollerClass scroller{canvas, true, 8};
};

} // namespace

// Before any fit the knob has no length and sits 12 pixels in from the far edge (400 - 12 = 388);
// the first fit moves a size 8 knob to 390. The timer holds its 50 ms starting wait but does not
// run.
TEST(QuollScroller, ConstructionPlacesTheKnobWithoutADocument)
{
    FakeScrollerCanvas canvas;
    QuollScrollerClass v(canvas, true, 8);
    QuollScrollerClass h(canvas, false, 8);
    EXPECT_EQ(v.Left(), 388);
    EXPECT_EQ(v.Top(), 0);
    EXPECT_EQ(v.Width(), 8);
    EXPECT_EQ(v.Height(), 0);
    EXPECT_EQ(h.Top(), 288);
    EXPECT_EQ(h.Height(), 8);
    EXPECT_EQ(v.Bounds(), DoubleRect(388, 0, 8, 0));
    EXPECT_EQ(v.VisibleTimer().interval(), 50);
    EXPECT_FALSE(v.VisibleTimer().isActive());
}

TEST_F(VerticalScroller, FitsKnobLengthAndScaleToTheDocument)
{
    struct Case
    {
        double documentHeight, maximum;
        int knobLength;
        double scale;
    };
    // Expected values for a track of 296. At height 400 the range is 400 - 300 = 100 and the knob
    // 296 - 100 - 4 = 192, so one knob pixel scrolls one document pixel. At 1000 that sum would be
    // negative, so the knob stays at 30 and its free travel of 296 - 30 - 4 = 262 has to cover
    // 700, which gives the scale.
    const Case cases[] = {
        {1000, 700, 30, 700.0 / 262},
        {400, 100, 192, 1},
        // Just below the threshold the knob is shorter than 30 at scale 1; at it, 30 long.
        {565, 265, 27, 1},
        {570, 270, 30, 270.0 / 262},
        {300, 0, 296 - 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.documentHeight);
        FitTo(c.documentHeight);
        EXPECT_EQ(scroller.Maximum(), c.maximum);
        EXPECT_EQ(scroller.Height(), c.knobLength);
        EXPECT_DOUBLE_EQ(scroller.Scale, c.scale);
        EXPECT_EQ(scroller.Left(), 390);
        EXPECT_EQ(scroller.Width(), 8);
        EXPECT_EQ(scroller.Top(), 0);
    }
    // The knob's offset is the document's scroll offset over the scale.
    FitTo(1000, -350);
    // The document is scrolled by 350, and 350 / (700 / 262) = 131.
    EXPECT_DOUBLE_EQ(scroller.Top(), 131);
    EXPECT_EQ(scroller.Bounds(), DoubleRect(390, scroller.Top(), 8, 30));
}

// A document that fits the view drops the opacity from 80 to 0 within the fit, with no fade step
// run. The hidden knob then refuses the mouse even at a point inside its rectangle.
TEST_F(VerticalScroller, NothingToScrollHidesAtOnce)
{
    scroller.AutoHide = true;
    FitTo(1000);
    scroller.Show(true);
    ASSERT_EQ(scroller.Opacity(), 80);
    FitTo(300);
    EXPECT_EQ(scroller.Maximum(), 0);
    EXPECT_EQ(scroller.Opacity(), 0);
    EXPECT_FALSE(scroller.MouseMove(395, 10));
    EXPECT_FALSE(scroller.MouseDown(395, 10));
}

TEST(QuollScroller, TrackLengthAndOtherAxis)
{
    FakeScrollerCanvas canvas;
    // Size 9: half a size is dropped to 4 in the knob length, kept as 4.5 in the range.
    QuollScrollerClass odd(canvas, true, 9);
    canvas.document = DoubleRect(0, 0, 400, 400);
    odd.AdjustBounds();
    // Without a counterpart the range is 400 - 300 - 4.5 = 95.5 and the knob 300 - 95.5 = 204.5,
    // cut to 204. With one, the shorter track gives a larger range and a shorter knob.
    EXPECT_EQ(odd.Maximum(), 100.5);
    EXPECT_EQ(odd.Height(), 190);
    // Without a counterpart the whole extent is the track.
    odd.HasCounterpart = false;
    odd.AdjustBounds();
    EXPECT_EQ(odd.Maximum(), 95.5);
    EXPECT_EQ(odd.Height(), 204);

    // The horizontal scroller follows the same rules on the other axis: the track is 396, the free
    // travel 396 - 30 - 4 = 362, and the offset 181 is read from the document's left edge.
    QuollScrollerClass h(canvas, false, 8);
    canvas.document = DoubleRect(-181, 0, 1000, 300);
    h.AdjustBounds();
    EXPECT_EQ(h.Top(), 290);
    EXPECT_EQ(h.Maximum(), 600);
    EXPECT_EQ(h.Width(), 30);
    EXPECT_DOUBLE_EQ(h.Scale, 600.0 / 362);
    EXPECT_DOUBLE_EQ(h.Left(), 181 / (600.0 / 362));
}

// In these areas a knob of 30 has no room to travel: a height of 34 leaves 34 - 4 - 30 - 4 = -4.
// Dividing the range by that would give a negative scale, and the document position is computed
// from the scale, so it has to stay positive and finite.
TEST(QuollScroller, ShortTrackKeepsAFiniteScale)
{
    FakeScrollerCanvas canvas;
    for (const QRect area : {QRect(0, 0, 400, 20), QRect(0, 0, 400, 0), QRect(0, 0, 400, 34)}) {
        SCOPED_TRACE(area.height());
        canvas.area = area;
        canvas.document = DoubleRect(0, 0, 400, 1000);
        QuollScrollerClass v(canvas, true, 8);
        v.AdjustBounds();
        EXPECT_GT(v.Scale, 0);
        EXPECT_TRUE(std::isfinite(v.Scale));
        EXPECT_GE(v.Height(), 0);
        EXPECT_TRUE(std::isfinite(v.Top()));
        // A click below the knob scrolls to a finite place.
        v.MouseDown(395, area.height() + 50);
        EXPECT_TRUE(std::isfinite(canvas.document->top()));
        EXPECT_LE(canvas.document->top(), 0);
    }
}

// A click off the knob centres the knob on the pointer: 250 minus half the knob length, 15, gives
// 235. The grip becomes that same 15, so a drag that follows continues from the knob's middle.
TEST_F(VerticalScroller, ClickBesideTheKnobJumpsThere)
{
    FitTo(1000, -350);
    ASSERT_DOUBLE_EQ(scroller.Top(), 131);
    EXPECT_TRUE(scroller.MouseDown(394, 250));
    EXPECT_EQ(scroller.Value(), 235);
    EXPECT_EQ(scroller.Top(), 235);
    EXPECT_NEAR(canvas.document->top(), -235 * 700.0 / 262, 1e-9);
    EXPECT_NEAR(canvas.document->top(), -627.86, 0.01);
    EXPECT_EQ(scroller.MouseDownYOffset(), 15);
    EXPECT_TRUE(scroller.Dragging);
    EXPECT_EQ(canvas.invalidations, 1);
    // The jump counts as one scroll: one repaint request and one reset of the zoom point.
    EXPECT_EQ(canvas.zoomPointResets, 1);
}

// A click on the knob must not scroll. The grip is the distance from the knob's top, 140 - 131 =
// 9, and Value stays 0 because fitting moves the knob without setting Value.
TEST_F(VerticalScroller, ClickOnTheKnobKeepsTheGrip)
{
    FitTo(1000, -350);
    EXPECT_TRUE(scroller.MouseDown(394, 140));
    EXPECT_EQ(scroller.Value(), 0);
    EXPECT_EQ(scroller.MouseDownYOffset(), 9);
    EXPECT_EQ(canvas.invalidations, 1);
    EXPECT_EQ(canvas.documentSets, 0);

    // On the knob's left edge: not taken, the grip is stored all the same.
    EXPECT_FALSE(scroller.MouseDown(390, 140));
    EXPECT_FALSE(scroller.Dragging);
    EXPECT_EQ(scroller.MouseDownYOffset(), 9);
    EXPECT_EQ(scroller.MouseDownX(), 0);
}

// The grip of 9 is subtracted from the pointer before clamping: 400 - 9 = 391 is cut to the free
// travel of 262, the document's end, and 5 - 9 = -4 is raised to 0.
TEST_F(VerticalScroller, DragStaysWithinTheKnobRange)
{
    FitTo(1000, -350);
    ASSERT_TRUE(scroller.MouseDown(394, 140));
    scroller.MouseDrag(394, 400);
    EXPECT_NEAR(scroller.Value(), 262, 1e-9);
    EXPECT_NEAR(canvas.document->top(), -700, 1e-9);
    scroller.MouseDrag(394, 5);
    EXPECT_EQ(scroller.Value(), 0);
    EXPECT_EQ(canvas.document->top(), 0);
    // Repeating a drag to the same place must not ask for another repaint.
    const int invalidations = canvas.invalidations;
    scroller.MouseDrag(394, 5);
    EXPECT_EQ(canvas.invalidations, invalidations);
    // A move ends the drag.
    scroller.MouseMove(394, 5);
    EXPECT_FALSE(scroller.Dragging);
}

TEST_F(VerticalScroller, ValueThatMovesNothingStoresNothing)
{
    scroller.AutoHide = true;
    FitTo(1000);
    // The knob is already at 0, so the document is neither stored nor the zoom point reset, yet
    // the call still counts as a request to show the knob.
    scroller.SetValue(0);
    EXPECT_EQ(canvas.documentSets, 0);
    EXPECT_EQ(canvas.zoomPointResets, 0);
    EXPECT_TRUE(scroller.Visible());
    EXPECT_EQ(scroller.LastMS, -1);
    // Values are clamped to the scroll range.
    scroller.SetValue(-5);
    EXPECT_EQ(scroller.Value(), 0);
    scroller.SetValue(5000);
    // The upper bound here is Maximum, 700, and not the 262 of knob travel that limits a drag.
    EXPECT_EQ(scroller.Value(), 700);
}

// Entering the band takes the canvas cursor away and remembers it; leaving the band puts it back.
TEST_F(VerticalScroller, HoverBandAndCursor)
{
    scroller.AutoHide = true;
    FitTo(1000);
    canvas.cursor = QCursor(Qt::PointingHandCursor);
    std::vector<DoubleRect> refreshed;
    scroller.Refresh = [&](QuollScrollerClass&, const DoubleRect& area) { refreshed.push_back(area); };

    // The band is everything right of the knob's left edge, whatever y.
    EXPECT_FALSE(scroller.MouseMove(390, 10));
    EXPECT_TRUE(scroller.MouseMove(391, 290));
    ASSERT_EQ(refreshed.size(), 1u);
    // The refreshed area is the knob (390, 0, 8, 30) grown by one pixel on every side. Fade steps
    // use a different margin, on the right and bottom only.
    EXPECT_EQ(refreshed[0], DoubleRect(389, -1, 10, 32));
    EXPECT_FALSE(canvas.cursor);
    scroller.Show(false); // as the canvas does when the scroller claims the move
    // A second move inside the band finds the canvas cursor already empty. It must not overwrite
    // the remembered one, or leaving would restore nothing.
    EXPECT_TRUE(scroller.MouseMove(395, 100));
    EXPECT_FALSE(scroller.MouseMove(100, 100));
    ASSERT_TRUE(canvas.cursor);
    EXPECT_EQ(canvas.cursor->shape(), Qt::PointingHandCursor);
}

// Remembering and restoring the cursor must not depend on auto-hide, which is off by default.
TEST_F(VerticalScroller, CursorComesBackWithoutAutoHide)
{
    FitTo(1000);
    canvas.cursor = QCursor(Qt::CrossCursor);
    EXPECT_TRUE(scroller.MouseMove(395, 10));
    scroller.Show(false);
    EXPECT_TRUE(scroller.MouseMove(396, 12));
    EXPECT_FALSE(canvas.cursor);
    EXPECT_FALSE(scroller.MouseMove(10, 12));
    ASSERT_TRUE(canvas.cursor);
    EXPECT_EQ(canvas.cursor->shape(), Qt::CrossCursor);
}

TEST_F(VerticalScroller, LookSettersDropTheCachedPictureOnlyOnAChange)
{
    FitTo(1000);
    QImage target(400, 300, QImage::Format_ARGB32_Premultiplied);
    // The painter lives inside the lambda, so it has finished with the image before the cached
    // picture is inspected.
    const auto draw = [&] {
        QPainter g(&target);
        scroller.DrawInto(g, 0, 0);
    };
    draw();
    ASSERT_FALSE(scroller.Rendering().isNull());

    const int sets = canvas.documentSets;
    scroller.SetSize(8);
    EXPECT_FALSE(scroller.Rendering().isNull());
    scroller.SetFillColor(QColor(0, 0, 0));
    scroller.SetHasBorder(false);
    scroller.SetOpacity(scroller.Opacity());
    // Moving the knob keeps it.
    scroller.SetTop(50);
    EXPECT_FALSE(scroller.Rendering().isNull());
    // The border width drops it even when unchanged.
    scroller.SetBorderWidth(1);
    EXPECT_TRUE(scroller.Rendering().isNull());

    // Draws first so that the cache is filled again. Otherwise a setter that drops nothing would
    // pass on the empty cache left by the previous one.
    const auto dropsIt = [&](const std::function<void()>& change) {
        draw();
        change();
        return scroller.Rendering().isNull();
    };
    EXPECT_TRUE(dropsIt([&] { scroller.SetFillColor(Qt::white); }));
    EXPECT_TRUE(dropsIt([&] { scroller.SetBorderColor(Qt::red); }));
    EXPECT_TRUE(dropsIt([&] { scroller.SetHasBorder(true); }));
    EXPECT_TRUE(dropsIt([&] { scroller.SetOpacity(40); }));
    EXPECT_TRUE(dropsIt([&] { scroller.SetSize(10); }));
    EXPECT_EQ(scroller.Width(), 10);
    EXPECT_EQ(scroller.Left(), 388);
    // Changing the look, or moving the knob with SetTop, leaves the document where it is.
    EXPECT_EQ(canvas.documentSets, sets);
}

// Fading, on the canvas's manual clock.
namespace {

// Starts each test with a fade-in pending and nothing drawn yet. The event loop does not run in
// these tests, so the active timer never fires by itself and TickAt supplies the steps.
class Fading : public VerticalScroller
{
protected:
    void SetUp() override
    {
        // Has to come before the fit: without auto-hide a request to show starts no timer, and
        // there would be no fade to test.
        scroller.AutoHide = true;
        FitTo(1000);
        scroller.Refresh = [&](QuollScrollerClass&, const DoubleRect& area) { refreshed.push_back(area); };
        // TickAt counts from this moment. A test that begins a second fade sets it again, so its
        // times count from the new request.
        start = canvas.now;
    }

    // Runs the fade step at ms after the start.
    void TickAt(double ms)
    {
        // The canvas clock is in microseconds.
        canvas.now = start + ms * 1000;
        scroller.AnimateVisible();
    }

    std::vector<DoubleRect> refreshed;
    double start = 0;
};

} // namespace

TEST_F(Fading, FadesInInEightStepsOfTwentyMilliseconds)
{
    // The fit asked to show; a fresh fade starts from a 50 ms wait.
    ASSERT_TRUE(scroller.VisibleTimer().isActive());
    EXPECT_EQ(scroller.VisibleTimer().interval(), 50);
    EXPECT_EQ(scroller.Opacity(), 0);
    int expected = 10;
    for (int ms = 50; ms <= 190; ms += 20, expected += 10) {
        TickAt(ms);
        EXPECT_EQ(scroller.Opacity(), expected) << ms;
        EXPECT_EQ(scroller.VisibleTimer().interval(), 20);
    }
    EXPECT_EQ(scroller.Opacity(), 80);
    EXPECT_EQ(refreshed.size(), 8u);
    // A fade step refreshes the knob plus one extra pixel on the right and bottom.
    for (const DoubleRect& area : refreshed)
        EXPECT_EQ(area, DoubleRect(390, 0, 9, 31));
    // The end is noticed one tick after full opacity is reached. That tick stops the timer and
    // clears LastMS without asking for a repaint.
    TickAt(210);
    EXPECT_FALSE(scroller.VisibleTimer().isActive());
    EXPECT_EQ(refreshed.size(), 8u);
    EXPECT_EQ(scroller.LastMS, -1);
}

// The pause is 500 ms and the first step falls right at its end: 70 at 500 ms, then 10 less every
// 20 ms, reaching 0 at 640 ms.
TEST_F(Fading, FadesOutAfterAPauseFromFullOpacity)
{
    scroller.Show(true);
    refreshed.clear();
    scroller.Hide(false);
    EXPECT_EQ(scroller.VisibleTimer().interval(), 500);
    EXPECT_TRUE(scroller.VisibleTimer().isActive());
    int expected = 70;
    for (int ms = 500; ms <= 640; ms += 20, expected -= 10) {
        TickAt(ms);
        EXPECT_EQ(scroller.Opacity(), expected) << ms;
    }
    EXPECT_EQ(scroller.Opacity(), 0);
    TickAt(660);
    EXPECT_FALSE(scroller.VisibleTimer().isActive());
    EXPECT_EQ(refreshed.size(), 8u);
}

// The canvas re-fits its scrollers at every paint, and every fade step asks for a paint: a fit
// that changes nothing must leave a fading knob alone, or an idle knob never fades out.
TEST_F(Fading, RefitsThatChangeNothingLetAnIdleKnobFadeOut)
{
    // Nine ticks: eight raise the opacity to 80 and the ninth stops the timer, so Hide starts from
    // a settled knob.
    for (int ms = 50; ms <= 210; ms += 20)
        TickAt(ms);
    ASSERT_EQ(scroller.Opacity(), 80);
    scroller.Hide(false);
    start = canvas.now;
    for (int ms = 500; ms <= 660; ms += 20) {
        TickAt(ms);
        FitTo(1000); // the paint that the step asked for
    }
    EXPECT_EQ(scroller.Opacity(), 0);
    EXPECT_FALSE(scroller.VisibleTimer().isActive());
    // A fit that does move the knob shows it again.
    FitTo(1000, -200);
    EXPECT_TRUE(scroller.Visible());
    EXPECT_TRUE(scroller.VisibleTimer().isActive());
}

TEST_F(Fading, ReversesWithoutAPauseAndCatchesUpLateTicks)
{
    TickAt(50);
    TickAt(70);
    TickAt(90);
    TickAt(110);
    ASSERT_EQ(scroller.Opacity(), 40);
    scroller.Hide(false);
    // A fade turned round midway skips the 500 ms pause and goes on at the step interval.
    EXPECT_EQ(scroller.VisibleTimer().interval(), 20);
    start = canvas.now;
    TickAt(20);
    EXPECT_EQ(scroller.Opacity(), 30);
    // 50 ms after the previous tick: two and a half steps.
    TickAt(70);
    EXPECT_EQ(scroller.Opacity(), 5);
    // Past the end; the next tick settles it without a refresh.
    TickAt(90);
    // Opacity may lie below 0 for one tick. KnobAlpha turns such a value into 0, so a knob drawn
    // in between is just invisible.
    EXPECT_EQ(scroller.Opacity(), -5);
    const size_t refreshes = refreshed.size();
    TickAt(110);
    EXPECT_EQ(scroller.Opacity(), 0);
    EXPECT_EQ(refreshed.size(), refreshes);
    EXPECT_FALSE(scroller.VisibleTimer().isActive());
}

TEST_F(VerticalScroller, FadeTimerRunsTheStepsOnTheEventLoop)
{
    QElapsedTimer elapsed;
    elapsed.start();
    // The real timer needs a clock that moves with it; on the manual one no time would pass
    // between ticks. The base matches the canvas's default time.
    canvas.clock = [&] { return 1000000 + elapsed.nsecsElapsed() / 1000.0; };
    scroller.AutoHide = true;
    FitTo(1000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return scroller.Opacity() == 80; }, HangCeilingMs));
    // Waits for the settling tick too, so that the fade-out starts from a finished fade-in.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !scroller.VisibleTimer().isActive(); }, HangCeilingMs));
    scroller.Hide(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return scroller.Opacity() == 0; }, HangCeilingMs));
}

TEST_F(VerticalScroller, WithoutAutoHideRequestsOnlyResetTheClock)
{
    FitTo(305); // Maximum 5
    ASSERT_EQ(scroller.Maximum(), 5);
    // An arbitrary value other than -1, so that the reset can be seen.
    scroller.LastMS = 123;
    scroller.Show(false);
    EXPECT_EQ(scroller.LastMS, -1);
    EXPECT_FALSE(scroller.VisibleTimer().isActive());
    scroller.SetOpacity(30);
    scroller.Hide(false);
    scroller.Hide(true);
    // Without auto-hide neither kind of Hide touches a knob that has something to scroll.
    EXPECT_EQ(scroller.Opacity(), 30);
    int refreshes = 0;
    scroller.Refresh = [&](QuollScrollerClass& sender, const DoubleRect& area) {
        // Showing at once passes the scroller's own bounds by reference, not a copy, so a handler
        // that keeps the area should copy it.
        EXPECT_EQ(&area, &sender.Bounds());
        ++refreshes;
    };
    scroller.Show(true);
    EXPECT_EQ(scroller.Opacity(), 80);
    EXPECT_EQ(refreshes, 1);
    // Already at full opacity, so there is nothing to refresh.
    scroller.Show(true);
    EXPECT_EQ(refreshes, 1);
}

// With an empty range, showing is refused while hiding is still carried out, even with auto-hide
// off.
TEST_F(VerticalScroller, NothingToScrollShowsNothing)
{
    FitTo(300);
    ASSERT_EQ(scroller.Maximum(), 0);
    scroller.Show(true);
    EXPECT_EQ(scroller.Opacity(), 0);
    scroller.SetOpacity(50);
    int refreshes = 0;
    scroller.Refresh = [&](QuollScrollerClass&, const DoubleRect&) { ++refreshes; };
    // Hiding at once ignores auto-hide and raises nothing.
    scroller.Hide(true);
    EXPECT_EQ(scroller.Opacity(), 0);
    EXPECT_EQ(refreshes, 0);
    // A fade-out is still allowed.
    scroller.SetOpacity(50);
    scroller.Hide(false);
    EXPECT_FALSE(scroller.Visible());
    EXPECT_TRUE(scroller.VisibleTimer().isActive());
}

// Closing stops the running fade and blocks later ones, while fitting goes on: 2000 - 300 = 1700.
TEST_F(VerticalScroller, ClosedScrollerNoLongerFades)
{
    scroller.AutoHide = true;
    FitTo(1000);
    ASSERT_TRUE(scroller.VisibleTimer().isActive());
    scroller.close();
    EXPECT_FALSE(scroller.VisibleTimer().isActive());
    scroller.Show(false);
    scroller.Hide(false);
    EXPECT_FALSE(scroller.VisibleTimer().isActive());
    // Fitting still works; it only asks for fades.
    FitTo(2000);
    EXPECT_EQ(scroller.Maximum(), 1700);
    EXPECT_FALSE(scroller.VisibleTimer().isActive());
}

TEST_F(VerticalScroller, DrawsARoundedKnobAtItsOpacity)
{
    FitTo(1000, -350);
    scroller.SetFillColor(QColor(255, 0, 0));
    scroller.Show(true);
    QImage target(400, 300, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image's pixels are read.
        QPainter g(&target);
        scroller.DrawInto(g, 0, 0);
    }
    const QImage& picture = scroller.Rendering();
    // The picture is drawn at twice the size with a margin of one knob pixel all round: (8 + 2) *
    // 2 = 20 by (30 + 2) * 2 = 64.
    ASSERT_EQ(picture.size(), QSize(20, 64));
    EXPECT_EQ(scroller.DrawRect(0, 0), QRectF(390, 131, 8, 30));
    // The margin and the rounded corners are transparent, the middle is the fill at 80 %.
    EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(picture.pixel(3, 3)), 0);
    const QColor middle = picture.pixelColor(10, 32);
    // Opacity is a percentage of 255, so 80 gives 204. The test on the target below is looser
    // because the picture is scaled down on its way there.
    EXPECT_EQ(middle.alpha(), 204);
    EXPECT_EQ(middle.red(), 255);
    EXPECT_EQ(middle.green(), 0);
    // Drawn into the knob's rectangle and nowhere else.
    EXPECT_GT(qAlpha(target.pixel(394, 146)), 150);
    EXPECT_EQ(qAlpha(target.pixel(394, 125)), 0);
    EXPECT_EQ(qAlpha(target.pixel(385, 146)), 0);

    scroller.SetOpacity(40);
    scroller.SetHasBorder(true);
    scroller.SetBorderColor(QColor(0, 0, 255));
    {
        QPainter g(&target);
        scroller.DrawInto(g, 0, 0);
    }
    // The margin takes columns 0 and 1, so column 2 is the first one inside the knob and shows the
    // border. The border fades with the knob: 40 % of 255 is 102.
    const QColor edge = scroller.Rendering().pixelColor(2, 32);
    EXPECT_EQ(edge.alpha(), 102);
    EXPECT_EQ(edge.blue(), 255);
    EXPECT_EQ(edge.red(), 0);
    EXPECT_EQ(scroller.Rendering().pixelColor(10, 32).red(), 255);

    EXPECT_EQ(QuollScrollerClass::KnobAlpha(80), 204);
    EXPECT_EQ(QuollScrollerClass::KnobAlpha(40), 102);
    EXPECT_EQ(QuollScrollerClass::KnobAlpha(0), 0);
    // Values outside 0 to 100 are clamped and do not wrap round.
    EXPECT_EQ(QuollScrollerClass::KnobAlpha(-5), 0);
    EXPECT_EQ(QuollScrollerClass::KnobAlpha(120), 255);
}
