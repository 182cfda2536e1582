/*
 * Holds one job's row state and keeps its title, status, icon, buttons and hit boxes laid out for
 * drawing. A setter stores its value, redoes the layout that depends on it and emits Changed. A
 * new row keeps itself alive through mUntilAdded until AddTimer hands it to the list. The two
 * endings clear Running, shrink the row to its ended height, and then start a zero-interval timer
 * whose handler tells the list. Width and height changes go through SetWidth and SetHeight, and
 * both finish by refitting the title, which depends on the anchors and sizes set before it.
 */
#include "activity/Taskloom_ActivityListItem.h"

#include "activity/ActivityGlyphs.h"
#include "activity/ActivityListLayout.h"
#include "activity/ActivityProgressBar.h"
#include "activity/Taskloom_ActivityList.h"
#include "platform/ToolRunner.h"
#include "support/Failure.h"

#include <QCoreApplication>
#include <QFontMetrics>

#include <algorithm>
#include <iterator>

namespace {
constexpr QChar kLineEnd = QLatin1Char('\n');

// A text without a line end comes back whole, and one that starts with a line end gives an empty
// string.
QString FirstLine(const QString& text)
{
    const qsizetype end = text.indexOf(kLineEnd);
    return end < 0 ? text : text.left(end);
}

// Up to two lines: the text up to and including its second line end.
QString FirstTwoLines(const QString& text)
{
    // The second line end stays in the result: "a\nb\nc" becomes "a\nb\n", which MeasureTextHeight
    // counts as three lines.
    const qsizetype first = text.indexOf(kLineEnd);
    if (first < 0)
        return text;
    const qsizetype second = text.indexOf(kLineEnd, first + 1);
    return second < 0 ? text : text.left(second + 1);
}

// The label setters use this to skip unchanged text, so a change of letter case alone ("done"
// after "Done") leaves the shown text as it is.
bool SameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A handler of a row (its timers', its list's end) may hold the last reference to it; the row then
// goes on the next turn of the event loop instead of inside the signal that called the handler.
void LetGoFromHandler(std::shared_ptr<Taskloom_ActivityListItem> self)
{
    // A count of 1 means this parameter is the last owner, so ownership moves into a queued call
    // that does nothing but release it. With other owners left, the reference simply drops here; a
    // null pointer has a count of 0 and needs no call.
    if (self.use_count() == 1)
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [self = std::move(self)] {}, Qt::QueuedConnection);
}
} // namespace

std::shared_ptr<Taskloom_ActivityListItem> Taskloom_ActivityListItem::Create(Taskloom_ActivityList* list)
{
    if (!list)
        list = FindNextActivityList();
    if (!list)
        throw Failure(QStringLiteral("NilObjectException: there is no activity list to report to"));
    // The constructor is private, which rules out std::make_shared. The self-reference can be set
    // only after this shared_ptr exists, and AddTimer cannot fire in between because it needs the
    // event loop.
    std::shared_ptr<Taskloom_ActivityListItem> row(new Taskloom_ActivityListItem(list));
    // The pending hand-off keeps the row until the list has it, even when its job has already
    // ended it and let go.
    row->mUntilAdded = row;
    return row;
}

Taskloom_ActivityListItem::Taskloom_ActivityListItem(Taskloom_ActivityList* list)
    : myTargetList(list),
      // Status heights are measured in a text shape's default font and size, not the status's
      // smaller one.
      mMeasure(TextShape::MakeFont(TextShape::DefaultFontName(), TextShape::DefaultSize))
{
    mcProcessProgressLabelText.SetSize(TextShape::DefaultSize - 2);
    mcProcessProgressLabelText.Anchor = QPointF(5, 42);
    mcProcessProgressLabelText.HorizontalAlignment = TextShape::Horizontal::Right;
    mcProcessProgressLabelText.VerticalAlignment = TextShape::Vertical::Top;

    mcProcessLabelText.Anchor = QPointF(15, 15);
    mcProcessLabelText.HorizontalAlignment = TextShape::Horizontal::Left;
    mcProcessLabelText.VerticalAlignment = TextShape::Vertical::Baseline;

    mBackground.Size = QSizeF(500, 60);
    mBackground.Center = QPointF(250, 30);
    mBackground.FillOpacity = 100;

    pauseButton.Image = RenderButton(Taskloom_ActivityList::Taskloom_PauseButtonImage(), ButtonColor);
    cancelButton.Image = RenderButton(Taskloom_ActivityList::Taskloom_CancelButtonImage(), ButtonColor);
    revealButton.Image = RenderButton(Taskloom_ActivityList::Taskloom_RevealButtonImage(), ButtonColor);
    pauseButton.Center.setY(30);
    cancelButton.Center.setY(30);
    revealButton.Center.setY(30);

    // mheight starts at 0, so this call is not skipped as unchanged and sets the vertical place of
    // boxes and glyphs. The width is still 0, so the title stays unlimited until the list sets
    // one.
    SetHeight(ActivityListLayout::RowHeight);

    // An interval of 0 still waits for the event loop, so the list hears of an ending after the
    // job's call has returned.
    CancelTimer.setSingleShot(true);
    CancelTimer.setInterval(0);
    connect(&CancelTimer, &QTimer::timeout, this, &Taskloom_ActivityListItem::mDoCancel);
    FinishTimer.setSingleShot(true);
    FinishTimer.setInterval(0);
    connect(&FinishTimer, &QTimer::timeout, this, &Taskloom_ActivityListItem::mDoFinish);
    AddTimer.setSingleShot(true);
    connect(&AddTimer, &QTimer::timeout, this, &Taskloom_ActivityListItem::DoAdd);
    AddTimer.start(1);
    // A list that goes before it took the row would leave the row holding itself for ever.
    connect(list, &QObject::destroyed, this, [this] { LetGoFromHandler(std::move(mUntilAdded)); });
}

Taskloom_ActivityListItem::~Taskloom_ActivityListItem() = default;

Taskloom_ActivityList* Taskloom_ActivityListItem::TargetList() const
{
    return myTargetList;
}

// The comparison is made on the first line, so a text that differs from the shown title only in
// later lines changes nothing.
void Taskloom_ActivityListItem::SetLabel(const QString& text)
{
    const QString line = FirstLine(text);
    if (SameText(line, mcProcessLabelText.Text))
        return;
    mcProcessLabelText.Text = line;
    FitTitle();
    SetNeedsRedraw(true);
}

// Reads the row's size, both text anchors and the status text, so code that changes one of these
// must call this afterwards. The lower limit of 1 keeps a row with no room left distinct from 0,
// which stands for an unlimited title.
void Taskloom_ActivityListItem::FitTitle()
{
    // An ended row is one line: a long title stops short of the status beside it.
    const bool statusBeside = mheight == ActivityListLayout::EndedRowHeight &&
                              mcProcessProgressLabelText.HorizontalAlignment == TextShape::Horizontal::Right;
    // The status is right aligned here, so it begins at its anchor minus its width: anchored at
    // 285 and 60 wide, it starts at 225.
    const double statusLeft =
        statusBeside ? mcProcessProgressLabelText.Anchor.x() - mcProcessProgressLabelText.TextWidth() : 0;
    // A row not yet given its width by the list keeps its whole title.
    mcProcessLabelText.MaxWidth = mWidth <= 0
                                      ? 0
                                      : std::max(1.0, ActivityListLayout::TitleRoom(mcProcessLabelText.Anchor.x(),
                                                                                    mWidth, statusBeside, statusLeft));
}

void Taskloom_ActivityListItem::SetProgressLabel(const QString& text)
{
    const QString kept = FirstTwoLines(text);
    if (SameText(kept, mcProcessProgressLabelText.Text))
        return;
    mcProcessProgressLabelText.Text = kept;
    // With the anchor at 42 and a text 16 px high, the row becomes 42 + 3 + 16 = 61 px. Paused and
    // ended rows have Running false and keep their height.
    const int fitted = static_cast<int>(mcProcessProgressLabelText.Anchor.y()) + 3 + MeasureTextHeight(kept);
    if (Running && fitted != mheight)
        SetHeight(fitted);
    // An ended row's height stays the same, so SetHeight does not refit the title for it, yet a
    // status of another width moves the edge where the title must stop.
    if (mheight == ActivityListLayout::EndedRowHeight)
        FitTitle();
    SetNeedsRedraw(true);
}

int Taskloom_ActivityListItem::MeasureTextHeight(const QString& text) const
{
    // Laying text out is what a busy job's status changes cost most. A short Latin-1 text cannot
    // wrap at 10000 px and needs no fallback font, so its height follows from its line count.
    const bool simple = text.size() * mMeasure.maxWidth() < 10000 &&
                        std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x100; });
    // Counts line ends plus one, so the index is at least 1 and slot 0 of the cache stays unused.
    // A status cut by FirstTwoLines has at most two line ends, hence at most 3 lines, the last
    // slot.
    const qsizetype lines = text.count(kLineEnd) + 1;
    if (simple && lines < qsizetype(std::size(mLineHeights)) && mLineHeights[lines] >= 0)
        return mLineHeights[lines];
    const int height =
        mMeasure.boundingRect(QRect(0, 0, 10000, 1 << 20), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text)
            .height();
    // An empty text also counts as one line; storing its height would pass it on to real one-line
    // texts.
    if (simple && !text.isEmpty() && lines < qsizetype(std::size(mLineHeights)))
        mLineHeights[lines] = height;
    return height;
}

void Taskloom_ActivityListItem::SetProgress(double progress)
{
    // A job that reports the same value again causes no Changed signal.
    if (progress == mcProcessProgress)
        return;
    mcProcessProgress = progress;
    // Before the list adopts the row there is no bar; the value shows at the first refresh.
    if (myProgressBar) {
        SetNeedsRedraw(true);
        SetNeedsProgressBarResize(true);
    }
}

void Taskloom_ActivityListItem::SetCancelable(bool cancelable)
{
    // A pauseable row refuses to give up its cancel button; pausing has to be switched off first.
    if (cancelable == mCancelable || (!cancelable && mPauseable))
        return;
    mCancelable = cancelable;
    SetNeedsRedraw(true);
}

void Taskloom_ActivityListItem::SetCanceled(bool canceled)
{
    if (canceled == mCanceled)
        return;
    // The flag is stored before the signal, so handlers read the new value. This does not end the
    // row: the job does that through DoCancel. Clearing the flag raises the signal too.
    mCanceled = canceled;
    Q_EMIT CancelRequested(this);
    SetNeedsRedraw(true);
}

void Taskloom_ActivityListItem::SetPauseable(bool pauseable)
{
    if (pauseable == mPauseable)
        return;
    mPauseable = pauseable;
    // Switching pausing off leaves the row cancelable, since there is no matching call for false.
    if (pauseable)
        SetCancelable(true);
    SetNeedsRedraw(true);
    SetNeedsProgressBarResize(true);
}

void Taskloom_ActivityListItem::SetPaused(bool paused)
{
    if (paused == mPaused)
        return;
    mPaused = paused;
    // Running is false while handlers of either signal run: it is cleared before Pause and set
    // again after the Resume handlers have returned.
    if (paused) {
        Running = false;
        Q_EMIT Pause(this);
    } else {
        Q_EMIT Resume(this);
        Running = true;
    }
    SetNeedsRedraw(true);
}

void Taskloom_ActivityListItem::SetTheFile(const QString& file)
{
    mTheFile = file;
    mcProcessProgressLabelText.Anchor.setX(mWidth - 30);
    FitTitle();
    SetNeedsRedraw(true);
}

// Fits the icon to the present row height and moves the title beside it. SetHeight leaves the icon
// alone, so DoCancel and DoFinish call this again with the row's own icon after shrinking the row.
void Taskloom_ActivityListItem::SetIcon(const PictureShape& icon)
{
    mIcon = icon;
    if (!mIcon.IsNull()) {
        const double rowHeight = mBackground.Size.height();
        const double iconHeight = mIcon.Height();
        // In a 60 px row an 80 px icon gets the factor 40 / 80 = 0.5. In a 20 px row the margin
        // would leave nothing, so 18 px is the floor.
        if (rowHeight - 20 < iconHeight && iconHeight > 0)
            mIcon.Scale *= qMax(18.0, rowHeight - 20) / iconHeight;
        // Measured after scaling. An icon 40 wide spans 10 to 50 and the title starts at 55.
        mcProcessLabelText.Anchor.setX(mIcon.Width() + 15);
        mIcon.Center = QPointF(mIcon.Width() / 2 + 10, rowHeight / 2);
    } else {
        mcProcessLabelText.Anchor.setX(15);
    }
    FitTitle();
    SetNeedsProgressBarResize(true);
}

void Taskloom_ActivityListItem::SetProgressLabelAlign(int align)
{
    mProgressLabelAlign = align;
    // A width change runs the horizontal layout with the new alignment.
    const int width = mWidth;
    // SetWidth ignores an equal width, so the detour over width + 1 is what makes the second call
    // do its work.
    SetWidth(width + 1);
    SetWidth(width);
    SetNeedsRedraw(true);
}

void Taskloom_ActivityListItem::SetMiniProgressBar(bool mini)
{
    if (mini == mMiniProgressBar || !myProgressBar)
        return;
    myProgressBar->SetHeight(mini ? 15 : 20);
    // Row-local; the next refresh puts the bar in its place on the canvas.
    myProgressBar->SetTop(20);
    SetHeight(mini ? ActivityListLayout::MiniRowHeight : ActivityListLayout::RowHeight);
    // The status sits right under the bar: at 20 + 15 = 35 with the short bar, at 20 + 20 = 40
    // with the normal one.
    mcProcessProgressLabelText.Anchor.setY(myProgressBar->Top() + myProgressBar->Height());
    SetNeedsRedraw(true);
    mMiniProgressBar = mini;
}

void Taskloom_ActivityListItem::SetBackColor(const QColor& colour)
{
    if (colour == mBackground.FillColor)
        return;
    mBackground.FillColor = colour;
    SetNeedsRedraw(true);
}

void Taskloom_ActivityListItem::SetTop(int top)
{
    if (top == mTop)
        return;
    mTop = top;
    SetNeedsRedraw(true);
}

void Taskloom_ActivityListItem::SetLeft(int left)
{
    if (left == mLeft)
        return;
    mLeft = left;
    SetNeedsRedraw(true);
}

void Taskloom_ActivityListItem::SetWidth(int width)
{
    if (width == mWidth)
        return;
    mWidth = width;
    mBackground.Size.setWidth(width);
    mBackground.Center.setX(width / 2.0);
    // At width 300 a right-aligned status ends at 285, or at 275 once there is a result file.
    // Otherwise it starts level with the title, so it follows the shift an icon causes.
    if (mProgressLabelAlign == 1) {
        mcProcessProgressLabelText.HorizontalAlignment = TextShape::Horizontal::Right;
        mcProcessProgressLabelText.Anchor.setX(mTheFile.isEmpty() ? width - 15 : width - 25);
    } else {
        mcProcessProgressLabelText.HorizontalAlignment = TextShape::Horizontal::Left;
        mcProcessProgressLabelText.Anchor.setX(mcProcessLabelText.Anchor.x());
    }
    // Only the horizontal positions move here; SetHeight sets the vertical ones. Cancel and reveal
    // glyphs share one centre.
    mCancelRect.moveLeft(ActivityListLayout::CancelRect(width, mheight).left());
    mPauseRect.moveLeft(ActivityListLayout::PauseRect(width, mheight).left());
    mRevealRect.moveLeft(ActivityListLayout::RevealRect(width, mheight).left());
    cancelButton.Center.setX(ActivityListLayout::CancelGlyphCenter(width, mheight).x());
    revealButton.Center.setX(ActivityListLayout::CancelGlyphCenter(width, mheight).x());
    pauseButton.Center.setX(ActivityListLayout::PauseGlyphCenter(width, mheight).x());
    // Comes after the status anchor and alignment are set, because the title's room is worked out
    // from them.
    FitTitle();
    SetNeedsRedraw(true);
}

void Taskloom_ActivityListItem::SetHeight(int height)
{
    if (height == mheight)
        return;
    mheight = height;
    mBackground.Size.setHeight(height);
    mBackground.Center.setY(height / 2.0);
    mCancelRect.moveTop(ActivityListLayout::CancelRect(mWidth, height).top());
    mPauseRect.moveTop(ActivityListLayout::PauseRect(mWidth, height).top());
    mRevealRect.moveTop(ActivityListLayout::RevealRect(mWidth, height).top());
    cancelButton.Center.setY(height / 2.0);
    pauseButton.Center.setY(height / 2.0);
    revealButton.Center.setY(height / 2.0);
    // Reaching or leaving the ended height changes whether the title shares its line with the
    // status.
    FitTitle();
    SetNeedsRedraw(true);
}

void Taskloom_ActivityListItem::SetNeedsRedraw(bool value)
{
    mNeedsRedraw = value;
    Q_EMIT Changed(this);
}

void Taskloom_ActivityListItem::SetNeedsProgressBarResize(bool value)
{
    mNeedsProgressBarResize = value;
    Q_EMIT Changed(this);
}

void Taskloom_ActivityListItem::Cancel()
{
    // Resume handlers run before CancelRequested, so a job waiting in a pause can go on and notice
    // the request.
    if (mPaused)
        SetPaused(false);
    SetCanceled(true);
}

void Taskloom_ActivityListItem::DoCancel()
{
    // Cleared first: with Running still true, SetProgressLabel would fit the height to the status
    // and undo the ended height set next.
    Running = false;
    SetHeight(ActivityListLayout::EndedRowHeight);
    SetProgressLabel(QStringLiteral("Cancelled"));
    mcProcessProgressLabelText.Anchor.setY(4);
    // Runs the horizontal layout, which right-aligns the status and cuts the title short of it.
    SetProgressLabelAlign(1);
    CancelTimer.start();
    SetIcon(mIcon);
    SetNeedsRedraw(true);
}

void Taskloom_ActivityListItem::DoFinish(const QString& message, const QString& file)
{
    const QString line = FirstLine(message);
    Running = false;
    SetHeight(ActivityListLayout::EndedRowHeight);
    SetProgressLabel(line);
    mcProcessProgressLabelText.Anchor.setY(4);
    SetProgressLabelAlign(1);
    SetIcon(mIcon);
    FinishedMessage = line;
    // The handler runs from the event loop, so it already sees the file set below.
    FinishTimer.start();
    // Comes after the realignment, whose SetWidth calls would replace the status anchor that
    // SetTheFile sets.
    if (!file.isEmpty())
        SetTheFile(file);
}

void Taskloom_ActivityListItem::DoFinishWithFile(const QString& file)
{
    DoFinish(QStringLiteral("Finished"), file);
}

void Taskloom_ActivityListItem::DoFinish()
{
    DoFinish(QStringLiteral("Finished"), QString());
}

void Taskloom_ActivityListItem::Release()
{
    // Qt takes a null receiver to mean any receiver, so without this test a row whose list has
    // gone would cut off its other listeners too.
    if (myTargetList)
        disconnect(this, &Taskloom_ActivityListItem::Changed, myTargetList, nullptr);
    myTargetList = nullptr;
    // With the handlers disconnected, an ending or adding still waiting on a timer no longer
    // reaches the list.
    CancelTimer.disconnect(this);
    FinishTimer.disconnect(this);
    AddTimer.disconnect(this);
    // The caller needs its own reference during this call, since the self-reference may be the
    // last one.
    mUntilAdded.reset();
}

void Taskloom_ActivityListItem::DoAdd()
{
    // Moving the pointer out ends the row's hold on itself; from here the list and the job decide
    // how long it lives. It is null when Release or the end of the list took it first.
    std::shared_ptr<Taskloom_ActivityListItem> self = std::move(mUntilAdded);
    if (!self)
        return;
    if (myTargetList)
        myTargetList->AddItem(self);
    LetGoFromHandler(std::move(self));
}

void Taskloom_ActivityListItem::mDoCancel()
{
    CancelTimer.stop();
    // The list may drop this row while it handles the end.
    auto self = shared_from_this();
    if (myTargetList)
        myTargetList->DoCancel(this);
    LetGoFromHandler(std::move(self));
}

void Taskloom_ActivityListItem::mDoFinish()
{
    FinishTimer.stop();
    // Holds the row through the list's handling; otherwise FinishTimer could be destroyed while
    // its own timeout signal is still being delivered.
    auto self = shared_from_this();
    if (myTargetList)
        myTargetList->DoFinish(this, FinishedMessage, mTheFile);
    LetGoFromHandler(std::move(self));
}

Taskloom_ActivityList* Taskloom_ActivityListItem::FindNextActivityList()
{
    return Taskloom_ActivityList::FirstLive();
}

// The MouseIn methods store the new hover state as they test it, so the old state is read before
// each call. All three boxes are tested on every move, which also clears the highlight of a button
// the pointer has left.
void Taskloom_ActivityListItem::HandleMouseMoved(int x, int y)
{
    const bool wasInPause = mMouseinPause;
    if (MouseInPause(x, y) != wasInPause)
        SetNeedsRedraw(true);
    const bool wasInCancel = mMouseInCancel;
    if (MouseInCancel(x, y) != wasInCancel)
        SetNeedsRedraw(true);
    const bool wasInReveal = mMouseInReveal;
    if (MouseInReveal(x, y) != wasInReveal)
        SetNeedsRedraw(true);
}

void Taskloom_ActivityListItem::HandleMouseDown(int x, int y)
{
    if (mPauseable && MouseInPause(x, y)) {
        SetPaused(!mPaused);
        // Repeated because the first test drew the glyph for the old state; this one swaps the
        // pause and resume pictures.
        MouseInPause(x, y);
        SetNeedsRedraw(true);
        return;
    }
    // Tried before cancel, so where both boxes contain the point, a row with a result file reveals
    // it and does not cancel.
    if (!mTheFile.isEmpty() && MouseInReveal(x, y)) {
        ToolRequest reveal;
        // On macOS, open -R shows the file selected in Finder instead of opening it.
        reveal.Program = QStringLiteral("open");
        reveal.Arguments = {QStringLiteral("-R"), mTheFile};
        ToolRunner::RunAndForget(std::move(reveal));
        return;
    }
    if (mCancelable && MouseInCancel(x, y)) {
        Cancel();
        SetNeedsRedraw(true);
    }
}

bool Taskloom_ActivityListItem::MouseInPause(int x, int y)
{
    mMouseinPause = mPauseRect.contains(x, y);
    // Drawn afresh every time: the glyph also follows Paused.
    const QImage glyph = mPaused ? Taskloom_ActivityList::Taskloom_ResumeButtonImage()
                                 : Taskloom_ActivityList::Taskloom_PauseButtonImage();
    pauseButton.Image = RenderButton(glyph, mMouseinPause ? ButtonColorSelected : ButtonColor);
    return mMouseinPause;
}

bool Taskloom_ActivityListItem::MouseInCancel(int x, int y)
{
    return TrackHover(mCancelRect.contains(x, y), mMouseInCancel, cancelButton,
                      Taskloom_ActivityList::Taskloom_CancelButtonImage());
}

bool Taskloom_ActivityListItem::MouseInReveal(int x, int y)
{
    return TrackHover(mRevealRect.contains(x, y), mMouseInReveal, revealButton,
                      Taskloom_ActivityList::Taskloom_RevealButtonImage());
}

// hover refers to the caller's own flag and is updated here. A newly assigned shared glyph
// therefore appears on this button at the next crossing of its edge.
bool Taskloom_ActivityListItem::TrackHover(bool inside, bool& hover, PictureShape& button, const QImage& glyph)
{
    // The glyph is drawn again only when the pointer crosses the button's edge.
    if (inside != hover) {
        hover = inside;
        button.Image = RenderButton(glyph, inside ? ButtonColorSelected : ButtonColor);
    }
    return hover;
}

QImage Taskloom_ActivityListItem::RenderButton(const QImage& glyph, const QColor& colour) const
{
    return ActivityGlyphs::Tinted(glyph, colour);
}
