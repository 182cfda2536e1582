/*
 * Keeps controls in step with their container by adding its change in size to their current
 * geometry. Each Apply measures from the size the previous one stored, so repeated calls add up.
 */
#include "support/widgets/EdgeLocks.h"

#include <QWidget>

void EdgeLocks::Lock(QWidget* control, Qt::Edges edges)
{
    mEntries.append({control, edges});
}

void EdgeLocks::Apply(QSize size)
{
    const QSize change = size - mLaidOutSize;
    mLaidOutSize = size;
    if (change.isNull())
        return;
    for (const Entry& entry : std::as_const(mEntries)) {
        QRect frame = entry.Control->geometry();
        // With the container going from 200 to 250 wide, a control 100 wide at x 10 becomes 150
        // wide when locked left and right, or moves to x 60 when locked right only.
        if (entry.Edges.testFlag(Qt::RightEdge)) {
            if (entry.Edges.testFlag(Qt::LeftEdge))
                frame.setWidth(frame.width() + change.width());
            else
                frame.moveLeft(frame.left() + change.width());
        }
        if (entry.Edges.testFlag(Qt::BottomEdge)) {
            if (entry.Edges.testFlag(Qt::TopEdge))
                frame.setHeight(frame.height() + change.height());
            else
                frame.moveTop(frame.top() + change.height());
        }
        entry.Control->setGeometry(frame);
    }
}
