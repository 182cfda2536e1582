#pragma once

#include "activity/ActivityListControls.h"
#include "activity/VectorShapes.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class QPainter;
class Taskloom_ActivityListItem;

// The activity list: its rows, the coalescing refresh, the layout pass, drawing and pointer
// handling, and its appearance. It holds no widget; Taskloom_ActivityListView shows it and feeds
// it the list's size, scroll bar, pointer and paint events, and applies Controls() and the rows'
// bars to the real controls.
//
// Rows change from jobs at any rate; each change only arms the 20 ms refresh timer, and the
// refresh (layout, bars, one repaint) runs at most once per 20 ms.
class Taskloom_ActivityList final : public QObject
{
    Q_OBJECT

public:
    using Row = Taskloom_ActivityListItem;
    using RowPointer = std::shared_ptr<Taskloom_ActivityListItem>;
    using FileOpener = std::function<void(const QString& path)>;

    explicit Taskloom_ActivityList(QObject* parent = nullptr);
    ~Taskloom_ActivityList() override;

    // The oldest list still alive, or null (where a row without a list goes).
    static Taskloom_ActivityList* FirstLive();

    // The rows, index 0 at the top.
    const QList<RowPointer>& ProcessItems() const { return mProcessItems; }

    // Called by the rows' timers on the event loop.
    void AddItem(const RowPointer& row);
    void DoCancel(Row* row);
    void DoFinish(Row* row, const QString& message, const QString& file);

    // The layout pass with the current scroll offset, and the resize handling.
    void DoScroll();
    void ViewerResizeAcition();

    // The view's side.
    const ActivityListControls& Controls() const { return mControls; }
    const RectShape& BGShape() const { return mBGShape; }
    // The list is shown inside a window; before that it neither lays out nor refreshes.
    bool IsRealized() const { return mRealized; }
    void SetRealized(bool realized);
    void SetListSize(QSize size);
    // The scroll bar's value changed (by the user, the wheel or the list itself).
    void SetScrollerValue(int value);
    void Event_Open();
    void ViewContainer_Paint(QPainter& painter, int paintHeight);
    void ViewContainer_DoubleClick(int x, int y);
    void Event_MouseMove(int x, int y);
    // True when the press hit a row (and was consumed).
    bool Event_MouseDown(int x, int y);
    // deltaY in wheel steps, positive towards the last row; true when it scrolled.
    bool Event_MouseWheel(int x, int y, int deltaX, int deltaY);
    void ClearListAction();

    // Whether a row's job is running (not paused, not ended): its views repaint at a frame rate.
    bool HasRunningRow() const;

    // Refreshes run so far, and whether one is due.
    int DisplayPassCount() const { return mDisplayPasses; }
    bool IsRefreshArmed() const { return UpdateTimer.isActive(); }

    // Appearance.
    bool AutoClearList() const { return mAutoClearList; }
    void SetAutoClearList(bool autoClear) { mAutoClearList = autoClear; }
    QColor ItemBGColor1() const { return mItemBGColor1; }
    void SetItemBGColor1(const QColor& colour);
    QColor ItemBGColor2() const { return mItemBGColor2; }
    void SetItemBGColor2(const QColor& colour);
    QColor TextColor() const { return mTextColor; }
    void SetTextColor(const QColor& colour);
    QString TextFont() const { return mTextFont; }
    void SetTextFont(const QString& font);
    QColor BGColor() const { return mBGColor; }
    void SetBGColor(const QColor& colour);
    int ProgressLabelAlign() const { return mProgressLabelAlign; }
    void SetProgressLabelAlign(int align);
    bool MiniProgressBar() const { return mMiniProgressBar; }
    void SetMiniProgressBar(bool mini);

    // The button glyphs shared by every list and row, drawn on first use; assigning a null
    // picture makes the next read draw the built-in one again.
    static QImage Taskloom_PauseButtonImage();
    static QImage Taskloom_CancelButtonImage();
    static QImage Taskloom_ResumeButtonImage();
    static QImage Taskloom_RevealButtonImage();
    static void SetTaskloom_PauseButtonImage(const QImage& picture);
    static void SetTaskloom_CancelButtonImage(const QImage& picture);
    static void SetTaskloom_ResumeButtonImage(const QImage& picture);
    static void SetTaskloom_RevealButtonImage(const QImage& picture);

    // Opens a result file with its default application (double-click); tests replace it. An
    // empty function restores the system's.
    static void SetFileOpener(FileOpener opener);

Q_SIGNALS:
    void ActivityFinished(Taskloom_ActivityListItem* row, const QString& message, const QString& file);
    void ActivityCancelled(Taskloom_ActivityListItem* row);
    // The list has opened: laid out and refreshed once.
    void Open();
    // The controls or the rows' bars changed; the view applies Controls() and the bars.
    void ControlsChanged();
    // One refresh has run (or the appearance changed): the view repaints the canvas once.
    void RepaintRequested();

private:
    void RunTimer(Taskloom_ActivityListItem* row);
    void UpdateTimer_Action();
    void UpdateDisplay();
    void DoScroll(bool cleanUp);
    void ScrollerAction();
    void Restripe();
    Row* RowAt(int x, int y) const;

    QList<RowPointer> mProcessItems;
    QTimer UpdateTimer;
    ActivityListControls mControls;
    RectShape mBGShape;
    bool mRealized = false;
    bool mOpened = false;
    int mDisplayPasses = 0;

    bool mAutoClearList = false;
    QColor mItemBGColor1 = QColor(243, 245, 249);
    QColor mItemBGColor2 = QColor(255, 255, 255);
    QColor mTextColor = QColor(0, 0, 0);
    QString mTextFont;
    QColor mBGColor = QColor(255, 255, 255);
    int mProgressLabelAlign = 0;
    bool mMiniProgressBar = false;
};
