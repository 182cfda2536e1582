// The canvas configured as the Icons pane configures it, driven by synthetic events.
#include "CanvasHarness.h"

#include <QApplication>
#include <QMimeData>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cstdlib>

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
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&h.pane));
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
    // At 3 the picture (768 x 768) scrolls both ways, with both bars.
    EXPECT_TRUE(hBar->isVisibleTo(h.canvas));
    EXPECT_TRUE(vBar->isVisibleTo(h.canvas));
    EXPECT_EQ(hBar->maximum(), 768 - 597);
    EXPECT_EQ(vBar->maximum(), 768 - 443);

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

TEST(IconsPaneCanvas, DropsReachTheCanvasPastItsChildren)
{
    CanvasSeams seams;
    IconsPaneCanvas h;
    h.pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&h.pane));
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
