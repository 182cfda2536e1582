// The canvas configured as the Icons pane configures it, driven by synthetic events.
#include "CanvasHarness.h"
#include "common/HangCeiling.h"

#include <QApplication>
#include <QMimeData>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cstdlib>

using QuollGeometry::DoubleRect;

namespace {

void Gesture(QuollScrollingCanvas* canvas, Qt::NativeGestureType type, double value, QPointF at)
{
    QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, at, at, canvas->mapToGlobal(at), value,
                              QPointF());
    QApplication::sendEvent(canvas, &event);
}

void Wheel(QuollScrollingCanvas* canvas, QPoint angle, QPointF at = QPointF(300, 200))
{
    QWheelEvent event(at, canvas->mapToGlobal(at), QPoint(), angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(canvas, &event);
}

// Applies pending zoom requests the way the 1 ms timer would.
void ApplyZoom(QuollScrollingCanvas* canvas)
{
    canvas->zoomTimerRun();
}

} // namespace

TEST(IconsPaneCanvas, DesignValuesEndInNativeModeWithoutBuiltInScrollers)
{
    CanvasSeams seams;
    IconsPaneCanvas h;
    EXPECT_TRUE(h.canvas->UseNSScrollview());
    EXPECT_FALSE(h.canvas->BuiltInScrollers());
    EXPECT_EQ(h.canvas->ScrollingLayerSize(), QSize(0, 0)) << "-1 sizes are ignored";
    EXPECT_EQ(h.canvas->renderMode(), 0);
    EXPECT_DOUBLE_EQ(h.canvas->PendingZoom(), 1.0);
    ApplyZoom(h.canvas);
    EXPECT_DOUBLE_EQ(h.canvas->Zoom(), 1.0);
    EXPECT_EQ(h.canvas->NativeScrollView(), nullptr) << "the bars come with opening";
}

TEST(IconsPaneCanvas, ShowsAPictureCentredZoomsScrollsAndSnapsBack)
{
    CanvasSeams seams;
    IconsPaneCanvas h;
    int zoomChanged = 0;
    h.canvas->ZoomChanged = [&] { ++zoomChanged; };
    h.pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&h.pane, HangCeilingMs));
    ASSERT_NE(h.canvas->NativeScrollView(), nullptr);
    EXPECT_TRUE(h.canvas->acceptDrops());
    h.SetTile();

    h.canvas->SetScrollingImage(QuarteredPicture(QSize(256, 256)));
    EXPECT_DOUBLE_EQ(h.canvas->scrollBounds().left(), 170);
    EXPECT_DOUBLE_EQ(h.canvas->scrollBounds().top(), 93);
    QScrollBar* hBar = h.canvas->NativeScrollView()->HorizontalBar();
    QScrollBar* vBar = h.canvas->NativeScrollView()->VerticalBar();
    EXPECT_FALSE(hBar->isVisibleTo(h.canvas));
    EXPECT_FALSE(vBar->isVisibleTo(h.canvas));

    // The centre pixel of the view shows the picture (its lower-right quarter, red).
    h.canvas->RefreshTimerRun();
    QImage shot = h.canvas->grab().toImage();
    EXPECT_EQ(shot.pixelColor(170 + 192, 93 + 192), QColor(200, 40, 40));
    EXPECT_EQ(shot.pixelColor(170 + 64, 93 + 192), QColor(40, 40, 200));

    for (double zoom : {0.5, 1.0, 3.0}) {
        const int before = zoomChanged;
        h.canvas->SetZoom(zoom);
        ApplyZoom(h.canvas);
        EXPECT_EQ(zoomChanged, before + 1) << zoom;
        EXPECT_DOUBLE_EQ(h.canvas->Zoom(), zoom);
        EXPECT_DOUBLE_EQ(h.canvas->scrollBounds().width(), 256 * zoom);
    }
    // At 3 the picture (768 x 768) scrolls both ways, with both bars; each bar's range counts the
    // strip the other covers.
    EXPECT_TRUE(hBar->isVisibleTo(h.canvas));
    EXPECT_TRUE(vBar->isVisibleTo(h.canvas));
    EXPECT_EQ(hBar->maximum(), 768 - (597 - vBar->width()));
    EXPECT_EQ(vBar->maximum(), 768 - (443 - hBar->height()));

    hBar->setValue(50);
    vBar->setValue(100);
    EXPECT_DOUBLE_EQ(h.canvas->scrollBounds().left(), -50);
    EXPECT_DOUBLE_EQ(h.canvas->scrollBounds().top(), -100);

    // The wheel moves the bars in native mode.
    Wheel(h.canvas, QPoint(0, -120));
    EXPECT_EQ(vBar->value(), 160);
    EXPECT_DOUBLE_EQ(h.canvas->scrollBounds().top(), -160);

    // A pinch past the maximum while the fingers rest, then the snap-back once they lift.
    Gesture(h.canvas, Qt::BeginNativeGesture, 0, QPointF(300, 200));
    EXPECT_TRUE(h.canvas->touching());
    Gesture(h.canvas, Qt::ZoomNativeGesture, 1.0 / 3.0, QPointF(300, 200));
    ApplyZoom(h.canvas);
    EXPECT_DOUBLE_EQ(h.canvas->Zoom(), 4.0);
    Gesture(h.canvas, Qt::EndNativeGesture, 0, QPointF(300, 200));
    EXPECT_FALSE(h.canvas->touching());
    EXPECT_EQ(h.canvas->TimerMode(QuollScrollingCanvas::TimerId::ZoomSnapBack), 2);
    std::vector<double> applied;
    for (int tick = 0; tick < 50 && h.canvas->TimerMode(QuollScrollingCanvas::TimerId::ZoomSnapBack) != 0; ++tick) {
        h.canvas->ZoomSnapBackTimerRun();
        ApplyZoom(h.canvas);
        applied.push_back(h.canvas->Zoom());
    }
    ASSERT_GE(applied.size(), 3u);
    EXPECT_DOUBLE_EQ(applied[0], 3.5);
    EXPECT_DOUBLE_EQ(applied[1], 3.25);
    EXPECT_LE(h.canvas->Zoom(), 3.0);
    EXPECT_EQ(h.canvas->TimerMode(QuollScrollingCanvas::TimerId::ZoomSnapBack), 0);

    // Screenshots for a person to look at: KESTREL_CANVAS_SHOT names the file (zoom 3, scrolled).
    if (const char* path = std::getenv("KESTREL_CANVAS_SHOT")) {
        h.canvas->SetZoom(3.0);
        ApplyZoom(h.canvas);
        hBar->setValue(120);
        vBar->setValue(90);
        h.canvas->RefreshTimerRun();
        h.pane.grab().save(QString::fromLocal8Bit(path));
    }
}

// The pane sets its picture while the canvas is still hidden (the pane is not current yet); the
// canvas shows it at its first show, wherever the view is scrolled to, down to its last pixels.
TEST(IconsPaneCanvas, APictureSetWhileHiddenShowsAtTheFirstShowToItsLastPixels)
{
    CanvasSeams seams;
    struct Case
    {
        QSize picture;
        QPoint centreOfPictureInView; // where the picture's centre lies before any scrolling
    };
    const Case cases[] = {
        {QSize(256, 256), QPoint(170 + 128, 93 + 128)}, // smaller: centred
        {QSize(1024, 1024), QPoint(512, 512)},          // larger: from the top-left corner
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture.width());
        IconsPaneCanvas h;
        h.SetTile();
        h.canvas->SetScrollingImage(QuarteredPicture(c.picture));
        h.pane.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&h.pane, HangCeilingMs));
        h.canvas->RefreshTimerRun();
        EXPECT_EQ(h.canvas->scrollBounds().width(), c.picture.width());
        EXPECT_EQ(h.canvas->scrollBounds().height(), c.picture.height());
        const QImage shot = h.canvas->grab().toImage();
        // The quarter left of and above the picture's centre is red, the one to its right blue.
        const QPoint centre = c.centreOfPictureInView;
        if (QRect(QPoint(0, 0), h.canvas->size()).contains(centre)) {
            EXPECT_EQ(shot.pixelColor(centre - QPoint(5, 5)), QColor(200, 40, 40));
            EXPECT_EQ(shot.pixelColor(centre + QPoint(5, -5)), QColor(40, 40, 200));
        } else {
            EXPECT_EQ(shot.pixelColor(300, 220), QColor(200, 40, 40));
        }
        if (c.picture.width() <= 597)
            continue;
        // Scrolled to the end both ways, the picture's last column and row lie just beside the
        // bars, not under them.
        QScrollBar* hBar = h.canvas->NativeScrollView()->HorizontalBar();
        QScrollBar* vBar = h.canvas->NativeScrollView()->VerticalBar();
        ASSERT_TRUE(hBar->isVisibleTo(h.canvas) && vBar->isVisibleTo(h.canvas));
        hBar->setValue(hBar->maximum());
        vBar->setValue(vBar->maximum());
        h.canvas->RefreshTimerRun();
        const DoubleRect bounds = h.canvas->scrollBounds();
        EXPECT_EQ(bounds.left() + bounds.width(), vBar->x());
        EXPECT_EQ(bounds.top() + bounds.height(), hBar->y());
        const QImage end = h.canvas->grab().toImage();
        // The bottom-right quarter is red; its last pixel sits at the corner the bars leave.
        EXPECT_EQ(end.pixelColor(vBar->x() - 1, hBar->y() - 1), QColor(200, 40, 40));
    }
}

// A view laid out at another size before it is first painted draws its overlay (the hint pill)
// as a full redraw would, not at the size it had when the overlay was first rendered.
TEST(IconsPaneCanvas, TheFirstPaintAfterAResizeDrawsTheOverlayInItsPlace)
{
    CanvasSeams seams;
    IconsPaneCanvas h;
    h.SetTile();
    // Rendered at the design size while hidden, as the pane does before it is laid out.
    h.canvas->RefreshTimerRun();
    h.pane.resize(1000, 601);
    h.canvas->setGeometry(0, 0, 1000, 601);
    h.pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&h.pane, HangCeilingMs));
    const QImage first = h.canvas->grab().toImage();
    h.canvas->Refresh();
    h.canvas->RefreshTimerRun();
    const QImage full = h.canvas->grab().toImage();
    ASSERT_EQ(first.size(), full.size());
    for (const int y : {18, 18 + 158})
        for (int x = 0; x < first.width(); x += 7)
            ASSERT_EQ(first.pixel(x, y), full.pixel(x, y)) << x << "," << y;
}

TEST(IconsPaneCanvas, DropsReachTheCanvasPastItsChildren)
{
    CanvasSeams seams;
    IconsPaneCanvas h;
    h.pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&h.pane, HangCeilingMs));
    QMimeData data;
    data.setText(QStringLiteral("x"));
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(h.canvas, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(h.dragInProgress);
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(h.canvas, &drop);
    EXPECT_EQ(h.drops, 1);
    EXPECT_FALSE(h.dragInProgress);
    // Nothing lies over the canvas but the (hidden) bars: the point a drop lands on is the canvas.
    EXPECT_EQ(h.pane.childAt(100, 100), h.canvas);
}

// With the built-in scrollers a picture wider than the view keeps room below it for the
// horizontal scroller; the picture itself keeps its own aspect.
TEST(IconsPaneCanvas, AWidePictureKeepsItsAspectWithBuiltInScrollers)
{
    CanvasSeams seams;
    QuollScrollingCanvas canvas;
    canvas.resize(400, 1100);
    canvas.SetRenderMode(0);
    canvas.SetBuiltInScrollers(true);
    canvas.SetScrollingImage(QuarteredPicture(QSize(1024, 1024)));
    const DoubleRect bounds = canvas.scrollBounds();
    ASSERT_EQ(bounds.height(), 1024 + 15) << "the room for the scroller";
    const QImage shot = canvas.grab().toImage();
    const int top = static_cast<int>(bounds.top());
    // The halves meet 512 pixels below the picture's top, and the picture ends 1024 below it.
    EXPECT_EQ(shot.pixelColor(100, top + 510), QColor(200, 40, 40));
    EXPECT_EQ(shot.pixelColor(100, top + 514), QColor(40, 40, 200));
    EXPECT_EQ(shot.pixelColor(100, top + 1022), QColor(40, 40, 200));
    EXPECT_NE(shot.pixelColor(100, top + 1030), QColor(40, 40, 200));
}

TEST(IconsPaneCanvas, BuiltInScrollersDrawOverTheDocument)
{
    CanvasSeams seams;
    QuollScrollingCanvas canvas;
    canvas.resize(400, 300);
    canvas.SetRenderMode(0);
    canvas.SetBuiltInScrollers(true);
    canvas.SetScrollbarColor(QColor(20, 20, 20));
    canvas.SetScrollingImage(QuarteredPicture(QSize(1000, 1000), QColor(240, 240, 240), QColor(200, 200, 200)));
    canvas.SetZoom(3);
    canvas.zoomTimerRun();
    canvas.ScrollH().Show(true);
    canvas.ScrollV().Show(true);
    ASSERT_GT(canvas.ScrollV().Opacity(), 0);
    const QPointF knob = canvas.ScrollV().Bounds().Center().ToPoint();
    const QImage with = canvas.grab().toImage();
    canvas.SetBuiltInScrollers(false);
    const QImage without = canvas.grab().toImage();
    EXPECT_NE(with.pixelColor(knob.toPoint()), without.pixelColor(knob.toPoint()));
    EXPECT_LT(with.pixelColor(knob.toPoint()).lightness(), without.pixelColor(knob.toPoint()).lightness());
    if (const char* path = std::getenv("KESTREL_CANVAS_SHOT"))
        with.save(QString::fromLocal8Bit(path) + QStringLiteral(".builtin.png"));
}
