/*
 * Keeps a stack of activity rows placed, striped and scrolled, working on plain state (mControls,
 * mBGShape and the rows' bars) and telling its view through signals. A row's change arms
 * UpdateTimer; its pass, UpdateDisplay, has DoScroll place the rows, then sizes the bars and asks
 * for a repaint. ViewerResizeAcition also starts with DoScroll, then recomputes scroll range and
 * widths, and DoScroll calls it back after removing rows. A row without a bar counts as ended.
 * These passes do nothing until SetRealized has switched them on.
 */
#include "activity/Taskloom_ActivityList.h"

#include "activity/ActivityGlyphs.h"
#include "activity/ActivityListLayout.h"
#include "activity/ActivityProgressBar.h"
#include "activity/Taskloom_ActivityListItem.h"
#include "support/Failure.h"

#include <algorithm>

namespace {
// The lists alive, oldest first.
QList<Taskloom_ActivityList*>& LiveLists()
{
    static QList<Taskloom_ActivityList*> lists;
    return lists;
}

// The pictures are shared by all lists; which must be 0 to 3.
QImage& PictureSlot(int which)
{
    static QImage pictures[4];
    return pictures[which];
}

QImage Picture(int which, QImage (*draw)())
{
    QImage& slot = PictureSlot(which);
    // Drawn at the first request, and again whenever the slot has been set to a null image.
    if (slot.isNull())
        slot = draw();
    return slot;
}
} // namespace

Taskloom_ActivityList::Taskloom_ActivityList(QObject* parent) : QObject(parent)
{
    LiveLists().append(this);
    UpdateTimer.setSingleShot(true);
    UpdateTimer.setInterval(20);
    connect(&UpdateTimer, &QTimer::timeout, this, &Taskloom_ActivityList::UpdateTimer_Action);

    mControls.ClearButtonVisible = !mAutoClearList;
    const QRect canvas = mControls.ViewContainer;
    mBGShape.FillColor = mBGColor;
    mBGShape.FillOpacity = 100;
    mBGShape.Size = canvas.size();
    mBGShape.Center = QPointF(canvas.width() / 2.0, canvas.height() / 2.0);
    mBGShape.BorderOpacity = 100;
    mBGShape.BorderWidth = 1;
    mBGShape.BorderColor = QColor(0, 0, 0);
}

Taskloom_ActivityList::~Taskloom_ActivityList()
{
    LiveLists().removeOne(this);
}

Taskloom_ActivityList* Taskloom_ActivityList::FirstLive()
{
    return LiveLists().isEmpty() ? nullptr : LiveLists().first();
}

void Taskloom_ActivityList::AddItem(const RowPointer& row)
{
    if (!row)
        throw Failure(QStringLiteral("NilObjectException: no row to add to the activity list"));
    connect(row.get(), &Taskloom_ActivityListItem::Changed, this, &Taskloom_ActivityList::RunTimer);
    // The bar has to be in place before the first layout pass: DoScroll takes a row without one as
    // ended and, with mAutoClearList on, would release it at once.
    auto bar = std::make_shared<ActivityProgressBar>();
    // Above the visible area until a layout pass finds the row in view.
    bar->SetTop(-25);
    row->myProgressBar = bar;
    row->SetWidth(mControls.ViewContainer.width());
    // The row is not appended yet, so the current size is the index it will get.
    row->SetBackColor(
        ActivityListLayout::StripeColor(static_cast<int>(mProcessItems.size()), mItemBGColor1, mItemBGColor2));
    for (TextShape* text : {&row->mcProcessLabelText, &row->mcProcessProgressLabelText}) {
        text->FillColor = mTextColor;
        text->SetFontName(mTextFont);
    }
    row->SetProgressLabelAlign(mProgressLabelAlign);
    row->SetMiniProgressBar(mMiniProgressBar);
    mProcessItems.append(row);
    // The range must include the new row before the value is set to its maximum. Three 60-pixel
    // rows on a 133-pixel canvas give 180 - 133 = 47.
    ViewerResizeAcition();
    // The newest row comes into view.
    SetScrollerValue(mControls.ScrollerMaximum);
}

// Listeners hear of the cancelling before the layout runs. Unlike RunTimer, start() here rearms a
// refresh that is already waiting, so it comes a full 20 ms from now.
void Taskloom_ActivityList::DoCancel(Row* row)
{
    Q_EMIT ActivityCancelled(row);
    ViewerResizeAcition();
    UpdateTimer.start();
}

void Taskloom_ActivityList::DoFinish(Row* row, const QString& message, const QString& file)
{
    Q_EMIT ActivityFinished(row, message, file);
    ViewerResizeAcition();
    UpdateTimer.start();
}

bool Taskloom_ActivityList::HasRunningRow() const
{
    return std::any_of(mProcessItems.cbegin(), mProcessItems.cend(),
                       [](const RowPointer& row) { return row->Running; });
}

void Taskloom_ActivityList::RunTimer(Taskloom_ActivityListItem*)
{
    // Later changes join the armed refresh and never postpone it.
    if (!UpdateTimer.isActive())
        UpdateTimer.start();
}

void Taskloom_ActivityList::UpdateTimer_Action()
{
    UpdateTimer.stop();
    UpdateDisplay();
}

void Taskloom_ActivityList::UpdateDisplay()
{
    if (!mRealized)
        return;
    ++mDisplayPasses;
    // Runs first because the loop reads the tops and the bar visibility it sets, and because it
    // clears the bars of ended rows.
    DoScroll();
    for (const RowPointer& row : std::as_const(mProcessItems)) {
        ActivityProgressBar* bar = row->myProgressBar.get();
        if (!bar)
            continue;
        bar->SetTop(ActivityListLayout::BarTop(row->Top(), row->MiniProgressBar()));
        // Hidden bars still get their top, but width and value wait until the row is in view.
        if (!row->NeedsProgressBarResize() || !bar->Visible())
            continue;
        const int iconWidth = row->Icon().IsNull() ? 0 : static_cast<int>(row->Icon().Width());
        bar->SetWidth(ActivityListLayout::BarWidth(row->Width(), iconWidth, row->Pauseable(), row->Cancelable()));
        bar->SetLeft(ActivityListLayout::BarLeft(iconWidth));
        const int value = ActivityListLayout::BarValue(row->Progress());
        // The maximum is written only along with a new value. A new bar holds -1, so a first
        // progress of -1, which gives -1000, also sets the maximum to 0 and makes the bar
        // indeterminate.
        if (bar->Value() != value) {
            bar->SetValue(value);
            bar->SetMaximum(ActivityListLayout::BarMaximum(row->Progress()));
        }
    }
    Q_EMIT RepaintRequested();
}

void Taskloom_ActivityList::DoScroll()
{
    DoScroll(false);
}

// Works in three steps that depend on each other: drop ended bars and perhaps their rows, fit the
// canvas to what is left, then place the rows on it. With cleanUp, ended rows go even when
// mAutoClearList is off.
void Taskloom_ActivityList::DoScroll(bool cleanUp)
{
    if (!mRealized)
        return;
    const qsizetype rowsBefore = mProcessItems.size();
    // From the bottom, so that removing a row leaves the rows still to visit where they are.
    for (qsizetype i = mProcessItems.size() - 1; i >= 0; --i) {
        const RowPointer row = mProcessItems.at(i);
        // The height alone tells that a row has ended; from here on its null bar marks it.
        if (row->myProgressBar && row->Height() == ActivityListLayout::EndedRowHeight) {
            row->myProgressBar->Close();
            row->myProgressBar = nullptr;
        }
        // Tested after the bar was dropped, so a row that has just ended can go in the same pass.
        // Running rows keep their bar and stay, even with cleanUp.
        if ((mAutoClearList || cleanUp) && !row->myProgressBar) {
            row->Release();
            mProcessItems.removeAt(i);
        }
    }
    if (!mAutoClearList) {
        const bool anyEnded = std::any_of(mProcessItems.cbegin(), mProcessItems.cend(),
                                          [](const RowPointer& row) { return !row->myProgressBar; });
        mControls.ClearButtonVisible = anyEnded;
        // In a list 133 high the canvas shrinks to 118 while the button shows, and the scroll bar
        // with it. This has to precede canvasHeight below, which decides which bars are in view.
        mControls.ViewContainer.setHeight(mControls.List.height() -
                                          (anyEnded ? ActivityListLayout::ClearButtonHeight : 0));
        mControls.ScrollerHeight = mControls.ViewContainer.height();
    }
    const int canvasHeight = mControls.ViewContainer.height();
    int sum = 0;
    for (qsizetype i = 0; i < mProcessItems.size(); ++i) {
        Row* row = mProcessItems.at(i).get();
        row->SetTop(sum - mControls.ScrollerValue);
        if (row->myProgressBar)
            row->myProgressBar->SetVisible(ActivityListLayout::InView(row->Top(), row->Height(), canvasHeight));
        row->SetBackColor(ActivityListLayout::StripeColor(static_cast<int>(i), mItemBGColor1, mItemBGColor2));
        sum += row->Height();
    }
    Q_EMIT ControlsChanged();
    // Fewer rows change the scroll range and perhaps the canvas width. The call comes back into
    // DoScroll, but another round needs another removal, so the recursion ends.
    if (mProcessItems.size() != rowsBefore)
        ViewerResizeAcition();
}

void Taskloom_ActivityList::ViewerResizeAcition()
{
    // Comes first because it may remove rows and change the canvas height, and the range below
    // depends on both.
    DoScroll();
    if (!mRealized)
        return;
    int total = 0;
    for (const RowPointer& row : std::as_const(mProcessItems))
        total += row->Height();
    QRect& canvas = mControls.ViewContainer;
    const int maximum = ActivityListLayout::ScrollMaximum(total, canvas.height());
    if (maximum != mControls.ScrollerMaximum) {
        // Stored before the value is corrected, since SetScrollerValue clamps to it. If the rows
        // shrink from 180 to 120 pixels on a 133-pixel canvas, the maximum falls from 47 to 0, and
        // a value of 47 follows and moves the rows back down.
        mControls.ScrollerMaximum = maximum;
        if (mControls.ScrollerValue > maximum)
            SetScrollerValue(maximum);
    }
    const int listWidth = mControls.List.width();
    mControls.ScrollerVisible = maximum > 0;
    // A list 300 wide leaves 284 for the rows while the scroll bar shows.
    canvas.setWidth(maximum > 0 ? listWidth - ActivityListLayout::ScrollerWidth : listWidth);
    for (const RowPointer& row : std::as_const(mProcessItems)) {
        if (row->Width() != canvas.width())
            row->SetWidth(canvas.width());
    }
    mBGShape.Size = canvas.size();
    mBGShape.Center = QPointF(canvas.width() / 2.0, canvas.height() / 2.0);
    Q_EMIT ControlsChanged();
}

// Switching this on lays nothing out by itself; the next pass does, such as the one in Event_Open.
void Taskloom_ActivityList::SetRealized(bool realized)
{
    mRealized = realized;
}

void Taskloom_ActivityList::SetListSize(QSize size)
{
    if (size == mControls.List)
        return;
    // The canvas is tied to all four edges of the list, the scroll bar to its top, right and
    // bottom, the button to its left and bottom.
    const QSize change = size - mControls.List;
    // Applying the difference keeps the room set aside for the button: a canvas of 118 in a list
    // of 133 becomes 218 when the list grows to 233. Before Event_Open only these sizes move.
    mControls.List = size;
    mControls.ViewContainer.setWidth(mControls.ViewContainer.width() + change.width());
    mControls.ViewContainer.setHeight(mControls.ViewContainer.height() + change.height());
    mControls.ScrollerHeight += change.height();
    if (mOpened)
        ViewerResizeAcition();
    Q_EMIT ControlsChanged();
}

void Taskloom_ActivityList::SetScrollerValue(int value)
{
    // As a scroll bar does, the value stays within its range.
    value = qBound(0, value, qMax(mControls.ScrollerMaximum, 0));
    if (value == mControls.ScrollerValue)
        return;
    // Stored before ScrollerAction, because DoScroll reads it to place the rows.
    mControls.ScrollerValue = value;
    ScrollerAction();
    Q_EMIT ControlsChanged();
}

void Taskloom_ActivityList::ScrollerAction()
{
    if (mRealized)
        DoScroll(false);
}

void Taskloom_ActivityList::ClearListAction()
{
    if (!mRealized)
        return;
    // Removes the ended rows and, if there were any, refits range and widths; UpdateDisplay then
    // brings the remaining bars into line and asks for the repaint.
    DoScroll(true);
    UpdateDisplay();
}

// The list has to be realized by now, or both layout calls return early. With mAutoClearList on,
// DoScroll leaves the button and these two heights alone, so the values set here stand.
void Taskloom_ActivityList::Event_Open()
{
    mControls.ViewContainer.setHeight(mControls.List.height());
    mControls.ClearButtonVisible = false;
    mControls.ScrollerHeight = mControls.List.height();
    mOpened = true;
    ViewerResizeAcition();
    UpdateDisplay();
    Q_EMIT Open();
}

void Taskloom_ActivityList::Restripe()
{
    for (qsizetype i = 0; i < mProcessItems.size(); ++i)
        mProcessItems.at(i)->SetBackColor(
            ActivityListLayout::StripeColor(static_cast<int>(i), mItemBGColor1, mItemBGColor2));
}

void Taskloom_ActivityList::SetItemBGColor1(const QColor& colour)
{
    mItemBGColor1 = colour;
    Restripe();
    Q_EMIT RepaintRequested();
}

void Taskloom_ActivityList::SetItemBGColor2(const QColor& colour)
{
    mItemBGColor2 = colour;
    Restripe();
    Q_EMIT RepaintRequested();
}

void Taskloom_ActivityList::SetTextColor(const QColor& colour)
{
    // Kept for rows still to come, which AddItem gives this colour; the loop reaches those already
    // listed.
    mTextColor = colour;
    for (const RowPointer& row : std::as_const(mProcessItems)) {
        row->mcProcessLabelText.FillColor = colour;
        row->mcProcessProgressLabelText.FillColor = colour;
    }
    Q_EMIT RepaintRequested();
}

void Taskloom_ActivityList::SetTextFont(const QString& font)
{
    mTextFont = font;
    for (const RowPointer& row : std::as_const(mProcessItems)) {
        row->mcProcessLabelText.SetFontName(font);
        row->mcProcessProgressLabelText.SetFontName(font);
    }
    Q_EMIT RepaintRequested();
}

void Taskloom_ActivityList::SetBGColor(const QColor& colour)
{
    mBGColor = colour;
    mBGShape.FillColor = colour;
}

void Taskloom_ActivityList::SetProgressLabelAlign(int align)
{
    if (align == mProgressLabelAlign)
        return;
    mProgressLabelAlign = align;
    for (const RowPointer& row : std::as_const(mProcessItems))
        row->SetProgressLabelAlign(align);
}

void Taskloom_ActivityList::SetMiniProgressBar(bool mini)
{
    if (mini == mMiniProgressBar)
        return;
    mMiniProgressBar = mini;
    for (const RowPointer& row : std::as_const(mProcessItems))
        row->SetMiniProgressBar(mini);
}

QImage Taskloom_ActivityList::Taskloom_PauseButtonImage()
{
    return Picture(0, &ActivityGlyphs::Pause);
}

QImage Taskloom_ActivityList::Taskloom_CancelButtonImage()
{
    return Picture(1, &ActivityGlyphs::Cancel);
}

QImage Taskloom_ActivityList::Taskloom_ResumeButtonImage()
{
    return Picture(2, &ActivityGlyphs::Resume);
}

QImage Taskloom_ActivityList::Taskloom_RevealButtonImage()
{
    return Picture(3, &ActivityGlyphs::Reveal);
}

// A null picture empties the slot, so the next request draws the built-in glyph again.
void Taskloom_ActivityList::SetTaskloom_PauseButtonImage(const QImage& picture)
{
    PictureSlot(0) = picture;
}

void Taskloom_ActivityList::SetTaskloom_CancelButtonImage(const QImage& picture)
{
    PictureSlot(1) = picture;
}

void Taskloom_ActivityList::SetTaskloom_ResumeButtonImage(const QImage& picture)
{
    PictureSlot(2) = picture;
}

void Taskloom_ActivityList::SetTaskloom_RevealButtonImage(const QImage& picture)
{
    PictureSlot(3) = picture;
}
