#pragma once

#include "canvas/CanvasPicture.h"
#include "canvas/DoubleRect.h"
#include "canvas/QuollScrollerClass.h"
#include "canvas/ScrollerCanvas.h"
#include "navigation/widgets/ScrollView.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class CanvasTimer;
class QAction;
class QMenu;
class QMimeData;
class QNativeGestureEvent;
class QPainter;

// A zooming, scrolling control: it shows a document (the scrolling layer) larger or smaller than
// itself, a drag layer above it and a view-fixed overlay layer on top. The owner draws the layers
// through the Paint* hooks; the canvas caches them as pictures, re-renders only what was
// invalidated (coalesced on a 10 ms refresh timer) and composites them at the current zoom.
//
// Owner hooks stand for the canvas's events: each is raised only when it is set, and an unset
// Boolean one counts as false. In native mode (UseNSScrollview) two scroll bars at the control's
// edges move the document; nothing covers the control, so its children and drops reach it.
class QuollScrollingCanvas : public QWidget, public ScrollerCanvas
{
    Q_OBJECT

public:
    using DoubleRect = QuollGeometry::DoubleRect;

    explicit QuollScrollingCanvas(QWidget* parent = nullptr);
    ~QuollScrollingCanvas() override;

    // ---- Events (owner hooks)
    std::function<void()> ZoomChanged;
    std::function<void(bool atStart)> ScrollPastY;
    std::function<void(bool atStart)> ScrollPastX;
    std::function<void()> Scrolled;
    std::function<void(double rotation, double x, double y)> Rotate;
    std::function<void()> Resized;
    std::function<void()> Resizing;
    // g draws into the layer picture (or the view in vector mode); area is the part to draw in
    // layer coordinates; the layer point (x, y) lies at g's origin at the given scale.
    using LayerPainter = std::function<bool(QPainter& g, const DoubleRect& area, double scale, double x, double y)>;
    LayerPainter PaintScrollingLayer;
    LayerPainter PaintDragLayer;
    std::function<bool(QPainter& g, const QRect& area, double scale, double x, double y)> PaintOverlayLayer;
    std::function<void()> Open;
    std::function<bool(double x, double y, int deltaX, int deltaY)> MouseWheelScrollingLayer;
    std::function<bool(int x, int y, int deltaX, int deltaY)> MouseWheelOverlayLayer;
    std::function<void(double x, double y)> MouseUpScrollingLayer;
    std::function<void(int x, int y)> MouseUpOverlayLayer;
    std::function<bool(double x, double y)> MouseMoveScrollingLayer;
    std::function<bool(int x, int y)> MouseMoveOverlayLayer;
    std::function<void(double x, double y)> MouseDragScrollingLayer;
    std::function<void(int x, int y)> MouseDragOverlayLayer;
    std::function<bool(double x, double y)> MouseDownScrollingLayer;
    std::function<bool(int x, int y)> MouseDownOverlayLayer;
    std::function<bool(double magnification, double x, double y)> Magnify;
    std::function<void()> LostFocus;
    std::function<void(const QMimeData* obj, Qt::DropAction action)> DropObjectScrollingLayer;
    std::function<void(const QMimeData* obj, Qt::DropAction action)> DropObjectOverlayLayer;
    std::function<void(const QMimeData* obj, Qt::DropAction action)> DropObject;
    std::function<bool(double x, double y, const QMimeData* obj, Qt::DropAction action)> DragOverScrollingLayer;
    std::function<bool(int x, int y, const QMimeData* obj, Qt::DropAction action)> DragOverOverlayLayer;
    std::function<bool(int x, int y, const QMimeData* obj, Qt::DropAction action)> DragOver;
    // The platform's drag enter and exit pass through unchanged; enter returns whether the drag
    // is refused.
    std::function<bool(const QMimeData* obj, Qt::DropAction action)> DragEnter;
    std::function<void()> DragExit;
    std::function<bool(QAction* hitItem)> ContextualMenuActionScrollingLayer;
    std::function<bool(QAction* hitItem)> ContextualMenuActionOverlayLayer;
    std::function<bool(QMenu* base, int x, int y)> ConstructContextualMenuScrollingLayer;
    std::function<bool(QMenu* base, int x, int y)> ConstructContextualMenuOverlayLayer;
    std::function<void()> Close;
    std::function<bool(int x, int y)> EdgeScroll;
    std::function<void()> ScrollingLayerSizeChanged;
    std::function<void()> MouseEnter;
    std::function<void()> MouseExit;

    // Shows a built contextual menu and returns the chosen item (null: none). Tests script it.
    using MenuPresenter = std::function<QAction*(QMenu& menu, QPoint globalPosition)>;
    MenuPresenter PresentMenu;

    // ---- Stored properties
    bool ScrollPast = true;
    double Friction = 50.0;
    bool CumulativeScrolling = false;
    bool ScrollOnEdgeDrag = true;
    bool UseDragLayer = false;
    bool UseOverlayLayer = false;
    bool UseScrollingLayer = false;
    double MinZoom = -1.0;
    double MaxZoom = -1.0;
    std::int32_t MaxXOffset = 0;
    std::int32_t MaxYOffset = 0;
    double LastFrameDuration = 0.0;
    double ScrollToStartTime = 0.0;
    std::optional<QuollGeometry::DoubleRect> ScrollToStartRect;

    // ---- Document rectangle, size and position
    const DoubleRect& scrollBounds() const { return *mbounds; }
    // Stores the document rectangle and returns it as committed (limits, centring).
    DoubleRect SetScrollBounds(DoubleRect value);
    QSize ScrollingLayerSize() const { return mScrollingLayerSize; }
    void SetScrollingLayerSize(QSize value);
    int ScrollingLayerWidth() const { return mScrollingLayerSize.width(); }
    int ScrollingLayerHeight() const { return mScrollingLayerSize.height(); }
    void SetScrollingLayerWidth(int value);
    void SetScrollingLayerHeight(int value);
    double ScrollPositionX() const { return -mbounds->left(); }
    double ScrollPositionY() const { return -mbounds->top(); }
    void SetScrollPositionX(double value);
    void SetScrollPositionY(double value);
    QRect ScrollerBounds();
    void SetScrollerBounds(QRect value);

    // ---- Zoom and touches
    double Zoom() const { return mZoom; }
    void SetZoom(double value);
    std::optional<QPoint> ZoomPoint() const { return mZoomPoint; }
    // Nothing: the document point under the view's centre.
    void SetZoomPoint(std::optional<QPoint> value);
    bool touching() const { return mtouching; }
    void SetTouching(bool value);

    // ---- Rendering and pictures
    int renderMode() const { return mrenderMode; }
    void SetRenderMode(int value);
    bool Interpolation() const { return mInterpolation; }
    void SetInterpolation(bool value) { mInterpolation = value; }
    bool UseAlpha() const { return mUseAlpha; }
    void SetUseAlpha(bool value);
    QImage ScrollingImage() const { return pImage; }
    void SetScrollingImage(const QImage& value);
    QImage OverlayImage() const { return pOverlayImage; }
    void SetOverlayImage(const QImage& value);
    QImage BackdropImage() const { return pBackgroundImage; }
    void SetBackdropImage(const QImage& value);
    QImage BackgroundPattern() const { return pBackgroundPattern; }
    void SetBackgroundPattern(const QImage& value);
    QColor BackgroundColor() const { return mBackgroundColor.value_or(QColor(0, 0, 0)); }
    void SetBackgroundColor(QColor value);

    // ---- Scrollers
    bool BuiltInScrollers() const { return mBuiltInScrollers; }
    void SetBuiltInScrollers(bool value) { mBuiltInScrollers = mUseNSScrollview ? false : value; }
    QColor ScrollbarColor() const { return mScrollbarColor; }
    void SetScrollbarColor(QColor value);
    QColor ScrollbarBorderColor() const { return mScrollbarOutlineColor; }
    void SetScrollbarBorderColor(QColor value);
    int ScrollBarSize() const { return mScrollBarSize; }
    void SetScrollBarSize(int value);
    int ScrollbarBorderSize() const { return mScrollbarBorderSize; }
    void SetScrollbarBorderSize(int value);
    bool ScrollBarsHaveBorder() const { return mScrollBarsHaveBorder; }
    void SetScrollBarsHaveBorder(bool value);
    // The built-in overlay scrollers; they live as long as the canvas.
    QuollScrollerClass& ScrollH() { return *mScrollH; }
    QuollScrollerClass& ScrollV() { return *mScrollV; }
    // Reads the system's answer (false until a canvas opened); setting reaches the scrollers.
    bool AutoHideScrollers() const;
    void SetAutoHideScrollers(bool value);

    // ---- Native (scroll-bar) mode
    bool UseNSScrollview() const { return mUseNSScrollview; }
    void SetUseNSScrollview(bool value);
    int NSScrollerStyle() const { return mNSScrollerStyle; }
    void SetNSScrollerStyle(int value);
    // The bars' document size (the zoomed document, capped).
    QSize NSDocumentSize() const;
    // Whether idle scrollers hide, from the setting "AppleShowScrollBars" (a preference here).
    static bool GetAutoHidesScrollers();
    // Moves the document to what the bars show.
    void doNotification();

    // ---- Public operations
    void Refresh();
    void RefreshRect(int x, int y, int width, int height);
    void RefreshRectScrollingLayer(int x, int y, int width, int height);
    void RefreshRectStaticLayer(int x, int y, int width, int height);
    void RefreshRectDragLayer(int x, int y, int width, int height);
    void Invalidate();
    void RenderToGraphics(QPainter& g, QSize size, bool withScrollingLayer, bool withDragLayer, bool withOverlay);
    QImage Snapshot(bool withScrollingLayer, bool withDragLayer, bool withOverlay);
    int BackingScale() const;
    void ScrollToRect(int x, int y, int width, int height);
    // Stops the timers, drops the pictures and detaches the scrollers; raises Close first. After
    // it setters and invalidations change nothing. Destruction closes silently.
    void CloseCanvas();
    bool IsClosed() const { return mClosed; }

    // ---- Gestures (the platform may deliver none; tests call these with synthetic values)
    void DoMagnify(double magnification, QPointF point);
    void DoRotate(double rotation, QPointF point);
    void TouchBegan() { SetTouching(true); }
    void TouchEnded();
    bool DoScrollWheel(double x, double y, double deltaX, double deltaY, int phase);

    // ---- Timer handlers, public so tests step them on a manual clock
    void RefreshTimerRun();
    void DoMoveBounds();
    void DragScrollTimerRun();
    void ScrollToTimerRun();
    void zoomTimerRun();
    void ZoomSnapBackTimerRun();
    void ReRenderZoom();
    enum class TimerId { Mover, Refresh, DragScroll, ScrollTo, Zoom, ZoomSnapBack, ReRenderZoom };
    int TimerMode(TimerId timer) const;

    // ---- Observable state (tests, the harness)
    std::optional<DoubleRect> ScrollTargetRect() const { return mScrollToRect; }
    void SetScrollTargetRect(std::optional<DoubleRect> value);
    static double CalcEaseInOut(double t, double duration);
    bool isVectorMode() const;
    const QList<DoubleRect>& InvalidRegionsScrolling() const { return mInvalidRegionsScrolling; }
    const QList<DoubleRect>& InvalidRegionsDrag() const { return mInvalidRegionsDrag; }
    const QList<DoubleRect>& InvalidRegionsStatic() const { return mInvalidRegionsStatic; }
    const QList<DoubleRect>& InvalidRegions() const { return mInvalidRegions; }
    CanvasPicture::State RenderImageState() const { return RenderImage.state(); }
    CanvasPicture::State RenderDragState() const { return RenderDrag.state(); }
    CanvasPicture::State RenderOverlayState() const { return RenderOverlay.state(); }
    CanvasPicture::State ScrollingPictureState() const { return mImage.state(); }
    const QImage& RenderImagePixels() const { return RenderImage.image(); }
    const QImage& RenderDragPixels() const { return RenderDrag.image(); }
    const QImage& RenderOverlayPixels() const { return RenderOverlay.image(); }
    double XVelocity = 0;
    double YVelocity = 0;
    double XOffset = 0;
    double YOffset = 0;
    bool zooming() const { return mzooming; }
    std::optional<QPoint> ZoomMousePoint() const { return mZoomMousePoint; }
    double PendingZoom() const { return NewZoom; }
    ScrollView* NativeScrollView() const { return MyScrollView; }

    void invalidateScrolling(double x, double y, double width, double height, bool flag);
    void invalidateDrag(double x, double y, double width, double height, bool flag);
    void invalidateStatic(int x, int y, int width, int height);
    void invalidateArea(const DoubleRect& area);
    void AdjustBounds();
    DoubleRect ViewArea() const;
    DoubleRect ViewableScrollingArea() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    // What the built-in scrollers use of the canvas.
    const DoubleRect* DocumentRect() const override { return mbounds ? &*mbounds : nullptr; }
    void SetDocumentRect(const DoubleRect& rect) override { SetScrollBounds(rect); }
    void ResetZoomPoint() override { SetZoomPoint(std::nullopt); }
    QRect ScrollerArea() override { return ScrollerBounds(); }
    QSize ControlSize() const override { return size(); }
    void InvalidateCanvas() override { Invalidate(); }
    double Microseconds() const override;
    std::optional<QCursor> CanvasCursor() const override;
    void SetCanvasCursor(const std::optional<QCursor>& cursor) override;

    void OpenCanvas();
    bool MouseDown(int x, int y, bool contextual);
    void MouseMove(int x, int y);
    void MouseDrag(int x, int y);
    void MouseUp(int x, int y);
    // True when a handler claimed the drag.
    bool DragOverAt(int x, int y, const QMimeData* obj, Qt::DropAction action);
    bool ConstructContextualMenu(QMenu* base, int x, int y);
    bool ContextualMenuAction(QAction* hitItem);
    void PaintCocoa(QPainter& g, const QList<QRect>& areas);
    void SetInterpolationQuality(QPainter& g, bool interpolate, bool force) const;
    void RenderCocoa(QPainter& g, QSize size, bool withScrollingLayer, bool withDragLayer, bool withOverlay);
    void RedrawScrollingLayer(const DoubleRect& area);
    void RedrawDragLayer(const DoubleRect& area);
    void RedrawStaticLayer(const DoubleRect& area);
    void RedrawStaticLayer();
    void ArmRefresh();
    bool timerrrun(bool horizontal);
    bool CheckEdgeScroll();
    void doEdgeScroll();
    QPoint PointerInView() const;
    double DocX(double x) const { return (x - mbounds->left()) / mZoom; }
    double DocY(double y) const { return (y - mbounds->top()) / mZoom; }
    void BarsMoved();
    // Sets the bars' document size, which of them show and their values; yFromTop gets the height
    // the bars then show of the document.
    void SyncBars(double nativeWidth, double nativeHeight, double x, const std::function<double(int view)>& yFromTop);
    void ScrollersFit();

    // Document and motion
    std::optional<DoubleRect> mbounds;
    QSize mScrollingLayerSize;
    int MoverStateX = 0;
    int MoverStateY = 0;
    double MotionMultiplier = 0;
    double LastMS = -1.0;
    bool NotifiedScrollPastX = false;
    bool NotifiedScrollPastY = false;
    double lastxvelocity = 0;
    double lastyvelocity = 0;

    // Zoom
    double mZoom = 1.0;
    double NewZoom = -1.0;
    std::optional<QPoint> mZoomPoint;
    std::optional<QPoint> mZoomMousePoint;
    bool mzooming = false;
    CanvasPicture ScrollingImageScaled;
    bool mtouching = false;

    // Caches
    int mrenderMode = 1;
    bool mInterpolation = false;
    bool mUseAlpha = true;
    CanvasPicture RenderImage;
    CanvasPicture RenderDrag;
    CanvasPicture RenderOverlay;
    QImage BufferImage;
    QImage dragbufferimage;
    QImage BufferImageAbsolute;
    DoubleRect RelativeArea;
    int oldwidth = 0;
    int oldheight = 0;
    int oldwidth1 = 0;
    int oldheight1 = 0;

    // Pictures and background
    QImage pImage;
    QImage pOverlayImage;
    QImage pBackgroundImage;
    QImage pBackgroundPattern;
    CanvasPicture mImage;
    CanvasPicture mOverlayImage;
    CanvasPicture mBackdropImage;
    CanvasPicture mBackgroundPattern;
    std::optional<QColor> mBackgroundColor;
    QSize BGTileRect;
    QImage CGBGPattern;

    QList<DoubleRect> mInvalidRegionsScrolling;
    QList<DoubleRect> mInvalidRegionsDrag;
    QList<DoubleRect> mInvalidRegionsStatic;
    QList<DoubleRect> mInvalidRegions;

    CanvasTimer* MoverTimerX;
    CanvasTimer* RefreshTimer;
    CanvasTimer* DragScrollTimer;
    CanvasTimer* ScrollToTimer;
    CanvasTimer* ZoomTimer;
    CanvasTimer* ZoomSnapBackTimer;
    CanvasTimer* ReRenderZoomTimer;

    std::unique_ptr<QuollScrollerClass> mScrollH;
    std::unique_ptr<QuollScrollerClass> mScrollV;
    QColor mScrollbarColor = QColor(0x55, 0x55, 0x55);
    QColor mScrollbarOutlineColor = QColor(0, 0, 0);
    int mScrollBarSize = 10;
    int mScrollbarBorderSize = 1;
    bool mScrollBarsHaveBorder = false;
    bool mBuiltInScrollers = false;
    bool mAutoHideScrollers = false;
    std::optional<QRect> mScrollerBounds;
    QSize ScrollerBoundsOffset;

    bool MouseDownOverlay = false;
    bool MouseDownScrolling = false;
    int LastX = 0;
    int LastY = 0;
    // The current press was taken by a scroller or a layer; others get no drags.
    bool mPressTaken = false;
    int lastmx = -1;
    int lastmy = -1;
    int DragOverLayer = 0;
    QPointer<QMenu> OldCMBase;

    bool mUseNSScrollview = false;
    int mNSScrollerStyle = 0;
    QPointer<ScrollView> MyScrollView;
    double NSScrollingRatioX = 1.0;
    double NSScrollingRatioY = 1.0;
    bool mSettingBars = false;

    std::optional<DoubleRect> mScrollToRect;
    bool mOpened = false;
    bool mClosed = false;
};
