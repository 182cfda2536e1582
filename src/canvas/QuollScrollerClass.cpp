/*
 * Runs one scroll bar over a canvas, vertical or horizontal. AdjustBounds reads the document and
 * the visible area from Parent and lets SetMaximum derive the knob's length and Scale. SetValue
 * then moves knob and document together: mValue is the knob's offset along the track, and mValue
 * times Scale is the document's offset. Mouse presses and drags become new values, so they go
 * through SetValue too.
 */
#include "canvas/QuollScrollerClass.h"

#include "canvas/Int32Conversion.h"
#include "canvas/ScrollerCanvas.h"

#include <algorithm>

using QuollGeometry::DoubleRect;
using QuollGeometry::TruncateToInt32;

namespace {

// The knob is never shorter than this while the track has room for it.
constexpr int MinimumKnobLength = 30;

} // namespace

QuollScrollerClass::QuollScrollerClass(ScrollerCanvas& canvas, bool vertical, int size)
    : Parent(canvas), vertical(vertical)
{
    const QSize control = canvas.ControlSize();
    if (vertical) {
        SetTop(0);
        SetLeft(control.width() - 1.5 * size);
    } else {
        SetLeft(0);
        SetTop(control.height() - 1.5 * size);
    }
    // When the size changes, SetSize also runs AdjustBounds, which replaces the position set above
    // if the canvas already has a document rectangle.
    SetSize(size);
    mVisibleTimer.setInterval(50);
    QObject::connect(&mVisibleTimer, &QTimer::timeout, [this] { AnimateVisible(); });
}

int QuollScrollerClass::AvailableRange()
{
    const QRect area = Parent.ScrollerArea();
    const int extent = vertical ? area.height() : area.width();
    // With a counterpart, half the bar's size stays free at the end of the track: 400 with a size
    // of 15 gives 392.
    if (HasCounterpart)
        return TruncateToInt32(extent - mSize / 2.0);
    return extent;
}

void QuollScrollerClass::AdjustBounds()
{
    const DoubleRect* d = Parent.DocumentRect();
    if (!d)
        return;
    const QRect area = Parent.ScrollerArea();
    // Taken before the setters below change mBounds, so the end of the method can tell whether the
    // knob moved.
    const DoubleRect before = mBounds.Clone();
    const double maximumBefore = mMaximum;
    if (vertical) {
        SetLeft(area.x() + area.width() - (mSize + 2));
        // The part of the document that does not fit, less half the bar's size: a height of 1000
        // with a range of 400 and a size of 16 gives 592.
        SetMaximum(std::max(0.0, (d->height() - AvailableRange()) - mSize / 2.0));
        // Must follow SetMaximum, which sets the Scale used here. With Scale 1.6, a document top
        // of -320 puts the knob 200 below the area's top.
        SetTop(area.y() - d->top() / Scale);
    } else {
        SetTop(area.y() + area.height() - (mSize + 2));
        SetMaximum(std::max(0.0, (d->width() - AvailableRange()) - mSize / 2.0));
        SetLeft(area.x() - d->left() / Scale);
    }
    if (mMaximum < mValue)
        SetValue(mMaximum);
    if (mMaximum == 0)
        Hide(true);
    else if (!(mBounds == before) || mMaximum != maximumBefore)
        Show(false); // only a knob that moved or changed asks to be seen: an idle one may fade out
}

void QuollScrollerClass::SetMaximum(double x)
{
    const int half = HasCounterpart ? mSize / 2 : 0;
    const int range = AvailableRange();
    const int travel = (range - MinimumKnobLength) - half;
    // A small maximum shortens the knob one pixel per unit and keeps Scale at 1. Without a
    // counterpart, a range of 400 leaves a travel of 370: a maximum of 100 gives a knob of 300,
    // while 592 gives the shortest knob, 30, and Scale 592 / 370 = 1.6.
    if (x < travel + 2 * half) {
        SetScrollength(TruncateToInt32((range - x) - half));
        Scale = 1;
    } else if (travel >= 1) {
        SetScrollength(MinimumKnobLength);
        Scale = x / travel;
    } else {
        // A track too short for the shortest knob: the knob fills it less one pixel and travels
        // that pixel, so Scale stays finite and positive.
        SetScrollength(std::max(0, (range - half) - 1));
        Scale = x > 0 ? x : 1;
    }
    if (x != mMaximum && x > 0)
        SetVisible(true);
    // Less than one unit is not worth scrolling. This comes after the test above, so it has the
    // last word for a maximum between 0 and 1.
    if (x < 1) {
        SetOpacity(0);
        SetVisible(false);
    }
    // Stored last, because the test for a changed maximum above needs the old one.
    mMaximum = x;
}

void QuollScrollerClass::SetValue(double x)
{
    mValue = std::max(0.0, std::min(mMaximum, x));
    const DoubleRect* bounds = Parent.DocumentRect();
    if (bounds) {
        DoubleRect r = bounds->Clone();
        const QRect area = Parent.ScrollerArea();
        if (vertical) {
            // The document moves against the knob: a value of 200 at Scale 1.6 puts its top at
            // -320.
            r.SetTop(-mValue * Scale);
            SetTop(mValue + area.y());
        } else {
            r.SetLeft(-mValue * Scale);
            SetLeft(mValue + area.x());
        }
        // Only a real move is written back, so a call that changes nothing leaves the zoom point
        // alone.
        if (!(r == *bounds)) {
            Parent.SetDocumentRect(r);
            Parent.ResetZoomPoint();
        }
    }
    SetVisible(true);
}

bool QuollScrollerClass::MouseMove(int x, int y)
{
    if (mMaximum < 1)
        return false;
    Dragging = false;
    const bool was = mVisible;
    // Only the near edge is tested, so the band reaches from the knob's left or top edge outward
    // along its whole length.
    const bool over = vertical ? mLeft < x : mTop < y;
    // The canvas's cursor goes back whenever the pointer is out of the band, also where the knob
    // stays shown and the hover state does not change.
    if (!over)
        GiveBackCursor();
    // Whether the bar is shown stands for the last hover state; the code below runs only when the
    // two differ.
    if (over == was)
        return over;
    if (!over) {
        SetVisible(false);
        if (mVisible && mOpacity == 80) {
            mVisibleTimer.stop();
            return true;
        }
        return false;
    }
    RaiseRefresh(DoubleRect(mLeft - 1, mTop - 1, mWidth + 2, mHeight + 2));
    TakeCursor();
    return true;
}

bool QuollScrollerClass::MouseDown(int x, int y)
{
    if (mMaximum < 1)
        return false;
    bool taken = false;
    const QRect area = Parent.ScrollerArea();
    if (vertical) {
        if (mLeft < x && x < mLeft + mWidth) {
            // A press on the track beside the knob centres the knob on the pointer: with a knob of
            // 30 and the area at 0, a press at 215 gives 200. Dividing the maximum by Scale gives
            // the limit in knob pixels.
            if (y < mTop || y > mTop + mHeight) {
                MouseDownY = mHeight / 2;
                SetValue(std::max(0.0, std::min(mMaximum / Scale, double(y - MouseDownY - area.y()))));
            }
            Parent.InvalidateCanvas();
            taken = true;
        }
    } else if (mTop < y && y < mTop + mHeight) {
        if (x < mLeft || x > mLeft + mWidth) {
            MouseDownx = mWidth / 2;
            SetValue(std::max(0.0, std::min(mMaximum / Scale, double(x - MouseDownx - area.x()))));
        }
        Parent.InvalidateCanvas();
        taken = true;
    }
    // Measured after a possible jump, since SetValue has moved the knob. MouseDrag subtracts this
    // grip offset, so the knob does not leap when a drag begins.
    MouseDownY = TruncateToInt32(y - mTop);
    MouseDownx = TruncateToInt32(x - mLeft);
    Dragging = taken;
    return taken;
}

void QuollScrollerClass::MouseDrag(int x, int y)
{
    const QRect area = Parent.ScrollerArea();
    const double lead = vertical ? area.y() : area.x();
    const double limit = mMaximum / Scale - lead / Scale;
    // The pointer less the grip offset is the knob's leading edge: 250 gripped at 15 gives 235.
    const double along = vertical ? double(y) - MouseDownY : double(x) - MouseDownx;
    const double target = std::min(limit, std::max(0.0, along - lead));
    if (target != mValue) {
        SetValue(target);
        Parent.InvalidateCanvas();
    }
}

void QuollScrollerClass::close()
{
    mVisibleTimer.stop();
    mClosed = true;
}

void QuollScrollerClass::TakeCursor()
{
    // Only the first call saves the canvas's cursor; saving again would overwrite it with the one
    // set here, and GiveBackCursor could not restore it.
    if (!mCursorTaken) {
        TempCursor = Parent.CanvasCursor();
        mCursorTaken = true;
    }
    Parent.SetCanvasCursor(std::nullopt);
}

void QuollScrollerClass::GiveBackCursor()
{
    if (!mCursorTaken)
        return;
    Parent.SetCanvasCursor(TempCursor);
    TempCursor.reset();
    mCursorTaken = false;
}

void QuollScrollerClass::RaiseRefresh(const DoubleRect& area)
{
    if (Refresh)
        Refresh(*this, area);
}

// The position is held both in mBounds and in a field of its own, so it must change through these
// setters to stay equal. Moving keeps mRendering; a new thickness or length empties it.
void QuollScrollerClass::SetLeft(double v)
{
    mBounds.SetLeft(v);
    mLeft = v;
}

void QuollScrollerClass::SetTop(double v)
{
    mBounds.SetTop(v);
    mTop = v;
}

void QuollScrollerClass::SetWidth(int v)
{
    mBounds.SetWidth(v);
    mWidth = v;
}

void QuollScrollerClass::SetHeight(int v)
{
    mBounds.SetHeight(v);
    mHeight = v;
}

void QuollScrollerClass::SetSize(int v)
{
    if (v == mSize)
        return;
    mSize = v;
    if (vertical)
        SetWidth(v);
    else
        SetHeight(v);
    // AdjustBounds reads mSize for position and maximum, so it has to run after the new size is
    // stored.
    AdjustBounds();
    mRendering = QImage();
}

void QuollScrollerClass::SetScrollength(int v)
{
    if (v == Scrollength())
        return;
    // The length runs along the track, so it is the height of a vertical bar and the width of a
    // horizontal one.
    if (vertical)
        SetHeight(v);
    else
        SetWidth(v);
    mRendering = QImage();
}

void QuollScrollerClass::SetOpacity(int v)
{
    ChangeLook(mOpacity, v);
}

void QuollScrollerClass::SetHasBorder(bool v)
{
    ChangeLook(mHasBorder, v);
}

void QuollScrollerClass::SetFillColor(const QColor& v)
{
    ChangeLook(mFillColor, v);
}

void QuollScrollerClass::SetBorderColor(const QColor& v)
{
    ChangeLook(mBorderColor, v);
}

void QuollScrollerClass::SetBorderWidth(int v)
{
    // Set without ChangeLook, so the rendering is emptied even when the width stays the same.
    mBorderWidth = v;
    mRendering = QImage();
}
