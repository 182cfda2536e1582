/*
 * Shows one registered pane at a time beside a list of names and rearranges the stack when the
 * selected row changes. The list's selection signal starts a slide for each live pane, then
 * updates the current pane, the scroll document and the focus; resizes and splitter drags place
 * the panes at once through AdjustPanes. Both paths ask PaneMotion::Place for the target and use
 * the slot index as the row index, so mPanes and the list rows must keep the same order. A
 * destroyed pane leaves its slot behind with a null pointer, so the loops over the slots have to
 * allow for null.
 */
#include "navigation/widgets/MainView.h"

#include "navigation/PaneListGeometry.h"
#include "navigation/PaneMotion.h"
#include "navigation/widgets/ContentView.h"
#include "navigation/widgets/ListViewer.h"
#include "navigation/widgets/ScrollView.h"
#include "navigation/widgets/SplitterCanvas.h"
#include "navigation/widgets/TransitionTimer.h"
#include "support/Failure.h"
#include "undo/widgets/QtUndoHost.h"

#include <QApplication>
#include <QEvent>
#include <QThread>

namespace {

constexpr int DesignListWidth = 200;
constexpr int SplitterWidth = 4;

// Gathers what PaneMotion::Place needs to know about a pane. Only the grow flag of the size policy
// is tested, so Preferred and Expanding count as locked while Fixed and Maximum do not.
PaneMotion::PaneSlot SlotOf(const QWidget* pane, QSize registered)
{
    PaneMotion::PaneSlot slot;
    slot.Size = pane->size();
    slot.Registered = registered;
    slot.LockedRight = pane->sizePolicy().horizontalPolicy() & QSizePolicy::GrowFlag;
    slot.LockedBottom = pane->sizePolicy().verticalPolicy() & QSizePolicy::GrowFlag;
    return slot;
}

} // namespace

MainView::MainView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MainView"));
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    // A hidden widget gets its resize event only before it is shown, so resizeEvent does not run
    // here while the child pointers are still unset.
    resize(700, 600);

    mListView = new ListViewer(this);
    mListView->SetItemHeight(25);
    mListView->SetTextSize(16);
    mListView->SetBGColor(QColor(221, 224, 232));
    mSplitter = new SplitterCanvas(mListView);
    mSplitter->SetDragReference(this);
    mContentView1 = new ContentView(this);
    // At the initial width of 700 the list covers x 0 to 199 and the content view takes the
    // remaining 500 pixels.
    mListView->setGeometry(0, 0, DesignListWidth, height());
    mContentView1->setGeometry(DesignListWidth, 0, width() - DesignListWidth, height());
    LayoutChildren();

    connect(mListView, &ListViewer::SelectionChanged, this, &MainView::ListView_SelectionChanged);
    connect(mSplitter, &SplitterCanvas::MouseDown, this, &MainView::Splitter_MouseDown);
    connect(mSplitter, &SplitterCanvas::MouseDrag, this, &MainView::Splitter_MouseDrag);

    mScrollView = new ScrollView(mContentView1->ScrollBase(), size());
    connect(mScrollView, &ScrollView::originChanged, this, &MainView::Scrolled);
    // The visible area changes with the window, the splitter and the scroll bars coming and going.
    mScrollView->Viewport()->installEventFilter(this);

    mShowPaneTimer.setSingleShot(true);
    mShowPaneTimer.setInterval(1);
    connect(&mShowPaneTimer, &QTimer::timeout, this, &MainView::showPaneTimerRun);
    // Tabbing into a control that lies outside the visible area scrolls it into view.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { RevealFocused(now); });
}

// Cuts the paths back into this object while it is still whole. Members such as mPanes are
// destroyed right after this body, but the child widgets live on until the base destructor, and a
// signal from the scroll view would then reach handlers that use destroyed members.
MainView::~MainView()
{
    // The panes' controls lose their focus as they go, after this body: nothing of this view may
    // hear of it then.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    mShowPaneTimer.stop();
    if (QWidget* viewport = mScrollView->Viewport())
        viewport->removeEventFilter(this);
    disconnect(mScrollView, nullptr, this, nullptr);
    mScrollView->close();
    // Running slides stop before the panes go.
    for (Slot& slot : mPanes)
        slot.Timer.reset();
    mCurrentPane = nullptr;
    mLastPane = nullptr;
}

QSize MainView::AreaSize() const
{
    return mScrollView->Viewport()->size();
}

QList<QWidget*> MainView::Panes() const
{
    QList<QWidget*> panes;
    for (const Slot& slot : mPanes)
        panes.append(slot.Pane.data());
    return panes;
}

void MainView::AddView(const QString& label, QWidget* pane)
{
    // Read before setGeometry below, which overwrites the size and marks the pane as resized. An
    // earlier explicit resize wins over the size hint.
    const QSize design =
        pane->testAttribute(Qt::WA_Resized) || !pane->sizeHint().isValid() ? pane->size() : pane->sizeHint();
    // Changing the parent hides the pane; it is shown again by AnimatePanes or ShowPane.
    pane->setParent(mScrollView->Viewport());
    pane->setGeometry(0, 0, design.width(), design.height());
    // The slot goes in before the row is added, so that a row never exists without the slot of the
    // same index.
    mPanes.push_back({pane, design, nullptr});
    mListView->Add(label);
    // Named, so that the saved-state snapshot covers the pane's controls.
    QtUndoHost::MarkContainer(pane, label);
}

void MainView::RevealControl(QWidget* control)
{
    for (const Slot& slot : mPanes) {
        QWidget* pane = slot.Pane;
        if (pane && (pane == control || pane->isAncestorOf(control))) {
            if (pane != mCurrentPane)
                ShowPane(pane);
            return;
        }
    }
}

// Neither selects a row nor moves the pane. Null clears the current pane and leaves the scroll
// document as it was.
void MainView::SetCurrentPane(QWidget* pane)
{
    mCurrentPane = pane;
    if (!pane)
        return;
    mScrollView->SetDocumentSize(pane->size());
    mScrollView->ScrollToZero();
}

void MainView::AnimatePanes()
{
    const int s = mListView->SelectedIndex();
    const QSize area = AreaSize();
    const int hostHeight = mContentView1->height();
    for (int i = 0; i < static_cast<int>(mPanes.size()); ++i) {
        Slot& slot = mPanes[static_cast<size_t>(i)];
        QWidget* pane = slot.Pane;
        if (!pane)
            continue;
        const PaneMotion::Placement place = PaneMotion::Place(i, s, area, hostHeight, SlotOf(pane, slot.Registered));
        if (place.Shown) {
            // A pane that slides in has to be visible from the first tick. One that leaves is not
            // hidden here; its timer is told through place.Shown.
            pane->show();
            pane->resize(place.Size);
        }
        // The new slide starts from wherever the pane is; the old one stops with its timer.
        slot.Timer = std::make_unique<TransitionTimer>(pane, place.Position.x(), place.Position.y(), place.Shown);
    }
}

void MainView::AdjustPanes()
{
    const int s = mListView->SelectedIndex();
    const QSize area = AreaSize();
    const int hostHeight = mContentView1->height();
    for (int i = 0; i < static_cast<int>(mPanes.size()); ++i) {
        const Slot& slot = mPanes[static_cast<size_t>(i)];
        QWidget* pane = slot.Pane;
        if (!pane)
            continue;
        const PaneMotion::Placement place = PaneMotion::Place(i, s, area, hostHeight, SlotOf(pane, slot.Registered));
        // Panes off the selected row keep their x and size and take only the new y. When no row is
        // selected the index matches no slot, and each live pane is handled this way.
        if (i != s) {
            pane->move(pane->x(), place.Position.y());
            continue;
        }
        pane->resize(place.Size);
        mScrollView->SetDocumentSize(place.Size - QSize(1, 1));
        mScrollView->ScrollToZero();
    }
}

void MainView::ListView_SelectionChanged()
{
    CatchAll(QStringLiteral("MainView.ListView_SelectionChanged"), [this] {
        const int s = mListView->SelectedIndex();
        if (s < 0 || s >= static_cast<int>(mPanes.size()))
            return;
        // Comes before SetCurrentPane because it can resize the chosen pane, and the scroll
        // document is sized from the pane's size at that moment.
        AnimatePanes();
        SetCurrentPane(mPanes[static_cast<size_t>(s)].Pane);
        // The current pane is null here when the row's pane has been destroyed, so listeners must
        // expect that.
        Q_EMIT SelectionChanged(mListView->Labels().at(s), mCurrentPane);
        if (mCurrentPane)
            mCurrentPane->setFocus(Qt::OtherFocusReason);
        mLastPane = mCurrentPane;
    });
}

int MainView::IndexOfPane(const QWidget* pane) const
{
    // A slot whose pane was destroyed also holds null, so without this test a null request would
    // match it.
    if (!pane)
        return -1;
    for (size_t i = 0; i < mPanes.size(); ++i)
        if (mPanes[i].Pane == pane)
            return static_cast<int>(i);
    return -1;
}

void MainView::ShowPane(QWidget* pane)
{
    // Only a registered pane lives in the area; anything else would be shown as a window of its own.
    const int i = IndexOfPane(pane);
    if (i < 0)
        return;
    SetCurrentPane(pane);
    // A slide starts from the pane's present position, so a pane whose place is the top-left
    // corner has no distance left to travel.
    pane->move(0, 0);
    pane->show();
    mListView->SetSelectedIndex(i);
    AnimatePanes();
    // The band goes straight to the row instead of sliding there.
    mListView->SetHighLighterY(PaneListGeometry::BandCentre(mListView->SelectedIndex(), mListView->ItemHeight()));
    mListView->BuildList();
    mListView->update();
}

void MainView::ShowPaneLater(QWidget* pane)
{
    // A QTimer may be started only from the thread it lives in.
    if (QThread::currentThread() != thread()) {
        // Off the GUI thread only the pointer travels; it is looked up among the panes there.
        QMetaObject::invokeMethod(
            this, [this, pane] { ShowPaneLater(pane); }, Qt::QueuedConnection);
        return;
    }
    // A later request overwrites the pointer and restarts the timer. If the pane is destroyed
    // before the timer fires, its slot reads null, the lookup finds nothing and the request is
    // dropped.
    mPaneToShow = pane;
    mShowPaneTimer.start();
}

void MainView::showPaneTimerRun()
{
    CatchAll(QStringLiteral("MainView.showPaneTimerRun"), [this] {
        const int i = IndexOfPane(mPaneToShow);
        // Cleared before ShowPane, so that a new request made by a handler during the switch is
        // not wiped out.
        mPaneToShow = nullptr;
        if (i >= 0)
            ShowPane(mPanes[static_cast<size_t>(i)].Pane);
    });
}

bool MainView::IsSliding() const
{
    for (const Slot& slot : mPanes)
        if (slot.Timer && slot.Timer->isActive())
            return true;
    return false;
}

bool MainView::AdvanceTransitions()
{
    for (Slot& slot : mPanes)
        if (slot.Timer && slot.Timer->isActive())
            slot.Timer->Event_Action();
    // Asked afresh after the ticks, since a tick may have ended the last slide.
    return IsSliding();
}

void MainView::Scrolled(QPoint origin)
{
    CatchAll(QStringLiteral("MainView.Scrolled"), [&] {
        // A sliding pane is placed by its transition; the scroll position is taken up afterwards.
        if (IsSliding() || !mCurrentPane)
            return;
        // The reported x is already negated and y is not: bars at 30 and 50 report (-30, 50), and
        // the pane moves to (-30, -50).
        mCurrentPane->move(origin.x(), -origin.y());
    });
}

void MainView::RevealFocused(QWidget* control)
{
    QWidget* pane = mCurrentPane;
    if (!control || !pane || control == pane || !pane->isAncestorOf(control) || IsSliding())
        return;
    // A little of what surrounds the control comes into view with it, its edges not flush with
    // the area's.
    constexpr int margin = 10;
    // Measured in the pane's own coordinates, which do not change as it scrolls. A control at
    // (100, 300) of 80 by 20 gives a frame at (90, 290) of 100 by 40.
    const QRect frame =
        QRect(control->mapTo(pane, QPoint(0, 0)), control->size()).adjusted(-margin, -margin, margin, margin);
    const QSize view = AreaSize();
    const QPoint origin = mScrollView->ScrollOrigin();
    const QPoint wanted(PaneMotion::RevealOffset(origin.x(), view.width(), frame.x(), frame.width()),
                        PaneMotion::RevealOffset(origin.y(), view.height(), frame.y(), frame.height()));
    if (wanted != origin)
        mScrollView->SetScrollOrigin(wanted);
}

void MainView::Splitter_MouseDown(int x)
{
    // Measured from the splitter's left edge, while the drag reports the pointer in this view's
    // coordinates; SplitterListWidth needs both.
    mDownX = x;
}

void MainView::Splitter_MouseDrag(QPoint pointer)
{
    CatchAll(QStringLiteral("MainView.Splitter_MouseDrag"), [&] {
        const int listWidth = PaneMotion::SplitterListWidth(pointer.x(), mDownX, SplitterWidth);
        mListView->resize(listWidth, mListView->height());
        LayoutChildren();
        // Must follow LayoutChildren, because the panes' places depend on the area and content
        // height set there.
        AdjustPanes();
    });
}

void MainView::LayoutChildren()
{
    // The list keeps its width and follows the height; the area takes the rest.
    const int h = height();
    mListView->resize(mListView->width(), h);
    // The splitter is a child of the list, so its x counts from the list's left edge: with a list
    // 200 wide it covers 196 to 199.
    mSplitter->setGeometry(mListView->width() - SplitterWidth, 0, SplitterWidth, h);
    mSplitter->raise();
    mContentView1->setGeometry(mListView->width(), 0, width() - mListView->width(), h);
}

void MainView::resizeEvent(QResizeEvent*)
{
    CatchAll(QStringLiteral("MainView.Resizing"), [this] {
        LayoutChildren();
        AdjustPanes();
    });
}

bool MainView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched == mScrollView->Viewport())
        CatchAll(QStringLiteral("MainView.AreaResized"), [this] { AdjustPanes(); });
    // The event is not consumed, so the scroll area still handles the resize and recomputes its
    // bar ranges.
    return false;
}
