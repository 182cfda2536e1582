#pragma once

#include "canvas/DoubleRect.h"

#include <QColor>
#include <QCursor>
#include <QImage>
#include <QTimer>

#include <functional>
#include <optional>

class QPainter;
class ScrollerCanvas;

// An overlay scroller: a rounded knob along the right (vertical) or bottom (horizontal) edge of
// the canvas's scroller area, with no track. Its position shows which part of the document is in
// view and its length how much; dragging it or clicking beside it scrolls. It fades in when the
// user scrolls or points at it and, where hiding is allowed, fades out after a pause.
//
// Positions are view pixels. Value is the knob's offset along the track; Scale is the document
// pixels scrolled per pixel of knob movement.
class QuollScrollerClass final
{
public:
    QuollScrollerClass(ScrollerCanvas& canvas, bool vertical, int size);
    QuollScrollerClass(const QuollScrollerClass&) = delete;
    QuollScrollerClass& operator=(const QuollScrollerClass&) = delete;

    // Raised with an area of the canvas (view pixels) to redraw; only when set.
    std::function<void(QuollScrollerClass& sender, const QuollGeometry::DoubleRect& area)> Refresh;

    // Re-fits the knob to the canvas's document rectangle and scroller area, then shows the
    // scroller or, with nothing to scroll, hides it at once.
    void AdjustBounds();
    // Pointer hover: true when the scroller claims the move (pointer in its band, or the knob
    // stays shown). Also ends a knob drag.
    bool MouseMove(int x, int y);
    // True when the click was on or beside the knob: a drag has begun.
    bool MouseDown(int x, int y);
    void MouseDrag(int x, int y);
    // Stops the fade timer for good; later fade requests change nothing.
    void close();

    // Fading (the knob's opacity runs from 0 to 80 per cent).
    void Show(bool immediately);
    void Hide(bool immediately);
    // One fade step; the fade timer runs it (tests call it on a manual clock).
    void AnimateVisible();

    // Draws the knob with the painter, (x, y) being the painter's position of the view's top left.
    void DrawInto(QPainter& g, int x, int y);
    // Where DrawInto puts the knob.
    QRectF DrawRect(int x, int y) const;
    // The knob's alpha (0..255) at an opacity in per cent.
    static int KnobAlpha(int opacity);

    double Value() const { return mValue; }
    void SetValue(double x);
    double Maximum() const { return mMaximum; }
    void SetMaximum(double x);

    double Left() const { return mLeft; }
    void SetLeft(double v);
    double Top() const { return mTop; }
    void SetTop(double v);
    int Width() const { return mWidth; }
    void SetWidth(int v);
    int Height() const { return mHeight; }
    void SetHeight(int v);
    // The knob rectangle, kept equal to Left, Top, Width and Height.
    const QuollGeometry::DoubleRect& Bounds() const { return mBounds; }

    int Size() const { return mSize; }
    void SetSize(int v);
    int Opacity() const { return mOpacity; }
    void SetOpacity(int v);
    bool HasBorder() const { return mHasBorder; }
    void SetHasBorder(bool v);
    QColor FillColor() const { return mFillColor; }
    void SetFillColor(const QColor& v);
    QColor BorderColor() const { return mBorderColor; }
    void SetBorderColor(const QColor& v);
    int BorderWidth() const { return mBorderWidth; }
    void SetBorderWidth(int v);

    bool IsVertical() const { return vertical; }
    // The fade target: true fades toward 80, false toward 0.
    bool Visible() const { return mVisible; }
    // The cached knob picture; null when the next drawing rebuilds it.
    const QImage& Rendering() const { return mRendering; }
    const QTimer& VisibleTimer() const { return mVisibleTimer; }
    int MouseDownX() const { return MouseDownx; }
    int MouseDownYOffset() const { return MouseDownY; }

    double Scale = 0;
    // Time of the last fade step in microseconds, −1 when the next step starts a fade.
    double LastMS = 0;
    // Kept for the canvas, which sets it on both scrollers; the knob is drawn with an alpha
    // channel either way.
    bool UseAlpha = true;
    bool Dragging = false;
    // The other scroller has something to scroll: the track leaves room for it at its far end.
    bool HasCounterpart = true;
    // Whether the scroller may fade out while there is something to scroll.
    bool AutoHide = false;

private:
    void SetVisible(bool v);
    int AvailableRange();
    int Scrollength() const { return vertical ? mHeight : mWidth; }
    void SetScrollength(int v);
    void RaiseRefresh(const QuollGeometry::DoubleRect& area);
    void TakeCursor();
    void GiveBackCursor();
    void RebuildRendering();
    // Stores a changed look and drops the cached picture; an equal value changes nothing.
    template <typename T> void ChangeLook(T& field, const T& v)
    {
        if (field == v)
            return;
        field = v;
        mRendering = QImage();
    }

    ScrollerCanvas& Parent;
    const bool vertical;
    double mValue = 0;
    double mMaximum = 0;
    bool mVisible = false;
    int MouseDownx = 0;
    int MouseDownY = 0;
    std::optional<QCursor> TempCursor;
    // Whether TempCursor holds the canvas's cursor, taken when the pointer entered the band.
    bool mCursorTaken = false;
    QTimer mVisibleTimer;
    bool mClosed = false;
    int mSize = 0;
    int mWidth = 0;
    int mHeight = 0;
    double mLeft = 0;
    double mTop = 0;
    QImage mRendering;
    bool mHasBorder = false;
    QuollGeometry::DoubleRect mBounds;
    int mOpacity = 0;
    QColor mFillColor{0, 0, 0};
    QColor mBorderColor{0, 0, 0};
    int mBorderWidth = 1;
};
