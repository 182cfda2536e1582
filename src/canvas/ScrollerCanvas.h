#pragma once

#include "canvas/DoubleRect.h"

#include <QCursor>
#include <QRect>
#include <QSize>

#include <optional>

// What an overlay scroller needs of the canvas it belongs to. The scrolling canvas implements it;
// tests give a scroller a small stand-in with a manual clock.
class ScrollerCanvas
{
public:
    virtual ~ScrollerCanvas() = default;

    // The document rectangle in view pixels (the canvas's scrollBounds); null before it has one.
    virtual const QuollGeometry::DoubleRect* DocumentRect() const = 0;
    // Stores a moved document rectangle through the canvas's scrollBounds setter.
    virtual void SetDocumentRect(const QuollGeometry::DoubleRect& rect) = 0;
    // Re-anchors the zoom point at the document point under the view's centre.
    virtual void ResetZoomPoint() = 0;
    // The area the scrollers lie in (the canvas's ScrollerBounds), view pixels.
    virtual QRect ScrollerArea() = 0;
    // The control's own size.
    virtual QSize ControlSize() const = 0;
    // Queues the whole canvas for redrawing.
    virtual void InvalidateCanvas() = 0;
    // The canvas's clock, in microseconds.
    virtual double Microseconds() const = 0;
    // The canvas's own cursor; nothing means the standard one.
    virtual std::optional<QCursor> CanvasCursor() const = 0;
    virtual void SetCanvasCursor(const std::optional<QCursor>& cursor) = 0;
};
