/*
 * These tests drive whole canvas widgets through their public calls, Qt events and callback
 * members, then check bounds, timers, queued regions and pixels. Many requests only record a wish
 * and arm a timer, so the tests usually call the timer's function themselves to apply it without
 * waiting. Where time, the held button or the pointer matters, a CanvasSeams object stands in for
 * the system. The scroll bounds hold the document's rectangle in view coordinates, so a left of
 * -300 means scrolled 300 to the right. Tests that need real painting or input grab or show the
 * canvas first.
 */
#include "CanvasHarness.h"
#include "GeometryPrinting.h"
#include "common/HangCeiling.h"

#include "canvas/widgets/ScrollerPreference.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

using QuollGeometry::DoubleRect;
using Timer = QuollScrollingCanvas::TimerId;

namespace {

// A canvas of the given view size showing a document of the given size, not yet shown.
std::unique_ptr<QuollScrollingCanvas> MakeCanvas(QSize view, QSize document)
{
    auto canvas = std::make_unique<QuollScrollingCanvas>();
    canvas->resize(view);
    // The document is sized after the view because fitting it depends on the view's size, and a
    // hidden widget gets its resize event only when it is shown.
    canvas->SetScrollingLayerSize(document);
    return canvas;
}

// SetZoom leaves the zoom pending until the zoom timer runs; running that step by hand makes the
// new zoom effective when this returns, without an event loop.
void ApplyZoom(QuollScrollingCanvas& canvas, double zoom)
{
    canvas.SetZoom(zoom);
    canvas.zoomTimerRun();
}

} // namespace

TEST(ScrollingCanvas, NewCanvasDefaults)
{
    QuollScrollingCanvas c;
    EXPECT_DOUBLE_EQ(c.Zoom(), 1.0);
    EXPECT_EQ(c.renderMode(), 1);
    EXPECT_EQ(c.ScrollBarSize(), 10);
    EXPECT_EQ(c.ScrollbarBorderSize(), 1);
    EXPECT_DOUBLE_EQ(c.Friction, 50.0);
    EXPECT_DOUBLE_EQ(c.MinZoom, -1.0);
    EXPECT_DOUBLE_EQ(c.MaxZoom, -1.0);
    EXPECT_FALSE(c.BuiltInScrollers());
    EXPECT_FALSE(c.UseNSScrollview());
    EXPECT_TRUE(c.ScrollPast);
    EXPECT_TRUE(c.ScrollOnEdgeDrag);
    EXPECT_EQ(c.ScrollingLayerSize(), QSize(0, 0));
    EXPECT_DOUBLE_EQ(c.scrollBounds().width(), 0);
    EXPECT_EQ(c.TimerMode(Timer::ScrollTo), 0);
    EXPECT_DOUBLE_EQ(c.PendingZoom(), -1) << "no zoom is pending, rather than a zoom of 0";
    // The scrollers keep their own look until the canvas's is set.
    EXPECT_EQ(c.ScrollH().Size(), 8);
    EXPECT_EQ(c.ScrollH().FillColor(), QColor(0, 0, 0));
    // Setting the size the canvas already reports must still reach the scrollers, which change
    // from 8 to 10 here; skipping equal values would leave them with their own look.
    c.SetScrollBarSize(10);
    c.SetScrollbarColor(c.ScrollbarColor());
    EXPECT_EQ(c.ScrollV().Size(), 10);
    EXPECT_EQ(c.ScrollV().FillColor(), QColor(0x55, 0x55, 0x55));
    c.SetScrollingLayerWidth(-1);
    EXPECT_EQ(c.ScrollingLayerSize(), QSize(0, 0));
}

TEST(ScrollingCanvas, DocumentRectangleLimitsCentringAndScrolled)
{
    auto c = MakeCanvas(QSize(597, 443), QSize(600, 400));
    // Room for a horizontal scroller while the document is wider than the view.
    EXPECT_DOUBLE_EQ(c->scrollBounds().height(), 415);
    // 600 - 597 leaves 3 pixels to scroll. Vertically the 415 fit into 443, so the offset range is
    // 0 and the rest is split: 28 / 2 = 14.
    EXPECT_EQ(c->MaxXOffset, 3);
    EXPECT_EQ(c->MaxYOffset, 0);
    EXPECT_DOUBLE_EQ(c->scrollBounds().top(), 14);

    int scrolled = 0;
    c->Scrolled = [&] { ++scrolled; };
    c->SetScrollBounds(c->scrollBounds());
    EXPECT_EQ(scrolled, 0) << "an equal rectangle";
    DoubleRect moved = c->scrollBounds();
    moved.SetLeft(-2);
    EXPECT_DOUBLE_EQ(c->SetScrollBounds(moved).left(), -2);
    EXPECT_EQ(scrolled, 1);
    // The offset is the bounds' left with its sign turned, so the two have to change together.
    EXPECT_DOUBLE_EQ(c->XOffset, 2);
    // Centring: whatever is handed in, a narrow axis is centred; the move still counts.
    DoubleRect narrow(50, 50, 100, 50);
    // (597 - 100) / 2 is 248.5 and (443 - 50) / 2 is 196.5; both are floored. The size handed in
    // is used for this, not the document's earlier one.
    const DoubleRect stored = c->SetScrollBounds(narrow);
    EXPECT_DOUBLE_EQ(stored.left(), 248);
    EXPECT_DOUBLE_EQ(stored.top(), 196);
    EXPECT_EQ(scrolled, 2);

    // The layout pass closes a gap at the far edge of a larger document.
    auto wide = MakeCanvas(QSize(400, 300), QSize(1000, 300));
    // Storing takes -900 as it is, so a document can be pulled past its edge; only AdjustBounds
    // brings it back to 400 - 1000 = -600.
    wide->SetScrollBounds(DoubleRect(-900, 0, 1000, 315));
    wide->AdjustBounds();
    EXPECT_DOUBLE_EQ(wide->scrollBounds().left(), -600);
}

TEST(ScrollingCanvas, InvalidationQueuesMergesAndClips)
{
    auto c = MakeCanvas(QSize(600, 600), QSize(500, 500));
    // The construction's invalidation runs out: one run and its empty follow-up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return c->TimerMode(Timer::Refresh) == 0; }, HangCeilingMs));
    c->RefreshRectScrollingLayer(600, 10, 5, 5);
    EXPECT_TRUE(c->InvalidRegionsScrolling().isEmpty());
    EXPECT_EQ(c->TimerMode(Timer::Refresh), 0) << "a region beyond the document arms nothing";

    // Width and height grow by 3 when a region is queued, which turns 30 x 40 into 33 x 43; the
    // later expectations include this margin.
    c->RefreshRectScrollingLayer(10, 20, 30, 40);
    ASSERT_EQ(c->InvalidRegionsScrolling().size(), 1);
    EXPECT_EQ(c->InvalidRegionsScrolling()[0], DoubleRect(10, 20, 33, 43));
    EXPECT_EQ(c->TimerMode(Timer::Refresh), 1);
    // Fractions are widened to whole units first: the corner goes down to 0, the size of 9.2 up to
    // 10, and the margin makes it 13.
    c->invalidateScrolling(0.5, 0.5, 9.2, 9.2, true);
    ASSERT_EQ(c->InvalidRegionsScrolling().size(), 2);
    EXPECT_EQ(c->InvalidRegionsScrolling()[1], DoubleRect(0, 0, 13, 13));
    // Regions that overlap or only touch merge into one.
    c->RefreshRectScrollingLayer(13, 0, 2, 2);
    ASSERT_EQ(c->InvalidRegionsScrolling().size(), 2);
    EXPECT_EQ(c->InvalidRegionsScrolling()[1], DoubleRect(0, 0, 18, 13));
    // Grown to 13 x 13, this region reaches from 12 to 25 and overlaps both queued entries, so it
    // joins them. The union runs to 10 + 33 = 43 and 20 + 43 = 63.
    c->RefreshRectScrollingLayer(12, 12, 10, 10);
    ASSERT_EQ(c->InvalidRegionsScrolling().size(), 1);
    EXPECT_EQ(c->InvalidRegionsScrolling()[0], DoubleRect(0, 0, 43, 63));

    // A region past the document's edge is clipped to its full size, last row and column included.
    c->RefreshRectScrollingLayer(480, 480, 30, 30);
    EXPECT_EQ(c->InvalidRegionsScrolling().last(), DoubleRect(480, 480, 20, 20));

    c->RefreshRectDragLayer(600, 10, 5, 5);
    EXPECT_EQ(c->InvalidRegionsDrag().size(), 1) << "a drag region is queued anyway";

    c->RefreshRectStaticLayer(0, 0, 10, 10);
    c->RefreshRectStaticLayer(100, 0, 10, 10);
    // Static regions get no margin and are merged less eagerly: this one spans 5 to 105 and
    // overlaps both entries, yet the second stays queued on its own.
    c->RefreshRectStaticLayer(5, 0, 100, 5);
    ASSERT_EQ(c->InvalidRegionsStatic().size(), 2);
    EXPECT_EQ(c->InvalidRegionsStatic()[0], DoubleRect(0, 0, 105, 10)) << "only the first entry absorbs it";
}

TEST(ScrollingCanvas, RegionsOutsideTheViewWaitUntilTheyComeIntoView)
{
    auto c = MakeCanvas(QSize(200, 200), QSize(500, 500));
    c->SetRenderMode(0);
    // These two runs use up the invalidation from construction, so that the counts below come from
    // this test's regions alone.
    c->RefreshTimerRun();
    c->RefreshTimerRun();
    // With its margin the region covers 150 to 250 in both directions. The view ends at 200, so
    // one cut each way gives four pieces of 50 x 50, and only one of them is visible.
    c->RefreshRectScrollingLayer(150, 150, 97, 97);
    EXPECT_EQ(c->InvalidRegionsScrolling().size(), 4) << "cut along the view's edges";
    c->RefreshTimerRun();
    c->RefreshRectScrollingLayer(300, 300, 17, 17);
    c->RefreshTimerRun();
    ASSERT_EQ(c->InvalidRegionsScrolling().size(), 1) << "out of view: waits";
    // Scrolling by 300 shows document units 300 to 500, which covers the waiting region of 20 x 20
    // at (300, 300), so the next run can finish it.
    c->SetScrollBounds(DoubleRect(-300, -300, 500, 500));
    c->RefreshTimerRun();
    EXPECT_TRUE(c->InvalidRegionsScrolling().isEmpty());
}

TEST(ScrollingCanvas, ABurstOfInvalidationsRendersOnce)
{
    auto c = MakeCanvas(QSize(1000, 1000), QSize(1000, 1000));
    c->SetRenderMode(0);
    int paints = 0;
    c->PaintScrollingLayer = [&](QPainter&, const DoubleRect&, double, double, double) {
        ++paints;
        return true;
    };
    c->RefreshTimerRun();
    c->grab(); // the rebuilt layer becomes a layer that partial redraws change
    paints = 0;
    // The remainders scatter the regions over the document, and the largest corner, 989, plus 4
    // and the margin of 3 stays below 1000, so no region is dropped or clipped at the edge.
    for (int i = 0; i < 10000; ++i)
        c->RefreshRectScrollingLayer((i * 37) % 990, (i * 53) % 990, 4, 4);
    EXPECT_EQ(c->TimerMode(Timer::Refresh), 1);
    c->RefreshTimerRun();
    EXPECT_TRUE(c->InvalidRegionsScrolling().isEmpty());
    // The exact number of paints depends on how the regions merged, so it is only recorded here
    // and compared after the follow-up run.
    const int firstRun = paints;
    EXPECT_GE(firstRun, 1);
    EXPECT_EQ(c->TimerMode(Timer::Refresh), 1) << "the repaint queue arms one follow-up run";
    c->RefreshTimerRun();
    EXPECT_EQ(paints, firstRun) << "the follow-up run renders nothing";
}

TEST(ScrollingCanvas, CachedLayersRebuildWholeAndRedrawParts)
{
    auto c = MakeCanvas(QSize(300, 300), QSize(100, 100));
    c->SetRenderMode(0);
    std::vector<DoubleRect> areas;
    std::vector<QPointF> origins;
    bool accept = true;
    c->PaintScrollingLayer = [&](QPainter& g, const DoubleRect& area, double scale, double x, double y) {
        EXPECT_DOUBLE_EQ(scale, 1.0);
        areas.push_back(area);
        origins.emplace_back(x, y);
        // The fill is larger than the layer on purpose, so pixels outside the dirty area stay as
        // they were only if the canvas restricts what it copies. Red marks a redraw that is then
        // declined.
        g.fillRect(QRect(0, 0, 200, 200), accept ? Qt::green : Qt::red);
        return accept;
    };
    c->RefreshTimerRun();
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0], DoubleRect(0, 0, 100, 100)) << "the first redraw rebuilds the whole layer";
    EXPECT_EQ(c->RenderImageState(), CanvasPicture::State::Image);
    c->RefreshRectScrollingLayer(10, 10, 5, 5);
    c->RefreshTimerRun();
    EXPECT_EQ(areas.size(), 1u) << "nothing more until the rebuilt image is painted";
    // Grabbing paints the canvas, and that paint turns the rebuilt image into a layer; until then
    // partial redraws are held back.
    c->grab();
    EXPECT_EQ(c->RenderImageState(), CanvasPicture::State::Layer);

    // A partial redraw gets the dirty rectangle as it is, the buffer's origin at its whole-unit
    // corner, and replaces just those pixels.
    c->invalidateScrolling(10.5, 20.25, 2, 2, false);
    // The handler now draws red but returns false, so finding green at (11, 21) shows that its
    // drawing was thrown away rather than copied.
    accept = false;
    c->RefreshTimerRun();
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(origins[1], QPointF(10, 20));
    EXPECT_EQ(c->RenderImagePixels().pixelColor(11, 21), QColor(Qt::green)) << "a declined redraw keeps the pixels";
    accept = true;
    c->invalidateScrolling(10.5, 20.25, 2, 2, false);
    c->RefreshTimerRun();
    EXPECT_EQ(c->RenderImagePixels().pixelColor(11, 21), QColor(Qt::green));
    EXPECT_EQ(c->RenderImagePixels().pixelColor(60, 60), QColor(Qt::green));
}

TEST(ScrollingCanvas, AReusedDragBufferChangesOnlyItsDirtyRectangle)
{
    auto c = MakeCanvas(QSize(400, 400), QSize(400, 400));
    c->SetRenderMode(0);
    c->UseDragLayer = true;
    // The first pass fills the whole layer with transparent pixels, so any green or red found
    // later must come from the partial redraws.
    QColor fill = Qt::transparent;
    std::vector<DoubleRect> areas;
    c->PaintDragLayer = [&](QPainter& g, const DoubleRect& area, double, double, double) {
        areas.push_back(area);
        g.fillRect(QRect(0, 0, 1000, 1000), fill);
        return true;
    };
    c->RefreshRectDragLayer(10, 10, 5, 5);
    c->RefreshTimerRun();
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0], DoubleRect(0, 0, 400, 400)) << "a rebuild paints the whole layer";
    c->grab();
    fill = Qt::green;
    c->RefreshRectDragLayer(200, 300, 87, 67); // grown to 100 x 80
    c->RefreshTimerRun();
    fill = Qt::red;
    // The 40 x 40 area lies inside the earlier 100 x 80 one. (234, 334) is within it and turns
    // red, while (260, 360) is only within the older area and would also turn red if the whole
    // reused buffer were copied.
    c->RefreshRectDragLayer(200, 300, 27, 27); // grown to 40 x 40
    c->RefreshTimerRun();
    const QImage& pixels = c->RenderDragPixels();
    EXPECT_EQ(pixels.pixelColor(200, 300), QColor(Qt::red));
    EXPECT_EQ(pixels.pixelColor(234, 334), QColor(Qt::red));
    EXPECT_EQ(pixels.pixelColor(260, 360), QColor(Qt::green)) << "outside the dirty rectangle";
}

TEST(ScrollingCanvas, PaintCompositesBackgroundDocumentAndOverlay)
{
    auto c = MakeCanvas(QSize(300, 200), QSize(0, 0));
    c->SetRenderMode(0);
    int resizing = 0;
    int resized = 0;
    c->Resizing = [&] { ++resizing; };
    c->Resized = [&] { ++resized; };
    c->SetBackgroundColor(QColor(10, 200, 10));
    // Setting the picture gives the document its size of 100 x 100, so it is centred at (300 -
    // 100) / 2 = 100 and (200 - 100) / 2 = 50.
    c->SetScrollingImage(QuarteredPicture(QSize(100, 100)));
    QImage overlay(50, 20, QImage::Format_ARGB32);
    overlay.fill(QColor(250, 250, 0));
    c->SetOverlayImage(overlay);
    const QImage shot = c->grab().toImage();
    EXPECT_EQ(resizing, 1);
    EXPECT_EQ(resized, 1);
    EXPECT_EQ(shot.pixelColor(10, 10), QColor(10, 200, 10)) << "background";
    EXPECT_EQ(shot.pixelColor(110, 60), QColor(200, 40, 40)) << "the picture, centred at (100, 50)";
    EXPECT_EQ(shot.pixelColor(160, 60), QColor(40, 40, 200));
    // The overlay is 20 high in a view of 200, so it covers rows 180 to 199 and the sample at 195
    // falls inside.
    EXPECT_EQ(shot.pixelColor(5, 195), QColor(250, 250, 0)) << "the overlay picture sits at the lower left";
    c->grab();
    EXPECT_EQ(resizing, 1) << "later paints at the same size raise nothing";

    // Vector mode: the owner draws live with the zoom and the view's document origin.
    c->SetRenderMode(1);
    ApplyZoom(*c, 2);
    // The starting values differ from the expected ones, so a handler that is never called fails
    // the checks instead of passing by chance.
    double scale = 0, x = 1, y = 1;
    c->PaintScrollingLayer = [&](QPainter&, const DoubleRect&, double s, double px, double py) {
        scale = s;
        x = px;
        y = py;
        return false;
    };
    c->grab();
    EXPECT_DOUBLE_EQ(scale, 2);
    // The view's left edge in document units is the negated left divided by the zoom: at zoom 2
    // the document is 200 wide, is centred at 50, and gives -25.
    EXPECT_DOUBLE_EQ(x, -c->scrollBounds().left() / 2);
    EXPECT_DOUBLE_EQ(y, 0);
}

TEST(ScrollingCanvas, ZoomRequestsStepAndKeepTheAnchor)
{
    auto c = MakeCanvas(QSize(400, 300), QSize(1000, 800));
    int changed = 0;
    c->ZoomChanged = [&] { ++changed; };
    c->SetZoom(2);
    EXPECT_DOUBLE_EQ(c->Zoom(), 1) << "applied by the zoom timer";
    EXPECT_EQ(c->TimerMode(Timer::Zoom), 1);
    c->SetZoom(3);
    c->zoomTimerRun();
    EXPECT_DOUBLE_EQ(c->Zoom(), 3);
    EXPECT_EQ(changed, 1) << "two requests before the step make one";
    // 3.0004 rounds to 3, so ZoomChanged stays silent, but the step still leaves the redraw after
    // zooming armed, and zooming() holds until ReRenderZoom has run.
    ApplyZoom(*c, 3.0004);
    EXPECT_EQ(changed, 1) << "rounded to the zoom in force";
    EXPECT_EQ(c->TimerMode(Timer::ReRenderZoom), 1);
    EXPECT_TRUE(c->zooming());
    c->ReRenderZoom();
    EXPECT_FALSE(c->zooming());

    auto a = MakeCanvas(QSize(400, 300), QSize(1000, 800));
    a->SetScrollBounds(DoubleRect(-300, -250, 1000, 815));
    a->SetZoomPoint(QPoint(500, 400));
    // With the bounds at (-300, -250), document point (500, 400) appears at (200, 150). The canvas
    // keeps this view point, and after zooming to 2 the left must be 200 - 1000 = -800 to hold it
    // in place.
    EXPECT_EQ(a->ZoomMousePoint(), QPoint(200, 150));
    ApplyZoom(*a, 2);
    EXPECT_DOUBLE_EQ(a->scrollBounds().left(), -800);
    EXPECT_DOUBLE_EQ(a->scrollBounds().top(), -650);

    auto limited = MakeCanvas(QSize(400, 300), QSize(100, 100));
    limited->MinZoom = 0.5;
    limited->MaxZoom = 3;
    ApplyZoom(*limited, 0.1);
    EXPECT_DOUBLE_EQ(limited->Zoom(), 0.5);
    ApplyZoom(*limited, 5);
    EXPECT_DOUBLE_EQ(limited->Zoom(), 3);
    // A pinch while the fingers rest goes past the limit; a locked zoom refuses the pinch.
    limited->TouchBegan();
    // A magnification of 1 doubles the zoom of 3 to 6. Without the TouchBegan call before it, the
    // request would be held at the maximum of 3.
    limited->DoMagnify(1, QPointF(200, 150));
    limited->zoomTimerRun();
    EXPECT_DOUBLE_EQ(limited->Zoom(), 6);
    // Equal limits lock the zoom, so the pinch must not even arm the zoom timer, although the
    // current 6 lies outside them.
    limited->MinZoom = limited->MaxZoom = 1.5;
    limited->DoMagnify(1, QPointF(200, 150));
    EXPECT_EQ(limited->TimerMode(Timer::Zoom), 0);
}

TEST(ScrollingCanvas, WheelVelocityCoastsAndSpringsBack)
{
    CanvasSeams seams;
    auto c = MakeCanvas(QSize(400, 400), QSize(1000, 1000));
    std::vector<bool> pastY;
    c->ScrollPastY = [&](bool atStart) { pastY.push_back(atStart); };
    EXPECT_TRUE(c->DoScrollWheel(100, 100, 0, 20, 0));
    EXPECT_DOUBLE_EQ(c->YVelocity, 20);
    EXPECT_EQ(c->TimerMode(Timer::Mover), 2);
    for (int tick = 0; tick < 200 && c->TimerMode(Timer::Mover) != 0; ++tick) {
        // The test's clock moves on by 20000 before each tick, so the distance travelled depends
        // on the ticks and not on how fast the test runs. The cap on ticks ends the loop if the
        // mover never stops.
        seams.now += 20000;
        c->DoMoveBounds();
    }
    EXPECT_EQ(c->TimerMode(Timer::Mover), 0);
    // The series with factor 0.75 sums to 20 / 0.25 = 80. The mover stops once the velocity is
    // below 0.01, which leaves out less than 0.04, hence the tolerance.
    EXPECT_NEAR(c->scrollBounds().top(), -80, 0.05) << "20 + 15 + 11.25 + ... with 50 % friction";

    // A flick past the top: one ScrollPastY, then back to the edge.
    c->DoScrollWheel(100, 100, 0, -200, 0);
    for (int tick = 0; tick < 500 && c->TimerMode(Timer::Mover) != 0; ++tick) {
        seams.now += 20000;
        c->DoMoveBounds();
    }
    EXPECT_EQ(pastY, std::vector<bool>{true});
    EXPECT_DOUBLE_EQ(c->scrollBounds().top(), 0);

    seams.buttonDown = true;
    // The call returns true, so the wheel event counts as handled although nothing moves.
    EXPECT_TRUE(c->DoScrollWheel(100, 100, 0, 20, 0));
    EXPECT_DOUBLE_EQ(c->YVelocity, 0) << "swallowed while a button is down";
    seams.buttonDown = false;
    EXPECT_FALSE(c->DoScrollWheel(100, 100, 0, 20, 1));

    int overlay = 0;
    // Counting and claiming happen in one expression: the result is true from the first call on,
    // so the overlay takes the wheel and the document gets no velocity.
    c->MouseWheelOverlayLayer = [&](int, int, int, int) { return ++overlay > 0; };
    c->DoScrollWheel(100, 100, 0, 20, 0);
    EXPECT_EQ(overlay, 1);
    EXPECT_DOUBLE_EQ(c->YVelocity, 0);
}

TEST(ScrollingCanvas, EdgeScrollingFollowsAPointerBeyondTheView)
{
    CanvasSeams seams;
    auto c = MakeCanvas(QSize(400, 400), QSize(1000, 400));
    c->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(c.get(), HangCeilingMs));
    std::vector<double> drags;
    // The press has to be claimed by returning true, because drags go only to the layer that took
    // the press.
    c->MouseDownScrollingLayer = [](double, double) { return true; };
    c->MouseDragScrollingLayer = [&](double x, double) { drags.push_back(x); };
    QTest::mousePress(c.get(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
    seams.buttonDown = true;
    seams.pointer = c->mapToGlobal(QPoint(500, 200));
    // The pointer is 100 beyond the right edge of the view. The event names the left button as
    // held, and the seams report the same button and position to the timer's step, which reads
    // them without an event.
    QMouseEvent move(QEvent::MouseMove, QPointF(500, 200), c->mapToGlobal(QPointF(500, 200)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(c.get(), &move);
    EXPECT_TRUE(drags.empty()) << "edge scrolling delivers the drag";
    EXPECT_EQ(c->TimerMode(Timer::DragScroll), 2);
    c->DragScrollTimerRun();
    EXPECT_DOUBLE_EQ(c->scrollBounds().left(), -40);
    // Steps of 40 need 15 runs to use up the 600 pixels of range, so 30 more are ample, and the
    // position settles at 600 - 1.
    for (int i = 0; i < 30; ++i)
        c->DragScrollTimerRun();
    EXPECT_DOUBLE_EQ(c->scrollBounds().left(), -599) << "one pixel short of the end";
    EXPECT_FALSE(drags.empty());
    c->DragScrollTimerRun();
    EXPECT_EQ(c->TimerMode(Timer::DragScroll), 0);
}

TEST(ScrollingCanvas, BarsDriveTheDocumentInNativeMode)
{
    auto c = MakeCanvas(QSize(597, 443), QSize(2000, 1500));
    c->SetUseNSScrollview(true);
    c->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(c.get(), HangCeilingMs));
    c->SetScrollingLayerSize(QSize(2000, 1500));
    QScrollBar* h = c->NativeScrollView()->HorizontalBar();
    QScrollBar* v = c->NativeScrollView()->VerticalBar();
    EXPECT_TRUE(h->isVisibleTo(c.get()));
    EXPECT_EQ(h->parentWidget(), c.get()) << "the bars lie at the canvas's edges, nothing covers it";
    int scrolled = 0;
    c->Scrolled = [&] { ++scrolled; };
    // An anchor away from the centre is set first, so the check further down can tell that
    // scrolling by a bar has dropped it.
    c->SetZoomPoint(QPoint(5, 5));
    h->setValue(300);
    v->setValue(457);
    EXPECT_DOUBLE_EQ(c->scrollBounds().left(), -300);
    EXPECT_DOUBLE_EQ(c->scrollBounds().top(), -457);
    // Moves that come from the bars change the bounds without raising Scrolled.
    EXPECT_EQ(scrolled, 0);
    // A bar scroll forgets the anchor, like every other scroll.
    EXPECT_EQ(c->ZoomPoint(), QPoint((597 / 2 + 300), (443 / 2 + 457)));
    EXPECT_FALSE(c->DoScrollWheel(10, 10, 0, 5, 0)) << "the wheel is left to the bars";
    // A velocity left over in native mode must not move the document against the bars; the mover's
    // step only stops its timer.
    c->XVelocity = 3;
    c->DoMoveBounds();
    EXPECT_EQ(c->TimerMode(Timer::Mover), 0);

    // The bars lie along the scroller area's right and bottom edges and keep its insets.
    c->SetScrollerBounds(QRect(10, 10, 597 - 20, 443 - 20));
    // QRect::right() is the last pixel inside the rectangle, so the inset of 10 leads to 597 - 10
    // - 1 = 586.
    EXPECT_EQ(v->geometry().right(), 597 - 10 - 1);
    EXPECT_EQ(v->geometry().top(), 10);
    EXPECT_EQ(h->geometry().bottom(), 443 - 10 - 1);
    c->resize(697, 543);
    // The scroller area grows by the same 100 as the canvas, 577 to 677 and 423 to 523, so the
    // insets of 10 survive the resize.
    EXPECT_EQ(c->ScrollerBounds(), QRect(10, 10, 677, 523));
    EXPECT_EQ(v->geometry().right(), 697 - 10 - 1);

    // A resize updates ranges and visibility.
    c->resize(2100, 1600);
    EXPECT_FALSE(h->isVisibleTo(c.get()));
    EXPECT_FALSE(v->isVisibleTo(c.get()));

    // Widths beyond 10000000 are capped for the bars, so the native size here is half the
    // document's width.
    c->SetScrollingLayerSize(QSize(20000000, 100));
    EXPECT_EQ(c->NSDocumentSize().width(), 10000000);
}

TEST(ScrollingCanvas, ClosingStopsEverythingAndLaterCallsChangeNothing)
{
    auto c = MakeCanvas(QSize(300, 300), QSize(500, 500));
    int closes = 0;
    c->Close = [&] { ++closes; };
    // A pending zoom and a queued region make sure timers are really armed at the moment of
    // closing.
    c->SetZoom(2);
    c->RefreshRectScrollingLayer(0, 0, 10, 10);
    c->CloseCanvas();
    c->CloseCanvas();
    EXPECT_EQ(closes, 1);
    for (Timer t : {Timer::Mover, Timer::Refresh, Timer::DragScroll, Timer::ScrollTo, Timer::Zoom, Timer::ZoomSnapBack,
                    Timer::ReRenderZoom})
        EXPECT_EQ(c->TimerMode(t), 0);
    // The zoom of 2 requested before closing is dropped: running the step late leaves the zoom at
    // 1.
    c->zoomTimerRun();
    EXPECT_DOUBLE_EQ(c->Zoom(), 1);
    c->SetScrollingImage(QuarteredPicture(QSize(50, 50)));
    EXPECT_TRUE(c->ScrollingImage().isNull());
    // These calls cover the ways a late caller may still reach a closed canvas. Each must return
    // without harm, and together they must not arm the refresh timer again.
    c->Invalidate();
    c->SetScrollbarColor(Qt::red);
    c->ScrollH().Show(true);
    c->DoMoveBounds();
    c->RefreshTimerRun();
    c->grab();
    EXPECT_EQ(c->TimerMode(Timer::Refresh), 0);

    // Opening and closing many canvases leaves nothing behind for a timer to reach.
    for (int i = 0; i < 50; ++i) {
        auto each = MakeCanvas(QSize(200, 200), QSize(10, 10));
        each->show();
        each->SetScrollingImage(QuarteredPicture(QSize(64, 64)));
        each->SetBackgroundColor(Qt::white);
        each->grab();
        each->CloseCanvas();
    }
    // Each canvas is destroyed at the end of its pass; processing events once afterwards gives a
    // leftover timer or posted event the chance to fire and show itself.
    QTest::qWait(0);
}

TEST(ScrollingCanvas, PreferenceChangesReachOnlyLivingCanvases)
{
    auto first = MakeCanvas(QSize(200, 200), QSize(10, 10));
    auto second = MakeCanvas(QSize(200, 200), QSize(10, 10));
    // The second canvas is destroyed before the change is announced, so the shared preference
    // object must have let go of it, or the notification would reach freed memory.
    second.reset();
    ScrollerPreference::Instance().NotifyChanged(true);
    EXPECT_TRUE(first->ScrollH().AutoHide);
    EXPECT_TRUE(first->AutoHideScrollers());
    ScrollerPreference::Instance().NotifyChanged(false);
    EXPECT_FALSE(first->ScrollV().AutoHide);

    // Two canvases follow only their own bars.
    auto a = MakeCanvas(QSize(200, 200), QSize(1000, 1000));
    auto b = MakeCanvas(QSize(200, 200), QSize(1000, 1000));
    for (QuollScrollingCanvas* c : {a.get(), b.get()}) {
        c->SetUseNSScrollview(true);
        c->show();
        c->SetScrollingLayerSize(QSize(1000, 1000));
    }
    a->NativeScrollView()->VerticalBar()->setValue(300);
    EXPECT_DOUBLE_EQ(a->scrollBounds().top(), -300);
    EXPECT_DOUBLE_EQ(b->scrollBounds().top(), 0);
}

TEST(ScrollingCanvas, PointerDropAndMenuRouting)
{
    auto c = MakeCanvas(QSize(400, 300), QSize(1000, 1000));
    c->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(c.get(), HangCeilingMs));
    std::vector<QString> seen;
    // The overlay is asked first and takes presses left of 100; the scrolling layer takes them
    // from 200 on. That leaves 100 to 199 as a strip where a press is offered to both and taken by
    // neither.
    c->MouseDownOverlayLayer = [&](int x, int) { return x < 100; };
    c->MouseDownScrollingLayer = [&](double x, double) {
        seen.push_back(QStringLiteral("down scrolling %1").arg(x));
        return x >= 200;
    };
    c->MouseDragOverlayLayer = [&](int, int) { seen.push_back(QStringLiteral("drag overlay")); };
    c->MouseDragScrollingLayer = [&](double, double) { seen.push_back(QStringLiteral("drag scrolling")); };
    c->MouseUpOverlayLayer = [&](int, int) { seen.push_back(QStringLiteral("up overlay")); };
    c->MouseUpScrollingLayer = [&](double, double) { seen.push_back(QStringLiteral("up scrolling")); };

    QTest::mousePress(c.get(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    QTest::mouseMove(c.get(), QPoint(60, 60));
    QTest::mouseRelease(c.get(), Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
    // The press at 50 is not offered to the scrolling layer, and both the drag and the release
    // follow the layer that took it.
    EXPECT_EQ(seen, (std::vector<QString>{QStringLiteral("drag overlay"), QStringLiteral("up overlay")}));

    // A press nobody takes gets no drag and no release.
    seen.clear();
    QTest::mousePress(c.get(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 50));
    QTest::mouseRelease(c.get(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 50));
    EXPECT_EQ(seen, (std::vector<QString>{QStringLiteral("down scrolling 150")}));

    // Document coordinates: zoom 2 with the left edge at -100, x 50 is document x 75.
    ApplyZoom(*c, 2);
    DoubleRect r = c->scrollBounds();
    r.SetLeft(-100);
    c->SetScrollBounds(r);
    seen.clear();
    // An unset handler claims nothing, so the press at 50 now reaches the scrolling layer, which
    // is given (50 + 100) / 2 = 75.
    c->MouseDownOverlayLayer = nullptr;
    QTest::mousePress(c.get(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    QTest::mouseRelease(c.get(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_EQ(seen.at(0), QStringLiteral("down scrolling 75"));
    seen.clear();
    QTest::mousePress(c.get(), Qt::RightButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_TRUE(seen.empty()) << "a contextual click goes to no layer";

    // Menus: built by the scrolling layer with whole document coordinates, shown by the presenter.
    QPoint menuAt;
    QString hit;
    c->ConstructContextualMenuScrollingLayer = [&](QMenu* base, int x, int y) {
        menuAt = QPoint(x, y);
        base->addAction(QStringLiteral("Do"));
        return true;
    };
    // A real menu would block until someone chose an entry; this presenter returns the first
    // action at once, as if it had been picked.
    c->PresentMenu = [](QMenu& menu, QPoint) { return menu.actions().value(0); };
    c->ContextualMenuActionScrollingLayer = [&](QAction* a) {
        hit = a->text();
        return true;
    };
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(51, 51), c->mapToGlobal(QPoint(51, 51)));
    QApplication::sendEvent(c.get(), &menu);
    // (51 + 100) / 2 is 75.5 and 51 / 2 is 25.5; the menu handler takes whole numbers, and both
    // fractions are cut off.
    EXPECT_EQ(menuAt, QPoint(75, 25));
    EXPECT_EQ(hit, QStringLiteral("Do"));

    // Drops: claimed by the scrolling layer only, refused when nobody claims.
    c->setAcceptDrops(true);
    QMimeData data;
    int scrollingDrops = 0;
    c->DragOverScrollingLayer = [](double, double, const QMimeData*, Qt::DropAction) { return true; };
    c->DropObjectScrollingLayer = [&](const QMimeData*, Qt::DropAction) { ++scrollingDrops; };
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(c.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(c.get(), &drop);
    EXPECT_EQ(scrollingDrops, 1);
    // Clearing the drag-over handler alone is enough to refuse the next drag, because acceptance
    // rests on its answer and not on the drop handler that is still set.
    c->DragOverScrollingLayer = nullptr;
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(c.get(), &refused);
    EXPECT_FALSE(refused.isAccepted());
}

TEST(ScrollingCanvas, ExportDrawsTheChosenParts)
{
    auto c = MakeCanvas(QSize(300, 200), QSize(100, 100));
    // With no part chosen there is nothing to draw, and the result is a null image rather than an
    // empty picture of some size.
    EXPECT_TRUE(c->Snapshot(false, false, false).isNull());
    std::vector<QString> events;
    c->PaintScrollingLayer = [&](QPainter&, const DoubleRect& area, double scale, double x, double y) {
        EXPECT_EQ(area, DoubleRect(0, 0, 100, 100));
        EXPECT_DOUBLE_EQ(scale, 1);
        EXPECT_DOUBLE_EQ(x + y, 0);
        events.push_back(QStringLiteral("scrolling"));
        return true;
    };
    c->PaintDragLayer = [&](QPainter&, const DoubleRect&, double, double, double) {
        events.push_back(QStringLiteral("drag"));
        return true;
    };
    const QImage vector = c->Snapshot(true, true, false);
    // Without the overlay the export takes the document's 100 x 100 and not the view's 300 x 200,
    // and the drag layer is drawn after the document so that it lies on top.
    EXPECT_EQ(vector.size(), QSize(100, 100));
    EXPECT_EQ(events, (std::vector<QString>{QStringLiteral("scrolling"), QStringLiteral("drag")}));

    c->SetRenderMode(0);
    c->PaintScrollingLayer = nullptr;
    c->PaintDragLayer = nullptr;
    c->SetScrollingImage(QuarteredPicture(QSize(100, 100)));
    QImage overlay(300, 200, QImage::Format_ARGB32);
    overlay.fill(QColor(0, 0, 0, 0));
    overlay.setPixelColor(0, 0, QColor(9, 9, 9));
    c->SetOverlayImage(overlay);
    const QImage both = c->Snapshot(true, false, true);
    EXPECT_EQ(both.size(), QSize(300, 200));
    EXPECT_EQ(both.pixelColor(0, 0), QColor(9, 9, 9)) << "a view-sized overlay covers the picture exactly";
    // The 100 x 100 document is stretched to 300 x 200, so x 290 comes from about 96 in the
    // picture, its upper right quarter.
    EXPECT_EQ(both.pixelColor(290, 10), QColor(40, 40, 200)) << "the document stretched to the picture";
    EXPECT_EQ(c->ScrollingPictureState(), CanvasPicture::State::Layer);
}

TEST(ScrollingCanvas, ScrollToRectEasesOverHalfASecond)
{
    CanvasSeams seams;
    auto c = MakeCanvas(QSize(200, 200), QSize(1000, 1000));
    c->ScrollToRect(10, 10, 20, 20);
    EXPECT_FALSE(c->ScrollTargetRect().has_value()) << "already shown";
    c->ScrollToRect(500, 600, 50, 50);
    ASSERT_TRUE(c->ScrollTargetRect().has_value());
    // The view moves only as far as needed: the requested area's far edges, 550 and 650, are put
    // at the ends of the 200-unit view, which gives 350 and 450 as the new corner.
    EXPECT_EQ(*c->ScrollTargetRect(), DoubleRect(350, 450, 200, 200));
    EXPECT_EQ(c->TimerMode(Timer::ScrollTo), 2);
    seams.now += 250000;
    c->ScrollToTimerRun();
    // At 250000 of 500000 the easing is exactly one half, so both axes stand midway at 175 and
    // 225.
    EXPECT_DOUBLE_EQ(c->ScrollPositionX(), 175);
    EXPECT_DOUBLE_EQ(c->ScrollPositionY(), 225);
    // The total is now 510000, past the end; the position must land on the target without
    // overshooting, and the target is cleared together with the timer.
    seams.now += 260000;
    c->ScrollToTimerRun();
    EXPECT_DOUBLE_EQ(c->ScrollPositionX(), 350);
    EXPECT_DOUBLE_EQ(c->ScrollPositionY(), 450);
    EXPECT_EQ(c->TimerMode(Timer::ScrollTo), 0);
    EXPECT_FALSE(c->ScrollTargetRect().has_value());
}

TEST(ScrollingCanvas, RotateReportsTheDocumentPoint)
{
    auto c = MakeCanvas(QSize(400, 400), QSize(1000, 1000));
    c->DoRotate(10, QPointF(1, 1)); // no handler: nothing
    ApplyZoom(*c, 2);
    c->SetScrollBounds(DoubleRect(-100, 50, 2000, 2000));
    double angle = 0, x = 0, y = 0;
    c->Rotate = [&](double r, double px, double py) {
        angle = r;
        x = px;
        y = py;
    };
    c->DoRotate(15, QPointF(300, 250));
    EXPECT_DOUBLE_EQ(angle, 15);
    // The view point is turned into document units by subtracting the bounds' corner and dividing
    // by the zoom: (300 + 100) / 2 = 200 and (250 - 50) / 2 = 100.
    EXPECT_DOUBLE_EQ(x, 200);
    EXPECT_DOUBLE_EQ(y, 100);
}

// With auto-hide, a knob shown by scrolling fades out once the document rests, also while the
// canvas keeps repainting (each paint re-fits the scrollers): on the system's clock and the
// scrollers' own fade timers, after a real wheel notch or an explicit request to hide.
TEST(ScrollerFade, AnIdleKnobFadesOutWhileTheCanvasRepaints)
{
    // No button held whatever earlier tests left behind, and the system's own clock.
    CanvasSeams seams;
    QElapsedTimer elapsed;
    elapsed.start();
    // Nanoseconds are divided by 1000 because the canvas counts in microseconds, and the added
    // 1000000 makes the times begin well above zero.
    CanvasInput::SetClockForTesting([&] { return 1000000 + elapsed.nsecsElapsed() / 1000.0; });
    enum class Ask { Wheel, Hide };
    for (const Ask ask : {Ask::Wheel, Ask::Hide}) {
        SCOPED_TRACE(ask == Ask::Wheel ? "wheel" : "hide");
        auto c = MakeCanvas(QSize(400, 300), QSize(1000, 1000));
        c->SetRenderMode(0);
        c->SetBuiltInScrollers(true);
        c->SetScrollingImage(QuarteredPicture(QSize(1000, 1000)));
        c->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(c.get(), HangCeilingMs));
        // Showing the canvas takes the system's choice; this test wants hiding allowed.
        c->SetAutoHideScrollers(true);
        QuollScrollerClass& knob = c->ScrollV();
        // What keeps the canvas busy while the knob should fade: paints at about 60 a second.
        QTimer repaint;
        repaint.setInterval(16);
        QObject::connect(&repaint, &QTimer::timeout, c.get(), [&] { c->repaint(); });
        repaint.start();
        if (ask == Ask::Wheel) {
            const QPointF at(200, 150);
            // An angle delta of -120 is one ordinary wheel notch downwards; the empty pixel delta
            // makes it look like a mouse wheel rather than a touchpad.
            QWheelEvent wheel(at, c->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(c.get(), &wheel);
            ASSERT_TRUE(wheel.isAccepted());
            // The knob has to be seen at full strength first; otherwise the later wait for 0 would
            // succeed at once on a knob that never appeared.
            ASSERT_TRUE(QTest::qWaitFor([&] { return knob.Opacity() >= 80; }, HangCeilingMs));
            ASSERT_LT(c->scrollBounds().top(), 0) << "the notch scrolled";
        } else {
            knob.Show(true);
            ASSERT_EQ(knob.Opacity(), 80);
            knob.Hide(false);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return knob.Opacity() <= 0; }, HangCeilingMs));
        // And it stays hidden while nothing moves.
        QTest::qWait(200);
        EXPECT_LE(knob.Opacity(), 0);
    }
}
