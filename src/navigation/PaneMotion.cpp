/*
 * Computes where panes rest and how they move, as plain values that the caller applies to its
 * widgets. Tick advances the exact position kept in the Transition it is given, so the same object
 * must be passed until Stop is set. The other functions depend on their arguments alone.
 */
#include "navigation/PaneMotion.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace PaneMotion {

int delta(int from, int to)
{
    return from < to ? std::abs(to - from) : -std::abs(to - from);
}

int WholePart(double value)
{
    return static_cast<int>(std::trunc(value));
}

namespace {

bool WithinOnePixel(double current, int destination)
{
    return destination - 1 < current && current < destination + 1;
}

} // namespace

TickOutcome Tick(Transition& t, QPoint position, bool paneVisible)
{
    TickOutcome out;
    out.Position = position;
    if (!paneVisible)
        out.Position = QPoint(t.DestX, t.DestY);
    // The snap leaves CurrX/CurrY alone, so a pane that is close in one direction keeps easing in
    // the other.
    if (WithinOnePixel(t.CurrX, t.DestX))
        out.Position.setX(t.DestX);
    if (WithinOnePixel(t.CurrY, t.DestY))
        out.Position.setY(t.DestY);
    // Both axes must have arrived; one snapped axis is not enough to stop.
    if (out.Position == QPoint(t.DestX, t.DestY)) {
        out.Hide = !t.Visible;
        out.Stop = true;
        return out;
    }
    // Only the distance uses the whole part, so the fraction is kept: from 0 to 5, CurrX becomes
    // 2.5, 4.0, then 4.5, which the next tick snaps to 5.
    t.CurrX += delta(WholePart(t.CurrX), t.DestX) / 2.0;
    t.CurrY += delta(WholePart(t.CurrY), t.DestY) / 2.0;
    out.Position = QPoint(WholePart(t.CurrX), WholePart(t.CurrY));
    return out;
}

Placement Place(int index, int selected, QSize area, int hostHeight, const PaneSlot& pane)
{
    Placement p;
    p.Size = pane.Size;
    if (index < selected) {
        p.Position = QPoint(0, -pane.Size.height());
        return p;
    }
    if (index > selected) {
        p.Position = QPoint(0, hostHeight + 1);
        return p;
    }
    p.Shown = true;
    if (pane.LockedRight)
        p.Size.setWidth(std::max(area.width(), pane.Registered.width()));
    if (pane.LockedBottom)
        p.Size.setHeight(std::max(area.height(), pane.Registered.height()));
    // A pane 300 high in an area of 400 starts at 50; a taller one starts at 0.
    const int top = pane.LockedBottom ? 0 : std::max(0, (area.height() - p.Size.height()) / 2);
    p.Position = QPoint(0, top);
    return p;
}

int SplitterListWidth(int pointerX, int downX, int splitterWidth)
{
    // With the pointer at 500, downX 2 and a splitter of 6, 498 is held to 350 and the result is
    // 356.
    return std::clamp(pointerX - downX, MinimumListWidth, MaximumListWidth) + splitterWidth;
}

int RevealOffset(int offset, int view, int start, int extent)
{
    // Comes before the test of the far end, so that a span longer than the view shows its start.
    if (start < offset || extent > view)
        return start;
    // Offset 0, view 100, start 90 and extent 30 give 20.
    if (start + extent > offset + view)
        return start + extent - view;
    return offset;
}

} // namespace PaneMotion
