#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

// Where a project window goes on a screen (frames include the window's own bars; the area is the
// screen's available part).
namespace WindowPlacement {

// A window of this size centred in the area, made smaller where it is larger than the area.
QRect Centred(QSize size, const QRect& area);

// A stored frame as it may be shown: no larger than the area, and moved into it where part of it
// (its title bar above all) would lie outside. A frame that fits is kept as it is.
QRect Fitted(const QRect& frame, const QRect& area);

// A window (its client area) placed so that its frame, the window manager's title bar and borders
// around it, lies in the area: made smaller where it must be, moved as little as it can.
QRect FramedIn(const QRect& client, const QMargins& frame, const QRect& area);

} // namespace WindowPlacement
