/*
 * Plain rectangle arithmetic: a size is first cut down to the area and only then positioned in it.
 */
#include "document/WindowPlacement.h"

#include <algorithm>

namespace WindowPlacement {

namespace {

QSize boundedBy(QSize size, const QRect& area)
{
    return QSize(std::min(size.width(), area.width()), std::min(size.height(), area.height()));
}

} // namespace

QRect Centred(QSize size, const QRect& area)
{
    QRect frame(QPoint(), boundedBy(size, area));
    frame.moveCenter(area.center());
    return frame;
}

QRect Fitted(const QRect& frame, const QRect& area)
{
    if (area.isEmpty())
        return frame;
    QRect fitted(frame.topLeft(), boundedBy(frame.size(), area));
    // QRect::right() is left + width - 1, hence the + 1: in an area from 0 to 999, a frame 300
    // wide may start at 700 at most. The size is already bounded, so clamp's upper limit is not
    // below its lower one.
    fitted.moveLeft(std::clamp(fitted.left(), area.left(), area.right() - fitted.width() + 1));
    fitted.moveTop(std::clamp(fitted.top(), area.top(), area.bottom() - fitted.height() + 1));
    return fitted;
}

QRect FramedIn(const QRect& client, const QMargins& frame, const QRect& area)
{
    if (area.isEmpty())
        return client;
    // With a title bar of 30, a client at the area's top has its frame at -30; the frame moves to
    // 0 and the client ends at 30.
    return Fitted(client.marginsAdded(frame), area).marginsRemoved(frame);
}

} // namespace WindowPlacement
