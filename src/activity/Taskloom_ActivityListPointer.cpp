// Taskloom_ActivityList: painting the rows and handling the pointer.
#include "activity/ActivityListLayout.h"
#include "activity/Taskloom_ActivityList.h"
#include "activity/Taskloom_ActivityListItem.h"

#include <QDesktopServices>
#include <QPainter>
#include <QUrl>

namespace {
// A function-local static, so it is built on first use and one opener serves all lists. It stays
// empty until SetFileOpener fills it, and an empty opener selects the desktop route in
// ViewContainer_DoubleClick.
Taskloom_ActivityList::FileOpener& OpenerSlot()
{
    static Taskloom_ActivityList::FileOpener opener;
    return opener;
}
} // namespace

void Taskloom_ActivityList::SetFileOpener(FileOpener opener)
{
    OpenerSlot() = std::move(opener);
}

void Taskloom_ActivityList::ViewContainer_Paint(QPainter& painter, int paintHeight)
{
    mBGShape.Draw(painter, QPointF(0, 0));
    const int surfaceWidth = mControls.ViewContainer.width();
    for (const RowPointer& row : std::as_const(mProcessItems)) {
        // Skips rows wholly outside the painted area. A row 38 high at Top -40 ends at -2 and is
        // skipped; at Top -38 it ends at 0 and is still drawn.
        if (row->Top() + row->Height() < 0 || row->Top() > paintHeight)
            continue;
        // The row re-places its right-hand shapes and asks for one more repaint.
        if (row->Width() != surfaceWidth)
            row->SetWidth(surfaceWidth);
        const QPointF offset(row->Left(), row->Top());
        row->mBackground.Draw(painter, offset);
        if (!row->Icon().IsNull())
            row->Icon().Draw(painter, offset);
        row->mcProcessLabelText.Draw(painter, offset);
        row->mcProcessProgressLabelText.Draw(painter, offset);
        if (row->Running || row->Paused()) {
            if (row->Cancelable())
                row->cancelButton.Draw(painter, offset);
            if (row->Pauseable())
                row->pauseButton.Draw(painter, offset);
        }
        if (!row->TheFile().isEmpty())
            row->revealButton.Draw(painter, offset);
    }
}

// Hit test in the same coordinates the rows are painted in. QRect counts whole pixels, so a row at
// Top 38 with height 38 takes y 38 to 75, and a row starting at 76 does not overlap it. The result
// is a bare pointer that the list still owns, or null between and below rows.
Taskloom_ActivityList::Row* Taskloom_ActivityList::RowAt(int x, int y) const
{
    for (const RowPointer& row : mProcessItems) {
        if (QRect(row->Left(), row->Top(), row->Width(), row->Height()).contains(x, y))
            return row.get();
    }
    return nullptr;
}

void Taskloom_ActivityList::Event_MouseMove(int x, int y)
{
    if (Row* row = RowAt(x, y))
        row->HandleMouseMoved(x - row->Left(), y - row->Top());
}

bool Taskloom_ActivityList::Event_MouseDown(int x, int y)
{
    Row* row = RowAt(x, y);
    if (!row)
        return false;
    // A press may end in a cancel request that lets the job drop its hold on the row.
    const RowPointer keep = row->shared_from_this();
    row->HandleMouseDown(x - row->Left(), y - row->Top());
    return true;
}

bool Taskloom_ActivityList::Event_MouseWheel(int, int, int, int deltaY)
{
    const int value = mControls.ScrollerValue;
    // The check and the new position both start from the value read above. False leaves the list
    // where it is and reports the wheel event as unused.
    if (!ActivityListLayout::WheelScrolls(deltaY, value, mControls.ScrollerMaximum))
        return false;
    SetScrollerValue(value + ActivityListLayout::WheelStep * deltaY);
    return true;
}

void Taskloom_ActivityList::ViewContainer_DoubleClick(int x, int y)
{
    Row* row = RowAt(x, y);
    if (!row || row->TheFile().isEmpty())
        return;
    // The opener set by the program comes first, the desktop's default application otherwise.
    // fromLocalFile keeps characters such as '#' part of the path instead of URL syntax.
    if (const FileOpener& opener = OpenerSlot())
        opener(row->TheFile());
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(row->TheFile()));
}
