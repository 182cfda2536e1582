/*
 * Holds a document rectangle in view coordinates, moves it by scroll requests or scroll bars, and
 * decides what has to be redrawn. With built-in scrollers a move is committed by SetScrollBounds;
 * in native mode the position is written to the bars and doNotification reads it back into
 * mbounds. Invalidations gather in three layer lists and one view list, and ArmRefresh starts a
 * timer whose handler, RefreshTimerRun, renders the layer regions and passes the resulting view
 * areas to Qt's update(). OpenCanvas must have run before native mode can move anything, because
 * it creates the bars. CloseCanvas sets mClosed, which the geometry, picture and invalidation
 * methods test before doing any work.
 */
#include "canvas/widgets/QuollScrollingCanvas.h"

#include "canvas/CanvasInput.h"
#include "canvas/CanvasTimer.h"
#include "canvas/Int32Conversion.h"
#include "canvas/ScrollingCanvasMath.h"
#include "canvas/widgets/ScrollerPreference.h"
#include "navigation/widgets/ScrollView.h"

#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QWindow>

#include <cmath>

using QuollGeometry::DoubleRect;
using QuollGeometry::TruncateToInt32;
namespace M = ScrollingCanvasMath;

namespace {

// The system's last answer whether idle scrollers hide; shared by every canvas.
bool doesAutoHideScrollers = false;

// The queue merge: every entry that overlaps r is taken out and united into it.
void MergeInto(QList<DoubleRect>& queue, DoubleRect& r)
{
    // This is a single pass: an entry already skipped is not tested again after r has grown, so
    // callers must not assume that the queue ends up free of overlaps.
    for (qsizetype i = 0; i < queue.size();) {
        if (queue[i].Overlaps(r)) {
            r = r.Union(queue[i]);
            // The index stays put after a removal, because the next entry has just moved into this
            // slot.
            queue.removeAt(i);
        } else {
            ++i;
        }
    }
}

} // namespace

QuollScrollingCanvas::QuollScrollingCanvas(QWidget* parent) : QWidget(parent)
{
    // Without tracking, Qt sends move events only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);

    MoverTimerX = new CanvasTimer(20, this);
    // Size 8, not ScrollBarSize: the scrollers take the canvas's look only when it is set.
    mScrollH = std::make_unique<QuollScrollerClass>(*this, false, 8);
    mScrollV = std::make_unique<QuollScrollerClass>(*this, true, 8);
    // The scrollers report areas in view coordinates, so these go straight to the view list and
    // skip the layer lists. Both callbacks capture the canvas and are cleared in CloseCanvas.
    mScrollV->Refresh = [this](QuollScrollerClass&, const DoubleRect& area) { invalidateArea(area); };
    mScrollH->Refresh = [this](QuollScrollerClass&, const DoubleRect& area) { invalidateArea(area); };
    connect(MoverTimerX, &QTimer::timeout, this, &QuollScrollingCanvas::DoMoveBounds);
    // The refresh timer's 10 ms are set here rather than at opening: a canvas that is never
    // shown still renders what it is asked to.
    RefreshTimer = new CanvasTimer(10, this);
    connect(RefreshTimer, &QTimer::timeout, this, &QuollScrollingCanvas::RefreshTimerRun);
    DragScrollTimer = new CanvasTimer(20, this);
    connect(DragScrollTimer, &QTimer::timeout, this, &QuollScrollingCanvas::DragScrollTimerRun);
    ScrollToTimer = new CanvasTimer(10, this);
    connect(ScrollToTimer, &QTimer::timeout, this, &QuollScrollingCanvas::ScrollToTimerRun);
    ZoomTimer = new CanvasTimer(1, this);
    connect(ZoomTimer, &QTimer::timeout, this, &QuollScrollingCanvas::zoomTimerRun);
    ZoomSnapBackTimer = new CanvasTimer(10, this);
    connect(ZoomSnapBackTimer, &QTimer::timeout, this, &QuollScrollingCanvas::ZoomSnapBackTimerRun);
    ReRenderZoomTimer = new CanvasTimer(100, this);
    connect(ReRenderZoomTimer, &QTimer::timeout, this, &QuollScrollingCanvas::ReRenderZoom);

    // The context object ends the connection with the canvas, so a destroyed canvas ignores
    // preference changes.
    connect(&ScrollerPreference::Instance(), &ScrollerPreference::changed, this, [this](bool autoHides) {
        SetAutoHideScrollers(autoHides);
        doesAutoHideScrollers = autoHides;
    });

    // Gives mbounds its first value; scrollBounds() and the position getters dereference it
    // without a test. It has to come last, since the call reaches ScrollersFit and Invalidate,
    // which use the scrollers and the refresh timer created above.
    SetScrollingLayerSize(QSize(0, 0));
}

QuollScrollingCanvas::~QuollScrollingCanvas()
{
    // The owner may be half destroyed already: close without raising anything.
    Close = nullptr;
    // The members and child objects still exist at this point, so the timers and scrollers can be
    // stopped normally. After an earlier explicit close this call does nothing.
    CloseCanvas();
}

// ---- Document rectangle, size and position

DoubleRect QuollScrollingCanvas::SetScrollBounds(DoubleRect value)
{
    // A closed canvas stores nothing and hands back the rectangle it already has, or the caller's
    // own if there is none.
    if (mClosed)
        return mbounds ? *mbounds : value;
    // The test uses the requested corner, before an axis that does not scroll is given its own
    // start below. Scrolled can therefore be raised even when the committed corner equals the old
    // one.
    bool moved = false;
    if (mbounds) {
        moved = value.left() != mbounds->left() || value.top() != mbounds->top();
        if (value.width() != mbounds->width())
            NotifiedScrollPastX = false;
        if (value.height() != mbounds->height())
            NotifiedScrollPastY = false;
    }
    const M::AxisCommit x = M::CommitAxis(value.left(), value.width(), width());
    MaxXOffset = x.maxOffset;
    // Offsets count the opposite way to the rectangle: a left of -120 is an XOffset of 120. An
    // axis that does not scroll keeps its old offset and takes the start position from CommitAxis
    // instead.
    if (x.scrolls)
        XOffset = -value.left();
    else
        value.SetLeft(x.start);
    const M::AxisCommit y = M::CommitAxis(value.top(), value.height(), height());
    MaxYOffset = y.maxOffset;
    if (y.scrolls)
        YOffset = -value.top();
    else
        value.SetTop(y.start);
    // Stored before Scrolled is raised, so the handler reads the new position. If the handler
    // moves the document again, the return value still describes this call's commit.
    mbounds = value;
    if (moved && Scrolled)
        Scrolled();
    return value;
}

void QuollScrollingCanvas::SetScrollingLayerSize(QSize s)
{
    if (mClosed || s.width() < 0 || s.height() < 0)
        return;
    // The current corner is kept and just the size changes. The rectangle is zoomed while
    // mScrollingLayerSize is not: a layer 400 wide at zoom 2 gives bounds 800 wide.
    DoubleRect r = mbounds ? *mbounds : DoubleRect(0, 0, 0, 0);
    r.SetWidth(s.width() * mZoom);
    r.SetHeight(s.height() * mZoom);
    mScrollingLayerSize = s;
    if (mUseNSScrollview) {
        // Before opening, the call ends here with the size stored but mbounds, the size event and
        // the repaint left out; OpenCanvas repeats the call once the bars exist.
        if (!MyScrollView)
            return;
        // Must precede the bar calls, because doNotification takes the document's width and height
        // from mbounds.
        mbounds = r;
        const M::NativeAxis nx = M::NativeExtent(r.width());
        const M::NativeAxis ny = M::NativeExtent(r.height());
        NSScrollingRatioX = nx.ratio;
        NSScrollingRatioY = ny.ratio;
        // The document stays where it is as far as the bars' range allows; their range counts
        // with what they show, which the bar area and the bars themselves make less than the
        // control's height.
        SyncBars(nx.extent, ny.extent, M::SizeBarValueX(r.left(), nx.ratio),
                 [&](int view) { return M::SizeBarValueY(r.top(), r.height(), ny.extent, view, ny.ratio); });
        // Reading and writing back the same property brings the stored rectangle up to the
        // control's present size and passes it to the bars.
        SetScrollerBounds(ScrollerBounds());
        // The bars limit the values they are given to their range, so the position they really
        // hold is read back into mbounds.
        doNotification();
    } else {
        if (MyScrollView)
            MyScrollView->SetBarsShown(false, false);
        // Room for a horizontal scroller while the zoomed document is wider than the view.
        if (s.width() * mZoom > width())
            r.SetHeight(r.height() + 15);
        SetScrollBounds(r);
    }
    AdjustBounds();
    if (ScrollingLayerSizeChanged)
        ScrollingLayerSizeChanged();
    Invalidate();
    if (mBuiltInScrollers)
        ScrollersFit();
}

void QuollScrollingCanvas::SetScrollingLayerWidth(int value)
{
    if (value >= 0)
        SetScrollingLayerSize(QSize(value, mScrollingLayerSize.height()));
}

void QuollScrollingCanvas::SetScrollingLayerHeight(int value)
{
    if (value >= 0)
        SetScrollingLayerSize(QSize(mScrollingLayerSize.width(), value));
}

void QuollScrollingCanvas::SetScrollPositionX(double v)
{
    if (mClosed)
        return;
    // Scroll positions are positive and the rectangle's left is negative, hence the sign change.
    // For a width of 1000, a request of 1500 gives -1000 and one of -20 gives 0. The limit is the
    // full document width, not the width less the view.
    const double n = std::min(0.0, std::max(-mbounds->width(), -v));
    if (n == mbounds->left())
        return;
    if (mUseNSScrollview) {
        if (!MyScrollView)
            return;
        const QSize native = MyScrollView->DocumentSize();
        // mbounds is not written here: moving the bar leads to BarsMoved, which takes the new
        // position from the bar.
        MyScrollView->HorizontalBar()->setValue(
            TruncateToInt32(M::PositionBarValueX(v, mbounds->width(), native.width())));
    } else {
        DoubleRect copy = *mbounds;
        copy.SetLeft(n);
        SetScrollBounds(copy);
    }
    Invalidate();
}

void QuollScrollingCanvas::SetScrollPositionY(double v)
{
    if (mClosed)
        return;
    const double n = std::min(0.0, std::max(-mbounds->height(), -v));
    if (n == mbounds->top())
        return;
    if (mUseNSScrollview) {
        if (!MyScrollView)
            return;
        const QSize native = MyScrollView->DocumentSize();
        MyScrollView->VerticalBar()->setValue(
            TruncateToInt32(M::PositionBarValueX(v, mbounds->height(), native.height())));
    } else {
        // Works on a copy, because SetScrollBounds compares the new corner with the stored one to
        // decide whether Scrolled is due.
        DoubleRect copy = *mbounds;
        copy.SetTop(n);
        SetScrollBounds(copy);
    }
    Invalidate();
}

// The area follows the control through the margins remembered in ScrollerBoundsOffset. An area 780
// wide set on a control 800 wide leaves a margin of 20, so after the control grows to 1000 the
// result is 980 wide. Until an area is set it is the whole control.
QRect QuollScrollingCanvas::ScrollerBounds()
{
    if (!mScrollerBounds) {
        mScrollerBounds = QRect(0, 0, width(), height());
        ScrollerBoundsOffset = QSize(0, 0);
    }
    mScrollerBounds->setWidth(width() - ScrollerBoundsOffset.width());
    mScrollerBounds->setHeight(height() - ScrollerBoundsOffset.height());
    return *mScrollerBounds;
}

void QuollScrollingCanvas::SetScrollerBounds(QRect value)
{
    if (mClosed)
        return;
    mScrollerBounds = value;
    ScrollerBoundsOffset = QSize(width() - value.width(), height() - value.height());
    // With no bars yet the area is just remembered; the size call made while opening passes it on.
    if (mUseNSScrollview && !MyScrollView)
        return;
    if (mUseNSScrollview)
        MyScrollView->SetBarArea(value);
    AdjustBounds();
}

// ---- Coordinates

void QuollScrollingCanvas::AdjustBounds()
{
    // In native mode the bars own the position, so limiting it here would work against them.
    if (mUseNSScrollview || !mbounds || mClosed)
        return;
    DoubleRect b = *mbounds;
    b.SetTop(M::AdjustAxis(b.top(), b.height(), height(), MoverStateY));
    b.SetLeft(M::AdjustAxis(b.left(), b.width(), width(), MoverStateX));
    ScrollersFit();
    // Committing only a changed rectangle avoids a needless Scrolled event.
    if (!(b == *mbounds)) {
        // Both offsets are written here because SetScrollBounds sets an offset only for an axis
        // that scrolls.
        XOffset = -b.left();
        YOffset = -b.top();
        SetScrollBounds(b);
    }
}

DoubleRect QuollScrollingCanvas::ViewArea() const
{
    return DoubleRect(0, 0, width(), height());
}

// The result is in view coordinates with the zoom already applied: bounds at (-100, 0) sized 1000
// by 800 in a view of 300 by 200 give (0, 0, 300, 200).
DoubleRect QuollScrollingCanvas::ViewableScrollingArea() const
{
    return mbounds->Intersection(ViewArea());
}

void QuollScrollingCanvas::ScrollersFit()
{
    if (mClosed)
        return;
    // Each scroller's track leaves room for the other only when that one has something to scroll.
    const bool hasH = mScrollH->Maximum() > 0;
    const bool hasV = mScrollV->Maximum() > 0;
    // Both flags are set before either scroller refits, so each one lays out its track knowing
    // about the other.
    mScrollH->HasCounterpart = hasV;
    mScrollV->HasCounterpart = hasH;
    mScrollV->AdjustBounds();
    mScrollH->AdjustBounds();
}

double QuollScrollingCanvas::Microseconds() const
{
    return CanvasInput::Microseconds();
}

std::optional<QCursor> QuollScrollingCanvas::CanvasCursor() const
{
    // Without this test cursor() would return the one inherited from the parent, and restoring it
    // later would fix it on the canvas. An empty result lets SetCanvasCursor go back to
    // inheriting.
    if (!testAttribute(Qt::WA_SetCursor))
        return std::nullopt;
    return cursor();
}

void QuollScrollingCanvas::SetCanvasCursor(const std::optional<QCursor>& value)
{
    if (value)
        setCursor(*value);
    else
        unsetCursor();
}

void QuollScrollingCanvas::SetScrollbarColor(QColor value)
{
    mScrollH->SetFillColor(value);
    mScrollV->SetFillColor(value);
    mScrollbarColor = value;
}

void QuollScrollingCanvas::SetScrollbarBorderColor(QColor value)
{
    mScrollH->SetBorderColor(value);
    mScrollV->SetBorderColor(value);
    mScrollbarOutlineColor = value;
}

void QuollScrollingCanvas::SetScrollBarSize(int value)
{
    mScrollH->SetSize(value);
    mScrollV->SetSize(value);
    mScrollBarSize = value;
}

void QuollScrollingCanvas::SetScrollbarBorderSize(int value)
{
    mScrollV->SetBorderWidth(value);
    mScrollH->SetBorderWidth(value);
    mScrollbarBorderSize = value;
}

void QuollScrollingCanvas::SetScrollBarsHaveBorder(bool value)
{
    mScrollBarsHaveBorder = value;
    mScrollH->SetHasBorder(value);
    mScrollV->SetHasBorder(value);
}

// ---- Zoom and touches

void QuollScrollingCanvas::SetZoom(double value)
{
    // Compared with the pending request, not with mZoom, which this method leaves unchanged.
    // Zoom() keeps reporting the old factor after the call, and a later request simply replaces
    // NewZoom.
    if (mClosed || value == NewZoom)
        return;
    NewZoom = M::RequestedZoom(value, MinZoom, MaxZoom, mtouching);
    if (ZoomTimer->Mode() != 1)
        ZoomTimer->SetMode(1);
}

// Keeps two points in step: one in the document and the place in the view where it lies at the
// present zoom and position. Both are truncated to whole units.
void QuollScrollingCanvas::SetZoomPoint(std::optional<QPoint> value)
{
    if (!mbounds)
        return;
    const double left = mbounds->left();
    const double top = mbounds->top();
    // In a view 800 wide with left at -200 and zoom 2, the centre is document x (400 + 200) / 2 =
    // 300. The matching view x computed below is 300 * 2 - 200 = 400.
    if (value)
        mZoomPoint = value;
    else
        mZoomPoint =
            QPoint(TruncateToInt32((width() / 2.0 - left) / mZoom), TruncateToInt32((height() / 2.0 - top) / mZoom));
    mZoomMousePoint =
        QPoint(TruncateToInt32(mZoomPoint->x() * mZoom + left), TruncateToInt32(mZoomPoint->y() * mZoom + top));
}

void QuollScrollingCanvas::SetTouching(bool value)
{
    // The flag is recorded even on a closed canvas; the timer and velocities are left alone there.
    mtouching = value;
    if (mClosed)
        return;
    if (value) {
        if (MoverTimerX->Mode() == 0)
            return;
        // A touch halts a running motion, but only while both offsets lie between 0 and their
        // maximum. At an XOffset of -5 the document is past its edge, and the velocities are left
        // to the mover.
        const bool pastEdge = XOffset < 0 || YOffset < 0 || XOffset > MaxXOffset || YOffset > MaxYOffset;
        if (!pastEdge) {
            XVelocity = 0;
            YVelocity = 0;
        }
        return;
    }
    MoverTimerX->SetMode(2);
}

// ---- Rendering and pictures

bool QuollScrollingCanvas::isVectorMode() const
{
    // The answer depends on the zoom as well as the render mode, so ask again after a zoom change
    // instead of keeping it.
    return M::IsVectorMode(mrenderMode, mZoom);
}

void QuollScrollingCanvas::SetRenderMode(int value)
{
    if (mClosed || value == mrenderMode)
        return;
    mrenderMode = value;
    // Vector mode paints straight into the view, so the two document-sized pictures are given up.
    // On the way back they hold nothing usable, which is why the whole document is marked and not
    // just the visible part.
    if (isVectorMode()) {
        RenderImage.Release();
        RenderDrag.Release();
    } else {
        invalidateScrolling(0, 0, ScrollingLayerWidth(), ScrollingLayerHeight(), true);
        update();
    }
    Invalidate();
    RefreshTimer->SetMode(1);
}

void QuollScrollingCanvas::SetUseAlpha(bool value)
{
    mUseAlpha = value;
    mScrollH->UseAlpha = value;
    mScrollV->UseAlpha = value;
}

void QuollScrollingCanvas::SetScrollingImage(const QImage& value)
{
    if (mClosed)
        return;
    mImage.Release();
    ScrollingImageScaled.Release();
    // A null picture removes the old one but leaves the layer's size and position as they were.
    if (!value.isNull()) {
        mImage = CanvasPicture::FromImage(value);
        SetScrollingLayerSize(value.size());
        if (mUseNSScrollview && value.width() * mZoom < width())
            SetScrollPositionX(-(width() - value.width() * mZoom) / 2);
    }
    Invalidate();
    // Set last, so a ScrollingLayerSizeChanged handler raised by the size call above still gets
    // the previous picture from ScrollingImage().
    pImage = value;
}

void QuollScrollingCanvas::SetOverlayImage(const QImage& value)
{
    if (mClosed)
        return;
    mOverlayImage.Release();
    if (value.isNull())
        return;
    mOverlayImage = CanvasPicture::FromImage(value);
    Invalidate();
    pOverlayImage = value;
}

void QuollScrollingCanvas::SetBackdropImage(const QImage& value)
{
    if (mClosed)
        return;
    mBackdropImage.Release();
    if (value.isNull())
        return;
    mBackdropImage = CanvasPicture::FromImage(value);
    Invalidate();
    pBackgroundImage = value;
}

void QuollScrollingCanvas::SetBackgroundPattern(const QImage& value)
{
    if (mClosed)
        return;
    // The tile is opaque wherever the background colour is: the colour goes down first and the
    // pattern is drawn over it, showing the colour through transparent parts. With no pattern a
    // plain tile of 100 by 100 is used.
    QImage tile(value.isNull() ? QSize(100, 100) : value.size(), QImage::Format_ARGB32_Premultiplied);
    tile.fill(BackgroundColor());
    if (!value.isNull()) {
        QPainter p(&tile);
        p.drawImage(0, 0, value);
    }
    mBackgroundPattern = CanvasPicture::FromImage(tile);
    BGTileRect = tile.size();
    CGBGPattern = QImage();
    Invalidate();
    pBackgroundPattern = value;
}

void QuollScrollingCanvas::SetBackgroundColor(QColor value)
{
    if (mClosed)
        return;
    mBackgroundColor = value;
    // The colour is part of the finished tile, so the tile is rebuilt from the pattern as it was
    // originally given. The new colour must be stored first, since the rebuild reads it.
    SetBackgroundPattern(BackgroundPattern());
    Invalidate();
}

bool QuollScrollingCanvas::AutoHideScrollers() const
{
    return doesAutoHideScrollers;
}

void QuollScrollingCanvas::SetAutoHideScrollers(bool value)
{
    mAutoHideScrollers = value;
    mScrollH->AutoHide = value;
    mScrollV->AutoHide = value;
}

// ---- Native (scroll-bar) mode

void QuollScrollingCanvas::SetUseNSScrollview(bool value)
{
    if (mClosed)
        return;
    // Has to be set before the calls below: SetBuiltInScrollers refuses true while the flag is on,
    // and SetScrollingLayerSize chooses its branch by it.
    mUseNSScrollview = value;
    if (value) {
        SetBuiltInScrollers(false);
        SetScrollingLayerSize(ScrollingLayerSize());
    } else {
        SetBuiltInScrollers(true);
        if (MyScrollView) {
            // The flag is already off, so doNotification ignores any bar movement this causes and
            // the document keeps its place.
            MyScrollView->SetDocumentSize(QSize(0, 0));
            MyScrollView->SetBarsShown(false, false);
        }
    }
}

void QuollScrollingCanvas::SetNSScrollerStyle(int value)
{
    // Qt's bars have no knob styles; the value is kept for the layout that sets it.
    mNSScrollerStyle = value;
}

QSize QuollScrollingCanvas::NSDocumentSize() const
{
    return MyScrollView ? MyScrollView->DocumentSize() : QSize();
}

bool QuollScrollingCanvas::GetAutoHidesScrollers()
{
    return ScrollerPreference::Instance().AutoHides();
}

void QuollScrollingCanvas::SyncBars(double nativeWidth, double nativeHeight, double x,
                                    const std::function<double(int view)>& yFromTop)
{
    if (!MyScrollView)
        return;
    // Setting a bar can report a move while the other still has its old value. The guard keeps
    // such half-set states out of mbounds, so the caller has to run doNotification afterwards.
    mSettingBars = true;
    // The order matters: the size determines the ranges, and a value set before its range is right
    // would be cut off. The vertical value comes last because the visible height depends on
    // whether the horizontal bar is shown.
    MyScrollView->SetDocumentSize(QSize(TruncateToInt32(nativeWidth), TruncateToInt32(nativeHeight)));
    MyScrollView->SetBarsShown(M::WantsHorizontalBar(width(), nativeWidth),
                               M::WantsVerticalBar(height(), nativeHeight));
    MyScrollView->HorizontalBar()->setValue(TruncateToInt32(x));
    MyScrollView->VerticalBar()->setValue(TruncateToInt32(yFromTop(MyScrollView->VisibleSize().height())));
    mSettingBars = false;
}

void QuollScrollingCanvas::BarsMoved()
{
    // While the canvas sets the bars itself it follows them once they are all set.
    if (mSettingBars)
        return;
    // Must come before the anchor is reset, since SetZoomPoint computes the centre from mbounds.
    doNotification();
    // A scroll by the bars forgets the zoom anchor, like every other scroll.
    if (mUseNSScrollview && !mClosed)
        SetZoomPoint(std::nullopt);
}

void QuollScrollingCanvas::doNotification()
{
    if (!mUseNSScrollview || !MyScrollView || mClosed)
        return;
    const QSize native = MyScrollView->DocumentSize();
    DoubleRect r = *mbounds;
    // An axis at least as long as the view follows its bar; a shorter one is centred. A document
    // 300 wide in a view of 500 gets a left of 100.
    if (r.width() >= width()) {
        r.SetLeft(M::LeftFromBar(MyScrollView->HorizontalBar()->value(), native.width(), r.width()));
    } else {
        r.SetLeft((width() - r.width()) / 2);
        r = SetScrollBounds(r);
    }
    if (r.height() >= height()) {
        r.SetTop(M::TopFromBar(MyScrollView->VerticalBar()->value(), native.height(), height(), NSScrollingRatioY,
                               r.height()));
    } else {
        r.SetTop((height() - r.height()) / 2);
        r = SetScrollBounds(r);
    }
    // When both axes fill the view, this plain store is the whole commit: SetScrollBounds is not
    // involved, so Scrolled is not raised from here.
    mbounds = r;
    update();
}

// ---- Invalidation

void QuollScrollingCanvas::ArmRefresh()
{
    // A timer that is already running is left alone, so a burst of invalidations shares one run
    // instead of pushing it back.
    if (!mClosed && RefreshTimer->Mode() == 0)
        RefreshTimer->SetMode(1);
}

void QuollScrollingCanvas::invalidateScrolling(double x, double y, double w, double h, bool)
{
    if (mClosed)
        return;
    // Takes layer coordinates and widens them to whole units with a margin. For x 10.4 and width
    // 20.2 the region runs from 10 to 34, while the exact right edge is 30.6; rounding the width
    // alone could fall short after the left has been rounded down.
    DoubleRect r(std::floor(x), std::floor(y), std::ceil(w) + 3, std::ceil(h) + 3);
    // Clipped to the document's full size: one unit short would leave a stale last row and column.
    const DoubleRect d(0, 0, ScrollingLayerWidth(), ScrollingLayerHeight());
    if (!d.Overlaps(r))
        return;
    if (r.Intersects(d))
        r = r.Intersection(d);
    MergeInto(mInvalidRegionsScrolling, r);
    const double z = mZoom;
    // The view expressed in layer units: with left at -200, zoom 2 and a width of 800 it starts at
    // 100 and is 400 wide.
    const DoubleRect visible(std::max(0.0, -mbounds->left() / z), std::max(0.0, -mbounds->top() / z), width() / z,
                             height() / z);
    if (visible.Intersects(r))
        mInvalidRegionsScrolling.append(r / visible);
    else
        mInvalidRegionsScrolling.append(r);
    ArmRefresh();
}

void QuollScrollingCanvas::invalidateDrag(double x, double y, double w, double h, bool)
{
    if (mClosed)
        return;
    DoubleRect r(std::floor(x), std::floor(y), std::ceil(w) + 3, std::ceil(h) + 3);
    r = r.Intersection(DoubleRect(0, 0, ScrollingLayerWidth(), ScrollingLayerHeight()));
    MergeInto(mInvalidRegionsDrag, r);
    mInvalidRegionsDrag.append(r);
    ArmRefresh();
}

// Coordinates are the view's, because the overlay neither scrolls nor zooms. The area joins the
// first entry it overlaps and the search ends there; without such an entry it is queued on its
// own.
void QuollScrollingCanvas::invalidateStatic(int x, int y, int w, int h)
{
    if (mClosed)
        return;
    const DoubleRect r(x, y, w, h);
    for (DoubleRect& entry : mInvalidRegionsStatic) {
        if (entry.Overlaps(r)) {
            entry = r.Union(entry);
            ArmRefresh();
            return;
        }
    }
    mInvalidRegionsStatic.append(r);
    ArmRefresh();
}

// The last queue before Qt, in view coordinates. The layer passes of RefreshTimerRun feed it, and
// so do the scrollers.
void QuollScrollingCanvas::invalidateArea(const DoubleRect& area)
{
    if (mClosed)
        return;
    DoubleRect r = area;
    MergeInto(mInvalidRegions, r);
    mInvalidRegions.append(r);
    ArmRefresh();
}

void QuollScrollingCanvas::Invalidate()
{
    if (!mbounds || mClosed)
        return;
    // Marks just the part of the document now in view. A change that makes off-screen content
    // stale needs the full size passed to invalidateScrolling, as SetRenderMode does, or Refresh.
    const double z = mZoom;
    const double l = -mbounds->left() / z;
    const double t = -mbounds->top() / z;
    invalidateScrolling(l, t, width() / z, height() / z, true);
    if (UseDragLayer)
        invalidateDrag(l, t, width() / z, height() / z, true);
    if (UseOverlayLayer)
        invalidateStatic(0, 0, width(), height());
    update();
}

void QuollScrollingCanvas::Refresh()
{
    if (mClosed)
        return;
    // Renders at once rather than queuing, so the pictures are requested in full before the view
    // repaint is scheduled.
    RedrawScrollingLayer(DoubleRect(0, 0, ScrollingLayerWidth(), ScrollingLayerHeight()));
    RedrawDragLayer(DoubleRect(0, 0, ScrollingLayerWidth(), ScrollingLayerHeight()));
    RedrawStaticLayer();
    invalidateArea(ViewArea());
}

void QuollScrollingCanvas::RefreshRect(int x, int y, int w, int h)
{
    invalidateDrag(x, y, w, h, true);
    invalidateScrolling(x, y, w, h, true);
}

void QuollScrollingCanvas::RefreshRectScrollingLayer(int x, int y, int w, int h)
{
    invalidateScrolling(x, y, w, h, false);
}

void QuollScrollingCanvas::RefreshRectStaticLayer(int x, int y, int w, int h)
{
    invalidateStatic(x, y, w, h);
}

void QuollScrollingCanvas::RefreshRectDragLayer(int x, int y, int w, int h)
{
    invalidateDrag(x, y, w, h, false);
}

namespace {

// The repaint rule for a rendered region: the whole view when the region covers it, the part in
// view when they cross, else the region itself.
DoubleRect RepaintArea(const DoubleRect& v, const DoubleRect& view)
{
    if (v.Contains(view))
        return view;
    if (v.Intersects(view))
        return v.Intersection(view);
    return v;
}

} // namespace

// Runs in a fixed order: size changes first, because they can move the document, then the three
// layer lists, then the view list those have filled.
void QuollScrollingCanvas::RefreshTimerRun()
{
    if (mClosed)
        return;
    // The old size is stored before the hook runs. It starts as 0 by 0, so the first run on a
    // control with a real size also raises Resizing.
    if (height() != oldheight1 || width() != oldwidth1) {
        oldheight1 = height();
        oldwidth1 = width();
        if (Resizing)
            Resizing();
        AdjustBounds();
    }
    const DoubleRect view = ViewArea();
    const double z = mZoom;
    // Layer to view: with zoom 2 and bounds at (-200, 0), the region (100, 50, 20, 10) becomes (0,
    // 100, 40, 20).
    auto toView = [&](const DoubleRect& d) {
        return DoubleRect(d.left() * z + mbounds->left(), d.top() * z + mbounds->top(), d.width() * z, d.height() * z);
    };
    const DoubleRect document(0, 0, ScrollingLayerWidth(), ScrollingLayerHeight());
    for (qsizetype i = mInvalidRegionsScrolling.size() - 1; i >= 0; --i) {
        // Rendering can call owner hooks that invalidate and so shorten the list, which makes the
        // index worth checking again on each pass.
        if (i >= mInvalidRegionsScrolling.size())
            continue;
        DoubleRect area = mInvalidRegionsScrolling[i];
        const DoubleRect v = toView(area);
        if (!view.Overlaps(v))
            continue; // waits until it comes into view
        // Removed before rendering, so an area invalidated by the painter during the redraw is
        // queued as new work and not deleted with this entry.
        mInvalidRegionsScrolling.removeAt(i);
        if (area.Overlaps(document))
            area = area.Intersection(document);
        if (!isVectorMode())
            RedrawScrollingLayer(area);
        invalidateArea(RepaintArea(v, view));
    }
    for (qsizetype i = mInvalidRegionsDrag.size() - 1; i >= 0; --i) {
        if (i >= mInvalidRegionsDrag.size())
            continue;
        const DoubleRect e = mInvalidRegionsDrag[i];
        // Drag regions are rendered with 5 extra units on each side: (10, 10, 20, 20) becomes (5,
        // 5, 30, 30). Unlike scrolling regions they do not wait until they are in view.
        const DoubleRect grown(e.left() - 5, e.top() - 5, e.width() + 10, e.height() + 10);
        const DoubleRect v = toView(grown);
        mInvalidRegionsDrag.removeAt(i);
        if (!isVectorMode())
            RedrawDragLayer(grown);
        invalidateArea(RepaintArea(v, view));
    }
    // Entries are already in view coordinates and need no conversion. One added while drawing is
    // handled in this same run.
    while (!mInvalidRegionsStatic.isEmpty()) {
        const DoubleRect e = mInvalidRegionsStatic.takeLast();
        RedrawStaticLayer(e);
        invalidateArea(e);
    }
    // Going backwards, an entry is folded into an earlier one it overlaps and then dropped, which
    // ends the inner loop as i is gone. The enlarged entry is compared again when i reaches it.
    for (qsizetype i = mInvalidRegions.size() - 1; i >= 0; --i) {
        for (qsizetype j = i - 1; j >= 0; --j) {
            if (mInvalidRegions[i].Overlaps(mInvalidRegions[j])) {
                mInvalidRegions[j] = mInvalidRegions[i].Union(mInvalidRegions[j]);
                mInvalidRegions.removeAt(i);
                break;
            }
        }
    }
    while (!mInvalidRegions.isEmpty())
        update(mInvalidRegions.takeLast().ToRect());
}

// ---- Closing

void QuollScrollingCanvas::CloseCanvas()
{
    if (mClosed)
        return;
    // Raised before mClosed is set, so the handler still has a working canvas to read and change.
    if (Close)
        Close();
    mClosed = true;
    // The timers live as long as the canvas; closing only stops them, and every handler and
    // setter does nothing from now on.
    for (CanvasTimer* timer :
         {MoverTimerX, RefreshTimer, DragScrollTimer, ScrollToTimer, ZoomTimer, ZoomSnapBackTimer, ReRenderZoomTimer})
        timer->SetMode(0);
    RenderImage.Release();
    mImage.Release();
    RenderDrag.Release();
    RenderOverlay.Release();
    mBackdropImage.Release();
    mBackgroundPattern.Release();
    mOverlayImage.Release();
    ScrollingImageScaled.Release();
    CGBGPattern = QImage();
    // The callbacks go before the scrollers are closed, so closing them cannot call back into the
    // canvas.
    mScrollV->Refresh = nullptr;
    mScrollH->Refresh = nullptr;
    mScrollH->close();
    mScrollV->close();
    BufferImage = QImage();
    dragbufferimage = QImage();
    BufferImageAbsolute = QImage();
    // Null if the canvas was never opened or the view has already been destroyed.
    if (MyScrollView)
        MyScrollView->close();
}

int QuollScrollingCanvas::TimerMode(TimerId timer) const
{
    switch (timer) {
    case TimerId::Mover:
        return MoverTimerX->Mode();
    case TimerId::Refresh:
        return RefreshTimer->Mode();
    case TimerId::DragScroll:
        return DragScrollTimer->Mode();
    case TimerId::ScrollTo:
        return ScrollToTimer->Mode();
    case TimerId::Zoom:
        return ZoomTimer->Mode();
    case TimerId::ZoomSnapBack:
        return ZoomSnapBackTimer->Mode();
    case TimerId::ReRenderZoom:
        return ReRenderZoomTimer->Mode();
    }
    return 0;
}

int QuollScrollingCanvas::BackingScale() const
{
    // A window has no native handle until it is created, so the widget's own ratio stands in.
    // Fractions are cut off: a ratio of 1.5 gives 1.
    QWindow* w = window() ? window()->windowHandle() : nullptr;
    return w ? TruncateToInt32(w->devicePixelRatio()) : TruncateToInt32(devicePixelRatioF());
}

// ---- Opening

void QuollScrollingCanvas::OpenCanvas()
{
    // Opening happens once, however often it is asked for; a second pass would create another set
    // of bars.
    if (mOpened || mClosed)
        return;
    mOpened = true;
    SetUseAlpha(true);
    RefreshTimer->setInterval(10);
    doesAutoHideScrollers = GetAutoHidesScrollers();
    MyScrollView = new ScrollView(this, QSize(0, 0), ScrollView::Placement::EdgeBars);
    connect(MyScrollView, &ScrollView::originChanged, this, &QuollScrollingCanvas::BarsMoved);
    connect(MyScrollView, &ScrollView::viewResized, this, [this] {
        if (!mUseNSScrollview || mClosed)
            return;
        // The document size has not changed, but which bars are needed depends on the control's
        // size. doNotification then centres or repositions the document for the new view.
        const QSize native = MyScrollView->DocumentSize();
        MyScrollView->SetBarsShown(M::WantsHorizontalBar(width(), native.width()),
                                   M::WantsVerticalBar(height(), native.height()));
        if (mScrollerBounds)
            MyScrollView->SetBarArea(ScrollerBounds());
        doNotification();
    });
    SetNSScrollerStyle(mNSScrollerStyle);
    SetAutoHideScrollers(GetAutoHidesScrollers());
    // Starting limits taken from the scrollers; SetScrollBounds replaces them with each commit.
    MaxXOffset = TruncateToInt32(mScrollH->Maximum());
    MaxYOffset = TruncateToInt32(mScrollV->Maximum());
    // A picture or size set while the canvas was hidden was only stored, since the bars did not
    // exist yet: it takes effect now, or the first show draws nothing but the background.
    if (mUseNSScrollview)
        SetScrollingLayerSize(mScrollingLayerSize);
    // Raised last, so the handler finds the bars, the limits and any stored size already in
    // effect.
    if (Open)
        Open();
}
