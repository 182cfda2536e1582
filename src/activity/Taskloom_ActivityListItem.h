#pragma once

#include "activity/VectorShapes.h"

#include <QColor>
#include <QFontMetrics>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>

#include <memory>

class ActivityProgressBar;
class Taskloom_ActivityList;

// One row of an activity list: the on-screen record of one job. A job sets its title, status,
// progress and cancel button and finally ends it; the row keeps the shapes the list draws it
// from laid out, and announces every visible change through Changed. Everything that touches
// the list is handed to the event loop through the row's timers, so a job never calls the list.
//
// Rows are shared: the list holds its rows, the job reporting holds the row of each bound job;
// the row holds its list only weakly.
class Taskloom_ActivityListItem final : public QObject, public std::enable_shared_from_this<Taskloom_ActivityListItem>
{
    Q_OBJECT

public:
    // A row for list, or for the oldest live list when list is null. Throws Failure when there
    // is no list at all. The row joins the list on the event loop about 1 ms later.
    static std::shared_ptr<Taskloom_ActivityListItem> Create(Taskloom_ActivityList* list = nullptr);
    ~Taskloom_ActivityListItem() override;

    // The title: the first line of the text given.
    QString Label() const { return mcProcessLabelText.Text; }
    void SetLabel(const QString& text);
    // The status: up to two lines; a running row grows and shrinks with it.
    QString ProgressLabel() const { return mcProcessProgressLabelText.Text; }
    void SetProgressLabel(const QString& text);
    // Below 0 indeterminate, else the fraction done (0 to 1).
    double Progress() const { return mcProcessProgress; }
    void SetProgress(double progress);
    bool Cancelable() const { return mCancelable; }
    void SetCancelable(bool cancelable);
    // The user asked to cancel; the job polls this.
    bool Canceled() const { return mCanceled; }
    void SetCanceled(bool canceled);
    // A pauseable row is always cancelable.
    bool Pauseable() const { return mPauseable; }
    void SetPauseable(bool pauseable);
    bool Paused() const { return mPaused; }
    void SetPaused(bool paused);
    // The result file of a finished row (a full path); the reveal button and a double-click use it.
    QString TheFile() const { return mTheFile; }
    void SetTheFile(const QString& file);
    // An optional picture at the row's left; a null picture means none.
    const PictureShape& Icon() const { return mIcon; }
    void SetIcon(const PictureShape& icon);
    // 1: the status sits at the right; anything else: under the title at the left.
    int ProgressLabelAlign() const { return mProgressLabelAlign; }
    void SetProgressLabelAlign(int align);
    // The short bar (15 px) in a 50 px row; takes effect only once the row has a bar.
    bool MiniProgressBar() const { return mMiniProgressBar; }
    void SetMiniProgressBar(bool mini);
    // The background's fill (the row colour the list's stripes set).
    QColor BackColor() const { return mBackground.FillColor; }
    void SetBackColor(const QColor& colour);

    int Top() const { return mTop; }
    void SetTop(int top);
    int Left() const { return mLeft; }
    void SetLeft(int left);
    int Width() const { return mWidth; }
    void SetWidth(int width);
    // Set by the row itself only: 60 (50 with the short bar) or fitted to the status while it
    // runs, exactly 20 once it has ended.
    int Height() const { return mheight; }

    // Setting either, whatever the value, announces a change (Changed).
    bool NeedsRedraw() const { return mNeedsRedraw; }
    void SetNeedsRedraw(bool value);
    bool NeedsProgressBarResize() const { return mNeedsProgressBarResize; }
    void SetNeedsProgressBarResize(bool value);

    // The user's cancel request: resumes a paused row first, then sets Canceled.
    void Cancel();
    // Ends the row as cancelled ("Cancelled").
    void DoCancel();
    // Ends the row as finished showing the message's first line; an empty message shows nothing.
    // A non-empty file becomes the result file.
    void DoFinish(const QString& message, const QString& file);
    void DoFinishWithFile(const QString& file);
    void DoFinish();
    // Detaches the row from its list, right before the list drops it.
    void Release();

    // The list's pointer handling, in row-local coordinates.
    void HandleMouseMoved(int x, int y);
    void HandleMouseDown(int x, int y);
    // The glyph in the colour: a disc of that colour with the symbol cut out.
    QImage RenderButton(const QImage& glyph, const QColor& colour) const;

    // The buttons' hit boxes, row-local.
    QRect pauserect() const { return mPauseRect; }
    QRect CancelRect() const { return mCancelRect; }
    QRect RevealRect() const { return mRevealRect; }
    // The list the row belongs to; null once released or when the list has gone.
    Taskloom_ActivityList* TargetList() const;

    // The job runs: False while paused and after the end.
    bool Running = true;
    // The bar the list made for this row; null before the list adopts the row and after the list
    // has closed the bar of the ended row.
    std::shared_ptr<ActivityProgressBar> myProgressBar;
    TextShape mcProcessLabelText;
    TextShape mcProcessProgressLabelText;
    RectShape mBackground;
    PictureShape pauseButton;
    PictureShape cancelButton;
    PictureShape revealButton;
    QColor ButtonColor = QColor(170, 170, 170);
    QColor ButtonColorSelected = QColor(119, 119, 119);
    bool mMouseinPause = false;
    bool mMouseInReveal = false;
    bool mMouseInCancel = false;
    QTimer AddTimer;
    QTimer CancelTimer;
    QTimer FinishTimer;
    QString FinishedMessage;

Q_SIGNALS:
    // The row's events. CancelRequested is raised when Canceled changes.
    void CancelRequested(Taskloom_ActivityListItem* row);
    void Pause(Taskloom_ActivityListItem* row);
    void Resume(Taskloom_ActivityListItem* row);
    void Changed(Taskloom_ActivityListItem* row);

private:
    explicit Taskloom_ActivityListItem(Taskloom_ActivityList* list);

    void SetHeight(int height);
    // Gives the title the width it may take beside the status and the buttons.
    void FitTitle();
    bool MouseInPause(int x, int y);
    bool MouseInCancel(int x, int y);
    bool MouseInReveal(int x, int y);
    bool TrackHover(bool inside, bool& hover, PictureShape& button, const QImage& glyph);
    void DoAdd();
    void mDoCancel();
    void mDoFinish();
    static Taskloom_ActivityList* FindNextActivityList();
    int MeasureTextHeight(const QString& text) const;

    QPointer<Taskloom_ActivityList> myTargetList;
    std::shared_ptr<Taskloom_ActivityListItem> mUntilAdded;
    QFontMetrics mMeasure;
    // Measured heights of short texts by their number of lines (index), -1 until measured.
    mutable int mLineHeights[4] = {-1, -1, -1, -1};
    QRect mPauseRect = QRect(312, 27, 12, 12);
    QRect mCancelRect = QRect(322, 27, 12, 12);
    QRect mRevealRect = QRect(322, 27, 12, 12);
    double mcProcessProgress = 0;
    bool mCancelable = false;
    bool mCanceled = false;
    bool mPauseable = false;
    bool mPaused = false;
    QString mTheFile;
    PictureShape mIcon;
    int mProgressLabelAlign = 1;
    bool mMiniProgressBar = false;
    int mTop = -100;
    int mLeft = 0;
    int mWidth = 0;
    int mheight = 0;
    bool mNeedsRedraw = true;
    bool mNeedsProgressBarResize = true;
};
