// Pointer, drop, menu, wheel and gesture input of the scrolling canvas, and everything that moves
// or zooms the document on a timer.
#include "canvas/CanvasInput.h"
#include "canvas/CanvasTimer.h"
#include "canvas/Int32Conversion.h"
#include "canvas/ScrollingCanvasMath.h"
#include "canvas/widgets/QuollScrollingCanvas.h"
#include "navigation/widgets/ScrollView.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QNativeGestureEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

using QuollGeometry::DoubleRect;
using QuollGeometry::TruncateToInt32;
namespace M = ScrollingCanvasMath;

// ---- Framework events

void QuollScrollingCanvas::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    OpenCanvas();
}

void QuollScrollingCanvas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The refresh timer notices the new size and re-fits the document.
    ArmRefresh();
}

// QWidget has no handler of its own for native gestures, so they are picked out here. They are
// accepted even when the type is one the switch ignores, and therefore do not travel on to the
// parent widget.
bool QuollScrollingCanvas::event(QEvent* event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        switch (gesture->gestureType()) {
        case Qt::BeginNativeGesture:
            TouchBegan();
            break;
        case Qt::EndNativeGesture:
            TouchEnded();
            break;
        case Qt::ZoomNativeGesture:
            DoMagnify(gesture->value(), gesture->position());
            break;
        case Qt::RotateNativeGesture:
            DoRotate(gesture->value(), gesture->position());
            break;
        default:
            break;
        }
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void QuollScrollingCanvas::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    // An ignored press is offered by Qt to the parent widget, so the result of MouseDown decides
    // who owns it. A right press comes back false, and its menu is built later from
    // contextMenuEvent.
    if (MouseDown(p.x(), p.y(), event->button() == Qt::RightButton))
        event->accept();
    else
        event->ignore();
}

void QuollScrollingCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (event->buttons() != Qt::NoButton)
        MouseDrag(p.x(), p.y());
    else
        MouseMove(p.x(), p.y());
}

void QuollScrollingCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    MouseUp(p.x(), p.y());
}

void QuollScrollingCanvas::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    // Losing the focus takes the press away from its layer without a mouse-up. MouseUp tests these
    // two flags, so a release that follows finds no layer to call.
    MouseDownScrolling = false;
    MouseDownOverlay = false;
    if (LostFocus)
        LostFocus();
}

void QuollScrollingCanvas::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    if (MouseEnter)
        MouseEnter();
}

void QuollScrollingCanvas::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (MouseExit)
        MouseExit();
}

// ---- Pointer routing

bool QuollScrollingCanvas::MouseDown(int x, int y, bool contextual)
{
    if (mClosed)
        return false;
    // The coast is stopped before the contextual test, so a right press halts the document too.
    // LastX and LastY are set here because MouseDrag drops a drag whose position equals them.
    XVelocity = 0;
    YVelocity = 0;
    LastX = x;
    LastY = y;
    mPressTaken = false;
    if (contextual)
        return false;
    dragbufferimage = QImage();
    // The scrollers are asked before the layers, and the vertical one only if the horizontal one
    // refuses. mPressTaken has to be set for them as well, because MouseDrag forwards nothing to a
    // knob without it.
    if (mBuiltInScrollers && (mScrollH->MouseDown(x, y) || mScrollV->MouseDown(x, y))) {
        mPressTaken = true;
        return true;
    }
    // Set before the layers are asked, so a drag that arrives while a handler is still running is
    // already passed on. It is taken back below when both layers refuse.
    mPressTaken = true;
    if (MouseDownOverlayLayer && MouseDownOverlayLayer(x, y)) {
        MouseDownOverlay = true;
        MouseDownScrolling = false;
        return true;
    }
    // The overlay works in view coordinates, while the scrolling layer gets document coordinates
    // through DocX and DocY. The two ownership flags are kept exclusive: setting one clears the
    // other.
    if (MouseDownScrollingLayer && MouseDownScrollingLayer(DocX(x), DocY(y))) {
        MouseDownScrolling = true;
        MouseDownOverlay = false;
        return true;
    }
    MouseDownOverlay = false;
    MouseDownScrolling = false;
    mPressTaken = false;
    return false;
}

void QuollScrollingCanvas::MouseMove(int x, int y)
{
    // Moves with a button held belong to MouseDrag, and handling them here too would hover and
    // drag at once.
    if (mClosed || CanvasInput::MouseButtonDown())
        return;
    // A repeated event at the same spot must end here, since the code below would otherwise stop a
    // coast although the pointer had not moved.
    if (x == lastmx && y == lastmy)
        return;
    lastmx = x;
    lastmy = y;
    if (mBuiltInScrollers) {
        // A scroller under the pointer is shown and keeps the move to itself, so neither layer
        // sees hovering over it and a coast goes on.
        if (mScrollH->MouseMove(x, y)) {
            mScrollH->Show(false);
            return;
        }
        if (mScrollV->MouseMove(x, y)) {
            mScrollV->Show(false);
            return;
        }
    }
    // Moving the pointer stops a coast, not a return from beyond an edge.
    if (XOffset >= 0 && XOffset <= MaxXOffset && YOffset >= 0 && YOffset <= MaxYOffset) {
        XVelocity = 0;
        YVelocity = 0;
    }
    if (MouseMoveOverlayLayer && MouseMoveOverlayLayer(x, y))
        return;
    if (MouseMoveScrollingLayer)
        MouseMoveScrollingLayer(DocX(x), DocY(y));
}

void QuollScrollingCanvas::MouseDrag(int x, int y)
{
    if (mClosed || (x == LastX && y == LastY))
        return;
    LastX = x;
    LastY = y;
    // A press that nothing took gets no drags.
    if (!mPressTaken)
        return;
    // A knob being dragged comes before edge scrolling, so pulling it outside the view still moves
    // the knob and does not start DragScrollTimer.
    if (mBuiltInScrollers && mScrollH->Dragging) {
        mScrollH->MouseDrag(x, y);
        return;
    }
    if (mBuiltInScrollers && mScrollV->Dragging) {
        mScrollV->MouseDrag(x, y);
        return;
    }
    // Once the pointer is past an edge with more document behind it, DragScrollTimer takes over
    // and doEdgeScroll sends the drag with the scrolled position. CheckEdgeScroll is false for an
    // overlay press, so the overlay keeps getting its drags outside the view.
    if (CheckEdgeScroll())
        return; // edge scrolling delivers the drag
    if (MouseDownOverlay) {
        if (MouseDragOverlayLayer)
            MouseDragOverlayLayer(x, y);
    } else if (MouseDragScrollingLayer) {
        MouseDragScrollingLayer(DocX(x), DocY(y));
    }
}

void QuollScrollingCanvas::MouseUp(int x, int y)
{
    if (mClosed)
        return;
    // The release goes to the layer that took the press, wherever the pointer is now. The flags
    // are cleared after the handlers, which can still see who owned the press.
    if (MouseDownOverlay) {
        if (MouseUpOverlayLayer)
            MouseUpOverlayLayer(x, y);
    } else if (MouseDownScrolling) {
        if (MouseUpScrollingLayer)
            MouseUpScrollingLayer(DocX(x), DocY(y));
    }
    // Ends a knob drag and updates the scrollers' hover state.
    mScrollH->MouseMove(x, y);
    mScrollV->MouseMove(x, y);
    MouseDownOverlay = false;
    MouseDownScrolling = false;
    mPressTaken = false;
}

// ---- Drag and drop

bool QuollScrollingCanvas::DragOverAt(int x, int y, const QMimeData* obj, Qt::DropAction action)
{
    if (mClosed)
        return false;
    // The first handler to accept wins: the general one, then the overlay, then the scrolling
    // layer. DragOverLayer remembers the winner for dropEvent, with 0 standing for both the
    // general handler and a refusal.
    if (DragOver && DragOver(x, y, obj, action)) {
        DragOverLayer = 0;
        return true;
    }
    if (DragOverOverlayLayer && DragOverOverlayLayer(x, y, obj, action)) {
        DragOverLayer = 1;
        return true;
    }
    const double z = mZoom;
    // The view position is turned into document units by taking off the document's origin and
    // dividing by the zoom. At zoom 2 with the left edge at -100, x = 50 becomes 25 + 50 = 75.
    if (DragOverScrollingLayer &&
        DragOverScrollingLayer(x / z - mbounds->left() / z, y / z - mbounds->top() / z, obj, action)) {
        DragOverLayer = 2;
        return true;
    }
    DragOverLayer = 0;
    return false;
}

void QuollScrollingCanvas::dragEnterEvent(QDragEnterEvent* event)
{
    // True from DragEnter turns the drag away, the reverse of DragOverAt, where true accepts it.
    if (DragEnter && DragEnter(event->mimeData(), event->proposedAction())) {
        event->ignore();
        return;
    }
    const QPoint p = event->position().toPoint();
    if (DragOverAt(p.x(), p.y(), event->mimeData(), event->proposedAction()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void QuollScrollingCanvas::dragMoveEvent(QDragMoveEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (DragOverAt(p.x(), p.y(), event->mimeData(), event->proposedAction()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void QuollScrollingCanvas::dragLeaveEvent(QDragLeaveEvent* event)
{
    event->accept();
    if (DragExit)
        DragExit();
}

void QuollScrollingCanvas::dropEvent(QDropEvent* event)
{
    if (mClosed)
        return;
    event->acceptProposedAction();
    const QMimeData* obj = event->mimeData();
    const Qt::DropAction action = event->dropAction();
    // The drop follows the layer chosen by the last DragOverAt call and does not ask again. No
    // position is passed, so a layer that needs one must keep it from its drag-over handler.
    if (DragOverLayer == 1) {
        if (DropObjectOverlayLayer)
            DropObjectOverlayLayer(obj, action);
    } else if (DragOverLayer == 2) {
        if (DropObjectScrollingLayer)
            DropObjectScrollingLayer(obj, action);
    } else if (DropObject) {
        DropObject(obj, action);
    }
}

// ---- Contextual menus

void QuollScrollingCanvas::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu base(this);
    if (!ConstructContextualMenu(&base, event->pos().x(), event->pos().y()))
        return;
    event->accept();
    // PresentMenu, when set, replaces the blocking exec call. A null action means that the menu
    // was dismissed, and then no layer is told.
    QAction* chosen = PresentMenu ? PresentMenu(base, event->globalPos()) : base.exec(event->globalPos());
    if (chosen)
        ContextualMenuAction(chosen);
}

bool QuollScrollingCanvas::ConstructContextualMenu(QMenu* base, int x, int y)
{
    if (mClosed)
        return false;
    // The layer that fills the menu is recorded in the same flags a press uses, and
    // ContextualMenuAction reads them to send the chosen item back to that layer.
    if (ConstructContextualMenuOverlayLayer && ConstructContextualMenuOverlayLayer(base, x, y)) {
        MouseDownOverlay = true;
        MouseDownScrolling = false;
        OldCMBase = base;
        return true;
    }
    const double z = mZoom;
    if (ConstructContextualMenuScrollingLayer &&
        ConstructContextualMenuScrollingLayer(base, TruncateToInt32(x / z - mbounds->left() / z),
                                              TruncateToInt32(y / z - mbounds->top() / z))) {
        MouseDownOverlay = false;
        MouseDownScrolling = true;
        OldCMBase = base;
        return true;
    }
    if (OldCMBase)
        OldCMBase->clear();
    MouseDownOverlay = false;
    MouseDownScrolling = false;
    return false;
}

bool QuollScrollingCanvas::ContextualMenuAction(QAction* hitItem)
{
    // True needs both a handler for the owning layer and its acceptance of the item. Without an
    // owner the item is reported as not handled.
    if (MouseDownScrolling)
        return ContextualMenuActionScrollingLayer && ContextualMenuActionScrollingLayer(hitItem);
    if (MouseDownOverlay)
        return ContextualMenuActionOverlayLayer && ContextualMenuActionOverlayLayer(hitItem);
    return false;
}

// ---- Wheel

void QuollScrollingCanvas::wheelEvent(QWheelEvent* event)
{
    const QPointF position = event->position();
    bool used;
    if (!event->pixelDelta().isNull()) {
        // A trackpad swipe: the system's deltas, doubled at zoom 1 and above and shrunk below it.
        const double factor = std::min(1.0, mZoom) * 2;
        const int phase = event->phase() == Qt::ScrollMomentum ? 4 : 0;
        // Qt's deltas are positive towards the start of the document, while the offsets grow
        // towards its end, hence the minus signs. The factor is 2 at zoom 3 and 1 at zoom 0.5.
        // Phase 4 marks the system's own momentum.
        used = DoScrollWheel(position.x(), position.y(), -(event->pixelDelta().x() * factor),
                             -(event->pixelDelta().y() * factor), phase);
    } else {
        // Whole wheel notches, positive towards the document's end, doubled and zoomed.
        auto notches = [](int angle) {
            // An angle of -120 gives 1 and 240 gives -2. A fine wheel that reports 40 still counts
            // as one whole notch, because the division yields 0 and is raised to 1. At zoom 1.5
            // one notch down then sends dy = 3.
            return angle == 0 ? 0 : std::max(1, std::abs(angle) / 120) * (angle < 0 ? 1 : -1);
        };
        const int dx = notches(event->angleDelta().x());
        const int dy = notches(event->angleDelta().y());
        used = DoScrollWheel(position.x(), position.y(), (dx * 2) * mZoom, (dy * 2) * mZoom, 0);
    }
    // In native mode DoScrollWheel refuses at once, and the wheel moves the surrounding scroll
    // view instead. The angle is halved for this, so a notch of -120 scrolls by 60.
    if (!used && mUseNSScrollview && MyScrollView && !mClosed) {
        const QPoint delta = event->pixelDelta().isNull() ? -event->angleDelta() / 2 : -event->pixelDelta();
        MyScrollView->ScrollBy(delta);
        used = true;
    }
    if (used)
        event->accept();
    else
        event->ignore();
}

bool QuollScrollingCanvas::DoScrollWheel(double x, double y, double dx, double dy, int phase)
{
    if (mClosed || mUseNSScrollview)
        return false;
    if (phase == 1 || phase == 8)
        return false;
    // While a button is held the wheel is swallowed: true makes wheelEvent accept it, but nothing
    // moves under the running press or drag.
    if (CanvasInput::MouseButtonDown())
        return true;
    // A negative offset on an axis that is neither coasting, nor in a mover state, nor touched is
    // put back to 0 before the new push. An axis still on its way back keeps its offset.
    if (XOffset < 0 && XVelocity == 0 && MoverStateX == 0 && !mtouching)
        XOffset = 0;
    if (YOffset < 0 && YVelocity == 0 && MoverStateY == 0 && !mtouching)
        YOffset = 0;
    // Either layer can consume the wheel by returning true, which leaves offsets and velocities as
    // they are. The overlay is asked first and in view coordinates, the scrolling layer in
    // document units.
    if (MouseWheelOverlayLayer &&
        MouseWheelOverlayLayer(TruncateToInt32(x), TruncateToInt32(y), TruncateToInt32(dx), TruncateToInt32(dy)))
        return true;
    const double z = mZoom;
    const double left = mbounds->left();
    const double top = mbounds->top();
    if (MouseWheelScrollingLayer &&
        MouseWheelScrollingLayer(x / z - left / z, y / z - top / z, TruncateToInt32(dx), TruncateToInt32(dy)))
        return true;
    // With fingers down, half the delta goes straight into the offset, so dy = 10 moves YOffset by
    // 5. This has to come before the WheelAxis values below, which are built from the offsets.
    if (mtouching) {
        XOffset += dx / 2;
        YOffset += dy / 2;
    }
    auto startMomentum = [this] {
        // Forgetting the time of the last tick keeps the pause since the previous coast from being
        // measured as motion. A timer that is already running is left in its mode.
        LastMS = -1;
        if (MoverTimerX->Mode() == 0)
            MoverTimerX->SetMode(2);
    };
    // ApplyWheel works on this structure, and only the velocity and lastVelocity are copied back
    // to the canvas. The offset itself is moved later, by the ticks of DoMoveBounds.
    M::WheelAxis vertical{YOffset,
                          MaxYOffset,
                          YVelocity,
                          lastyvelocity,
                          NotifiedScrollPastY,
                          top,
                          mbounds->height(),
                          static_cast<double>(height())};
    if (M::ApplyWheel(vertical, dy, phase, CumulativeScrolling && phase != 4, mtouching))
        startMomentum();
    YVelocity = vertical.velocity;
    lastyvelocity = vertical.lastVelocity;
    M::WheelAxis horizontal{XOffset,
                            MaxXOffset,
                            XVelocity,
                            lastxvelocity,
                            NotifiedScrollPastX,
                            left,
                            mbounds->width(),
                            static_cast<double>(width())};
    // This test is worded differently from the vertical one, but they agree for the phases
    // wheelEvent sends: phase 0 follows CumulativeScrolling on both axes, and phase 4 is not
    // cumulative on either.
    if (M::ApplyWheel(horizontal, dx, phase, CumulativeScrolling && phase == 0, mtouching))
        startMomentum();
    XVelocity = horizontal.velocity;
    lastxvelocity = horizontal.lastVelocity;
    // If a gap shows at one end and the wheel pushes away from it, the offset jumps to that end so
    // the gap does not have to be scrolled through. For a document 1000 high in a view of 400, the
    // far end is YOffset = 600.
    if (!mtouching) {
        if (top > 0 && dy > 0)
            YOffset = 0;
        else if (top + mbounds->height() < height() && dy < 0)
            YOffset = mbounds->height() - height();
        if (left > 0 && dx > 0)
            XOffset = 0;
        else if (left + mbounds->width() < width() && dx < 0)
            XOffset = mbounds->width() - width();
    }
    return true;
}

// ---- Momentum

void QuollScrollingCanvas::DoMoveBounds()
{
    if (mClosed)
        return;
    if (mUseNSScrollview) {
        // The horizontal timer drives both axes, so stopping it ends all momentum. Native mode
        // leaves scrolling to the bars.
        MoverTimerX->SetMode(0);
        return;
    }
    const double now = CanvasInput::Microseconds();
    // The multiplier is worked out from the time since the last tick and the timer's interval, so
    // the steps can allow for late ticks. LastMS must be read here before it is overwritten.
    MotionMultiplier = M::MotionMultiplier(now, LastMS, MoverTimerX->interval());
    LastMS = now;
    const DoubleRect& b = *mbounds;
    // An axis is stepped not only while it has velocity but also when a gap shows at either end,
    // or when its mover state is 2. That is how a document left beyond its edge gets back without
    // a new push.
    const bool stepX = b.left() > 0 || b.right() < width() || XVelocity != 0 || MoverStateX == 2;
    const bool stepY = b.top() > 0 || b.bottom() < height() || YVelocity != 0 || MoverStateY == 2;
    bool moving = false;
    if (stepX)
        moving = timerrrun(true) || moving;
    // The call stands before the || on purpose. Written the other way round, a moving horizontal
    // axis would short-circuit it and the vertical axis would stand still.
    if (stepY)
        moving = timerrrun(false) || moving;
    // The knobs follow this step before they are told to show or fade: a fit after the fade-out
    // request would see the last step's move and show the knob again for good.
    ScrollersFit();
    if (!moving) {
        MoverTimerX->SetMode(0);
        if (YVelocity == 0)
            mScrollV->Hide(false);
        if (XVelocity == 0)
            mScrollH->Hide(false);
    } else {
        if (YVelocity != 0)
            mScrollV->Show(true);
        if (XVelocity != 0)
            mScrollH->Show(true);
    }
    // The document has moved, so the old zoom anchor no longer fits what is on screen. With none
    // set, zoomTimerRun picks a new one.
    SetZoomPoint(std::nullopt);
    update();
}

bool QuollScrollingCanvas::timerrrun(bool horizontal)
{
    // One axis is copied into a plain structure, stepped by StepMomentum and written back, so both
    // directions share the same rules.
    M::AxisMotion m = horizontal ? M::AxisMotion{XOffset, XVelocity, MaxXOffset, NotifiedScrollPastX, MoverStateX}
                                 : M::AxisMotion{YOffset, YVelocity, MaxYOffset, NotifiedScrollPastY, MoverStateY};
    const bool larger = horizontal ? width() < mbounds->width() : height() < mbounds->height();
    const M::PastEdge edge = M::StepMomentum(horizontal ? M::Axis::Horizontal : M::Axis::Vertical, m, larger,
                                             {Friction, MotionMultiplier, mtouching, ScrollPast});
    if (horizontal) {
        XOffset = m.offset;
        XVelocity = m.velocity;
        NotifiedScrollPastX = m.notified;
        MoverStateX = m.moverState;
        // The canvas fields are already updated when ScrollPastX is called, so a handler sees the
        // state after the step. True means the start edge was passed, false the end.
        if (edge != M::PastEdge::None && ScrollPastX)
            ScrollPastX(edge == M::PastEdge::Start);
    } else {
        YOffset = m.offset;
        YVelocity = m.velocity;
        NotifiedScrollPastY = m.notified;
        MoverStateY = m.moverState;
        if (edge != M::PastEdge::None && ScrollPastY)
            ScrollPastY(edge == M::PastEdge::Start);
    }
    // An offset is the negated origin of the document: YOffset = 120 puts the top at -120.
    // SetScrollBounds is skipped when the step changed nothing.
    DoubleRect copy = *mbounds;
    if (horizontal)
        copy.SetLeft(-XOffset);
    else
        copy.SetTop(-YOffset);
    if (!(copy == *mbounds))
        SetScrollBounds(copy);
    // A non-zero mover state keeps DoMoveBounds' timer going, and the timer stops once neither
    // stepped axis reports one.
    return m.moverState != 0;
}

// ---- Edge scrolling

QPoint QuollScrollingCanvas::PointerInView() const
{
    return mapFromGlobal(CanvasInput::PointerPosition());
}

bool QuollScrollingCanvas::CheckEdgeScroll()
{
    // The bars scroll the document in native mode; dragging past an edge does not.
    if (mClosed || mUseNSScrollview)
        return false;
    // The pointer is read afresh and not taken from an event, because DragScrollTimerRun also
    // calls this while the mouse is held still outside the view.
    const QPoint p = PointerInView();
    const DoubleRect& b = *mbounds;
    bool beyond = false;
    // Being outside is not enough: there must be document left to reveal on that side. The extra
    // pixel at the right and bottom absorbs fractions, so in a view 400 wide a right edge at 400.5
    // does not count.
    if (!MouseDownOverlay)
        beyond = (p.x() < 0 && b.left() < 0) || (p.y() < 0 && b.top() < 0) ||
                 (p.x() > width() && b.right() > width() + 1) || (p.y() > height() && b.bottom() > height() + 1);
    bool automatic = true;
    // True from EdgeScroll means that the handler does the scrolling, so the timer is not started
    // here. The result stays true all the same, and MouseDrag still holds back its own call.
    if (beyond && EdgeScroll)
        automatic = !EdgeScroll(p.x(), p.y());
    if (beyond && automatic && DragScrollTimer->Mode() == 0)
        DragScrollTimer->SetMode(2);
    return beyond;
}

void QuollScrollingCanvas::doEdgeScroll()
{
    const QPoint p = PointerInView();
    const double h = M::EdgePointer(p.x(), width());
    const double u = M::EdgePointer(p.y(), height());
    if (!ScrollOnEdgeDrag)
        return;
    DoubleRect b = *mbounds;
    b.SetLeft(M::EdgeScrollStart(b.left(), b.right(), h, width(), MaxXOffset));
    b.SetTop(M::EdgeScrollStart(b.top(), b.bottom(), u, height(), MaxYOffset));
    if (b == *mbounds)
        return;
    AdjustBounds();
    // The offsets are kept equal to the negated origin of the new bounds, otherwise the next
    // momentum step would put the document back where it was.
    XOffset = -b.left();
    YOffset = -b.top();
    ScrollersFit();
    // The new bounds are not applied until the next step, so the position is computed from b and
    // not from mbounds. At zoom 2 with h = 400 and the left edge at -100, the layer gets 200 + 50
    // = 250.
    if (MouseDragScrollingLayer)
        MouseDragScrollingLayer(h / mZoom - b.left() / mZoom, u / mZoom - b.top() / mZoom);
    SetScrollBounds(b);
    SetZoomPoint(std::nullopt);
    Invalidate();
}

void QuollScrollingCanvas::DragScrollTimerRun()
{
    if (mClosed)
        return;
    // The timer ends itself when the pointer is back inside or no more document lies beyond that
    // edge.
    if (!CheckEdgeScroll()) {
        DragScrollTimer->SetMode(0);
        return;
    }
    if (CanvasInput::MouseButtonDown()) {
        doEdgeScroll();
        return;
    }
    // Released outside the view: one mouse-up, then no layer owns the press any more.
    if (MouseDownScrolling && MouseUpScrollingLayer) {
        const QPoint p = PointerInView();
        MouseUpScrollingLayer(DocX(p.x()), DocY(p.y()));
    }
    // Clearing the owner keeps a further tick from sending a second mouse-up, as the timer may
    // still be running.
    MouseDownOverlay = false;
    MouseDownScrolling = false;
}

// ---- Zoom

void QuollScrollingCanvas::DoMagnify(double m, QPointF p)
{
    if (mClosed || M::ZoomLocked(MinZoom, MaxZoom))
        return;
    if (Magnify && Magnify(m, DocX(p.x()), DocY(p.y())))
        return;
    // The document point under the fingers and its place in the view are stored as a pair.
    // zoomTimerRun uses both to hold that point in place while the document grows or shrinks
    // around it.
    mZoomPoint = QPoint(TruncateToInt32(DocX(p.x())), TruncateToInt32(DocY(p.y())));
    mZoomMousePoint = QPoint(TruncateToInt32(p.x()), TruncateToInt32(p.y()));
    if (const std::optional<double> request = M::PinchRequest(m, NewZoom, mZoom, MinZoom, MaxZoom, mtouching))
        SetZoom(*request);
}

void QuollScrollingCanvas::TouchEnded()
{
    SetTouching(false);
    // Touching is switched off first, because SnapBackTick is given that state on each tick.
    if (!mClosed && M::SnapBackWanted(mZoom, MinZoom, MaxZoom))
        ZoomSnapBackTimer->SetMode(2);
}

void QuollScrollingCanvas::ZoomSnapBackTimerRun()
{
    if (mClosed)
        return;
    const M::SnapBackStep step = M::SnapBackTick(mZoom, MinZoom, MaxZoom, mtouching);
    // The step is handed over through NewZoom, and zoomTimerRun does the layout as for any other
    // zoom. A ZoomTimer already in mode 1 is left alone and will pick up the latest value.
    NewZoom = step.newZoom;
    SetZoomPoint(std::nullopt);
    if (ZoomTimer->Mode() != 1)
        ZoomTimer->SetMode(1);
    if (!step.keepRunning)
        ZoomSnapBackTimer->SetMode(0);
}

void QuollScrollingCanvas::zoomTimerRun()
{
    if (mClosed)
        return;
    // Has to be read before mZoom changes, since it is compared with the mode at the new zoom to
    // decide on a full Refresh.
    const bool wasVector = isVectorMode();
    ZoomTimer->SetMode(0);
    // -1 stands for no pending request. A request that rounds to the current zoom also ends here,
    // without layout or callback.
    if (NewZoom == -1)
        return;
    const double z = M::RoundedZoom(NewZoom);
    if (z == mZoom)
        return;
    mZoom = z;
    if (ZoomChanged)
        ZoomChanged();
    NewZoom = -1;
    // mClosed is tested again because the ZoomChanged handler may have closed the canvas. The size
    // comes from the unzoomed layer and not from the old bounds, so rounding does not build up:
    // 500 at zoom 1.5 is 750.
    if (mbounds && !mClosed) {
        DoubleRect r = *mbounds;
        r.SetWidth(mScrollingLayerSize.width() * z);
        r.SetHeight(mScrollingLayerSize.height() * z);
        const double w = width();
        const double h = height();
        if (!mZoomPoint)
            SetZoomPoint(QPoint(TruncateToInt32((w / 2 - r.left()) / z), TruncateToInt32((h / 2 - r.top()) / z)));
        if (mZoomPoint && mZoomMousePoint) {
            r.SetLeft(M::AnchorAxis(mZoomMousePoint->x(), mZoomPoint->x(), z, r.width(), w));
            r.SetTop(M::AnchorAxis(mZoomMousePoint->y(), mZoomPoint->y(), z, r.height(), h));
        }
        // The rectangle that SetScrollBounds returns replaces r, so the bars below are set from
        // the bounds it reports.
        r = SetScrollBounds(r);
        AdjustBounds();
        mzooming = true;
        if (isVectorMode() != wasVector)
            Refresh();
        if (mUseNSScrollview) {
            if (!MyScrollView)
                return;
            // The bars follow the new size; a zoom may make one appear or go.
            const M::NativeAxis nx = M::NativeExtent(r.width());
            const M::NativeAxis ny = M::NativeExtent(r.height());
            NSScrollingRatioX = nx.ratio;
            NSScrollingRatioY = ny.ratio;
            SyncBars(nx.extent, ny.extent, -r.left() * nx.ratio,
                     [&](int) { return M::ZoomBarValueY(r.top(), r.height(), ny.extent, h, ny.ratio); });
            doNotification();
        }
    }
    Invalidate();
    // Going through 0 restarts the timer, so a run of zoom steps keeps putting off the re-render
    // until it pauses.
    ReRenderZoomTimer->SetMode(0);
    ReRenderZoomTimer->SetMode(1);
}

// ---- Rotate

void QuollScrollingCanvas::DoRotate(double rotation, QPointF point)
{
    // The canvas does not turn anything itself; it passes the angle on with the document position
    // under the gesture.
    if (mClosed || !Rotate)
        return;
    Rotate(rotation, DocX(point.x()), DocY(point.y()));
}

// ---- Animated scroll to a rectangle

double QuollScrollingCanvas::CalcEaseInOut(double t, double duration)
{
    return M::CalcEaseInOut(t, duration);
}

void QuollScrollingCanvas::ScrollToRect(int x, int y, int w, int h)
{
    if (mClosed)
        return;
    const double now = CanvasInput::Microseconds();
    // If a scroll is already under way, the new one starts as though 200 of its 500 milliseconds
    // had passed. It thus skips the slow ease-in and does not seem to brake at each new target.
    ScrollToStartTime = mScrollToRect ? now - 200000 : now;
    const QRect area = ScrollerBounds();
    const double z = mZoom;
    DoubleRect shown(DocX(area.left()), DocY(area.top()), area.width() / z, area.height() / z);
    ScrollToStartRect = shown;
    // The left and top edges are drawn in by one unit while the right and bottom stay at x + w and
    // y + h. A rectangle that is already visible, or that reaches outside the document, starts no
    // scroll.
    const DoubleRect inner(x + 1, y + 1, w - 1, h - 1);
    const DoubleRect document(0, 0, ScrollingLayerWidth(), ScrollingLayerHeight());
    if (shown.Contains(inner) || !document.Contains(inner))
        return;
    // The view moves only as far as needed to show the rectangle. If 0 to 400 is visible and the
    // rectangle spans 450 to 550, the left edge becomes 550 - 400 = 150.
    DoubleRect target = shown;
    if (x < target.left())
        target.SetLeft(x);
    else if (x + w > target.right())
        target.SetLeft(x + w - target.width());
    if (y < target.top())
        target.SetTop(y);
    else if (y + h > target.bottom())
        target.SetTop(y + h - target.height());
    target.SetLeft(std::max(0.0, target.left()));
    target.SetTop(std::max(0.0, target.top()));
    SetScrollTargetRect(target);
}

void QuollScrollingCanvas::SetScrollTargetRect(std::optional<DoubleRect> value)
{
    mScrollToRect = value;
    // A timer that is already running is left alone and heads for the new target on its next tick.
    // An empty value clears the target without starting anything.
    if (value && ScrollToTimer->Mode() == 0 && !mClosed)
        ScrollToTimer->SetMode(2);
}

void QuollScrollingCanvas::ScrollToTimerRun()
{
    if (mClosed || !mScrollToRect || !ScrollToStartRect) {
        ScrollToTimer->SetMode(0);
        return;
    }
    const double elapsed = CanvasInput::Microseconds() - ScrollToStartTime;
    const QRect area = ScrollerBounds();
    const DoubleRect& start = *ScrollToStartRect;
    const DoubleRect target = *mScrollToRect;
    const double z = mZoom;
    if (elapsed >= 0 && elapsed < 500000) {
        const double f = CalcEaseInOut(elapsed, 500000);
        // The path is interpolated in document units and scaled by the current zoom, so a zoom on
        // the way does not spoil it. Half way from 100 to 300 at zoom 2 gives 400. The area's left
        // edge is taken off because the start was measured from there and not from the view's
        // edge.
        const double x = (start.left() + (target.left() - start.left()) * f) * z - area.left();
        const double y = (start.top() + (target.top() - start.top()) * f) * z - area.top();
        if (x != ScrollPositionX())
            SetScrollPositionX(x);
        if (y != ScrollPositionY())
            SetScrollPositionY(y);
        return;
    }
    // The last tick sets the exact target, however late it comes. A clock that has gone backwards
    // also ends up here, as a negative elapsed time fails the test above.
    SetScrollPositionX(target.left() * z - area.left());
    SetScrollPositionY(target.top() * z - area.top());
    ScrollToTimer->SetMode(0);
    // Clearing the target also tells the next ScrollToRect that no scroll is under way, so it
    // begins with its full ease-in.
    SetScrollTargetRect(std::nullopt);
}
