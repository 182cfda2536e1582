#pragma once

#include "undo/widgets/ControlRevealer.h"

#include <QPointer>
#include <QSize>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

class ContentView;
class ListViewer;
class ScrollView;
class SplitterCanvas;
class TransitionTimer;

// The project window's pane navigator: the list of pane names on the left, a 4-pixel splitter at
// its right edge, and the pane area in which one registered pane at a time is shown. The panes
// form a vertical stack in list order; choosing a row slides the current pane out and the chosen
// one in, each pane on its own 20 ms transition timer. Scroll bars move a pane that is larger
// than the area.
//
// A pane fills the area in the directions it grows in: a horizontal size policy with the grow flag
// (the default) locks it to the right edge, a vertical one to the bottom edge. A pane that does not
// grow vertically and is shorter than the area rests vertically centred.
//
// Each pane is a container for the undo engine, named by its row; an undo or redo of a control on
// a pane out of view brings that pane forward.
class MainView final : public QWidget, public ControlRevealer
{
    Q_OBJECT

public:
    explicit MainView(QWidget* parent = nullptr);
    ~MainView() override;

    // Registers a pane as the next row. The pane moves into the area with the size it has now (its
    // size hint when it was never resized); that size is its minimum in the area.
    void AddView(const QString& label, QWidget* pane);

    // Makes a registered pane current at once and selects its row (SelectionChanged is raised even
    // when it was selected already). For the GUI's own handlers.
    void ShowPane(QWidget* pane);
    // The same, deferred to the event loop through a 1 ms single-shot timer so that a job's step
    // never switches panes in the middle of another handler. When several requests arrive before
    // the timer fires, the last one wins.
    // Safe to call from any thread: the request is handed to the GUI thread first.
    void ShowPaneLater(QWidget* pane);

    QWidget* CurrentPane() const { return mCurrentPane; }
    // Also sizes the scroll document to the pane and scrolls to its top-left corner.
    void SetCurrentPane(QWidget* pane);
    // The pane that was current before the latest selection; during SelectionChanged it is still
    // the previous one.
    QWidget* LastPane() const { return mLastPane; }

    // Lays the panes out for the selected row without animation.
    void AdjustPanes();
    // Starts a transition for every pane towards its place for the selected row.
    void AnimatePanes();

    ListViewer* ListView() const { return mListView; }
    SplitterCanvas* Splitter() const { return mSplitter; }
    ContentView* ContentView1() const { return mContentView1; }
    ScrollView* myscrollview() const { return mScrollView; }
    // The size of the visible pane area (the area less any scroll bar).
    QSize AreaSize() const;
    QList<QWidget*> Panes() const;

    // Shows the pane that holds the control, unless it is the current one already.
    void RevealControl(QWidget* control) override;

    // One tick of every running transition; false when none runs any more. For tests and
    // benchmarks that step the slide without waiting.
    bool AdvanceTransitions();
    bool IsSliding() const;

Q_SIGNALS:
    // Raised after CurrentPane has become the pane of the newly selected row.
    void SelectionChanged(const QString& label, QWidget* pane);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Slot
    {
        QPointer<QWidget> Pane;
        QSize Registered;
        std::unique_ptr<TransitionTimer> Timer;
    };

    void ListView_SelectionChanged();
    void Splitter_MouseDown(int x);
    void Splitter_MouseDrag(QPoint pointer);
    void Scrolled(QPoint origin);
    // Scrolls the current pane so that a control of it that took the focus is in view.
    void RevealFocused(QWidget* control);
    void showPaneTimerRun();
    void LayoutChildren();
    int IndexOfPane(const QWidget* pane) const;

    int mDownX = 0;
    std::vector<Slot> mPanes;
    QPointer<QWidget> mCurrentPane;
    QPointer<QWidget> mLastPane;
    QWidget* mPaneToShow = nullptr; // only compared with the registered panes, never followed
    QTimer mShowPaneTimer;
    ListViewer* mListView;
    SplitterCanvas* mSplitter;
    ContentView* mContentView1;
    ScrollView* mScrollView;
};
