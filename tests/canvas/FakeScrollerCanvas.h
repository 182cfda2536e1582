#pragma once

#include "canvas/ScrollerCanvas.h"

#include <functional>

// A canvas for scrollers under test: a document rectangle stored as handed in, a scroller area,
// a manual clock and counters of what the scroller asked for.
class FakeScrollerCanvas final : public ScrollerCanvas
{
public:
    std::optional<QuollGeometry::DoubleRect> document;
    QRect area{0, 0, 400, 300};
    double now = 1000000;
    // When set, read instead of now.
    std::function<double()> clock;
    std::optional<QCursor> cursor;
    int documentSets = 0;
    int zoomPointResets = 0;
    int invalidations = 0;

    const QuollGeometry::DoubleRect* DocumentRect() const override { return document ? &*document : nullptr; }
    void SetDocumentRect(const QuollGeometry::DoubleRect& rect) override
    {
        document = rect;
        ++documentSets;
    }
    void ResetZoomPoint() override { ++zoomPointResets; }
    QRect ScrollerArea() override { return area; }
    QSize ControlSize() const override { return area.size(); }
    void InvalidateCanvas() override { ++invalidations; }
    double Microseconds() const override { return clock ? clock() : now; }
    std::optional<QCursor> CanvasCursor() const override { return cursor; }
    void SetCanvasCursor(const std::optional<QCursor>& value) override { cursor = value; }
};
