#pragma once

#include <QWidget>

#include <map>
#include <memory>

class ActivityProgressBar;
class FrameGate;
class QProgressBar;
class QPushButton;
class QScrollBar;
class Taskloom_ActivityList;
class Taskloom_ActivityListItem;

// Shows a Taskloom_ActivityList: the canvas the rows are drawn on, a real progress bar per
// running row, the scroll bar and "Clean Up List". It feeds the list its size, scroll bar,
// wheel, pointer and paint events, and applies the list's controls and bars after the list's
// passes, at most once a frame while a job runs (FrameGate); it keeps no state of its own.
class Taskloom_ActivityListView final : public QWidget
{
    Q_OBJECT

public:
    explicit Taskloom_ActivityListView(QWidget* parent = nullptr);
    ~Taskloom_ActivityListView() override;

    Taskloom_ActivityList* List() const { return mList; }
    QWidget* ViewContainer() const;
    QScrollBar* ProcessScroller() const { return mScroller; }
    QPushButton* ClearListButton() const { return mClearButton; }
    // The control showing a row's bar, or null when the row has none.
    QProgressBar* ProgressBarOf(const Taskloom_ActivityListItem* row) const;
    // Canvas repaints asked for so far (while a job runs, at most one a frame).
    int RepaintRequestCount() const { return mRepaintRequests; }
    // Whether changes of the list wait for the end of the frame to show.
    bool IsHoldingChanges() const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    class Canvas;
    struct BarControl
    {
        std::weak_ptr<ActivityProgressBar> Bar;
        QProgressBar* Control = nullptr;
    };

    // The list changed; repaint whether the canvas is to be drawn again too.
    void ListChanged(bool repaint);
    void SyncControls();
    void SyncBars();

    Taskloom_ActivityList* mList;
    Canvas* mCanvas;
    QScrollBar* mScroller;
    QPushButton* mClearButton;
    std::map<const ActivityProgressBar*, BarControl> mBars;
    FrameGate* mFrameGate;
    bool mRepaintDue = false;
    int mWheelTurn = 0;
    int mRepaintRequests = 0;
};
