/*
 * Shows a list of jobs by drawing its rows on a canvas and keeping real Qt controls in step with
 * it. Size, scroll, wheel and pointer events go into the list, which answers with ControlsChanged
 * or RepaintRequested. ListChanged passes both to the frame gate, whose callback copies the list's
 * layout into the widgets and then repaints the canvas if that is due. The list is opened on the
 * first show and marked unrealized when the view is destroyed.
 */
#include "activity/widgets/Taskloom_ActivityListView.h"

#include "activity/ActivityListLayout.h"
#include "activity/ActivityProgressBar.h"
#include "activity/FrameGate.h"
#include "activity/Taskloom_ActivityList.h"
#include "activity/Taskloom_ActivityListItem.h"
#include "support/Failure.h"

#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>

#include <utility>

// The drawing surface: paints the list and hands the pointer to it. Presses outside every row
// are left to the widgets beneath (the Activity pane's splitter).
class Taskloom_ActivityListView::Canvas final : public QWidget
{
public:
    Canvas(Taskloom_ActivityList* list, QWidget* parent) : QWidget(parent), mList(list)
    {
        // Qt does not clear the background first, so the list's painting has to cover the whole
        // canvas or old pixels stay.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMouseTracking(true);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        CatchAll(QStringLiteral("Taskloom_ActivityList.ViewContainer_Paint"), [&] {
            QPainter painter(this);
            mList->ViewContainer_Paint(painter, height());
        });
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        CatchAll(QStringLiteral("Taskloom_ActivityList.MouseMove"), [&] {
            const QPoint at = event->position().toPoint();
            mList->Event_MouseMove(at.x(), at.y());
        });
        // Ignored even after the list has used it, so the move also reaches the parent widgets.
        event->ignore();
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        const bool handled = CatchAll(QStringLiteral("Taskloom_ActivityList.MouseDown"), [&] {
            const QPoint at = event->position().toPoint();
            return mList->Event_MouseDown(at.x(), at.y());
        });
        event->setAccepted(handled);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        CatchAll(QStringLiteral("Taskloom_ActivityList.ViewContainer_DoubleClick"), [&] {
            const QPoint at = event->position().toPoint();
            mList->ViewContainer_DoubleClick(at.x(), at.y());
        });
    }

private:
    Taskloom_ActivityList* mList;
};

Taskloom_ActivityListView::Taskloom_ActivityListView(QWidget* parent)
    : QWidget(parent), mList(new Taskloom_ActivityList(this))
{
    setFocusPolicy(Qt::NoFocus);
    resize(mList->Controls().List);

    mCanvas = new Canvas(mList, this);
    mScroller = new QScrollBar(Qt::Vertical, this);
    mScroller->setFocusPolicy(Qt::NoFocus);
    mScroller->setSingleStep(1);
    mScroller->setPageStep(20);
    mScroller->setTracking(true);
    mClearButton = new QPushButton(QStringLiteral("Clean Up List"), this);
    mClearButton->setObjectName(QStringLiteral("ClearListButton"));
    mClearButton->setFocusPolicy(Qt::NoFocus);
    mClearButton->setAutoDefault(false);
    // Sizes in pixels, as the design gives them: the button is 15 px high.
    QFont small = mClearButton->font();
    small.setPixelSize(10);
    mClearButton->setFont(small);
    mClearButton->setStyleSheet(QStringLiteral(
        "QPushButton { border: 1px solid #a8a8a8; border-radius: 3px; background: #f6f6f6; padding: 0 4px; }"
        "QPushButton:pressed { background: #dadada; }"));

    // Values that SyncControls writes do not get here, since it blocks the signal.
    connect(mScroller, &QScrollBar::valueChanged, this, [this](int value) {
        CatchAll(QStringLiteral("Taskloom_ActivityList.ScrollerAction"), [&] { mList->SetScrollerValue(value); });
    });
    connect(mClearButton, &QPushButton::clicked, this, [this] {
        CatchAll(QStringLiteral("Taskloom_ActivityList.ClearListAction"), [&] { mList->ClearListAction(); });
    });
    mFrameGate = new FrameGate(
        [this] {
            SyncControls();
            // Clearing the flag as it is read keeps a later change of the controls alone from
            // repainting the canvas.
            if (std::exchange(mRepaintDue, false)) {
                ++mRepaintRequests;
                mCanvas->update();
            }
        },
        this);
    connect(mList, &Taskloom_ActivityList::ControlsChanged, this, [this] { ListChanged(false); });
    connect(mList, &Taskloom_ActivityList::RepaintRequested, this, [this] { ListChanged(true); });
    SyncControls();
}

Taskloom_ActivityListView::~Taskloom_ActivityListView()
{
    // The list goes with this view; its rows may outlive it in the jobs that reported to them.
    mList->disconnect(this);
    // Comes after the disconnect, so a signal sent from here cannot reach ListChanged during
    // destruction.
    mList->SetRealized(false);
}

QWidget* Taskloom_ActivityListView::ViewContainer() const
{
    return mCanvas;
}

// A bar the list has just added has no control until SyncBars has run, so null can also mean "not
// yet".
QProgressBar* Taskloom_ActivityListView::ProgressBarOf(const Taskloom_ActivityListItem* row) const
{
    if (!row || !row->myProgressBar)
        return nullptr;
    const auto found = mBars.find(row->myProgressBar.get());
    return found == mBars.end() ? nullptr : found->second.Control;
}

void Taskloom_ActivityListView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (mList->IsRealized())
        return;
    CatchAll(QStringLiteral("Taskloom_ActivityList.Open"), [&] {
        // The realized state and the size are set before the list opens; later shows return above.
        mList->SetRealized(true);
        mList->SetListSize(size());
        mList->Event_Open();
    });
}

void Taskloom_ActivityListView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    CatchAll(QStringLiteral("Taskloom_ActivityList.Resized"), [&] { mList->SetListSize(size()); });
}

void Taskloom_ActivityListView::wheelEvent(QWheelEvent* event)
{
    // Whole wheel steps (120 units each) scroll; the parts of a step that a touchpad delivers
    // add up until they make one.
    const int delta = event->angleDelta().y();
    // Three turns of 50 add up to 50, 100 and 150: the third makes steps -1 (up) and leaves 30 for
    // the next event. Division rounds towards zero, so turning down works the same with the signs
    // reversed.
    mWheelTurn += delta;
    const int steps = -(mWheelTurn / 120);
    const ActivityListControls& controls = mList->Controls();
    // Not a whole step yet: the event is kept only if the list can still move that way. At an end
    // of the list, or on a purely sideways turn (delta 0), the parent gets it and the collected
    // part is dropped.
    if (steps == 0) {
        const int direction = delta > 0 ? -1 : 1;
        const bool scrollable =
            delta != 0 && ActivityListLayout::WheelScrolls(direction, controls.ScrollerValue, controls.ScrollerMaximum);
        if (!scrollable)
            mWheelTurn = 0;
        event->setAccepted(scrollable);
        return;
    }
    mWheelTurn += steps * 120;
    const QPoint at = event->position().toPoint();
    const bool handled = CatchAll(QStringLiteral("Taskloom_ActivityList.MouseWheel"),
                                  [&] { return mList->Event_MouseWheel(at.x(), at.y(), 0, steps); });
    if (!handled)
        mWheelTurn = 0;
    event->setAccepted(handled);
}

void Taskloom_ActivityListView::ListChanged(bool repaint)
{
    // Several changes can share one frame; a change of the controls alone must not cancel a
    // repaint asked for before it.
    mRepaintDue = mRepaintDue || repaint;
    mFrameGate->Request(mList->HasRunningRow());
}

bool Taskloom_ActivityListView::IsHoldingChanges() const
{
    return mFrameGate->IsHolding();
}

// Copies one way, from the list to the widgets. Each setter runs only on a difference, so a pass
// that changed nothing causes no widget work.
void Taskloom_ActivityListView::SyncControls()
{
    const ActivityListControls& controls = mList->Controls();
    if (mCanvas->geometry() != controls.ViewContainer)
        mCanvas->setGeometry(controls.ViewContainer);
    {
        // setRange can clamp the value and setValue changes it; the resulting valueChanged would
        // go back into the list as if the user had scrolled.
        const QSignalBlocker quiet(mScroller);
        if (mScroller->geometry() != controls.ScrollerGeometry())
            mScroller->setGeometry(controls.ScrollerGeometry());
        // Range before value, because setValue clamps to the current maximum: going from maximum 5
        // to 12 with value 10, the other order would stop at 5.
        if (mScroller->maximum() != controls.ScrollerMaximum)
            mScroller->setRange(0, controls.ScrollerMaximum);
        if (mScroller->value() != controls.ScrollerValue)
            mScroller->setValue(controls.ScrollerValue);
        // isVisibleTo leaves out whether the view itself is shown; isVisible would be false in a
        // hidden view and report a false difference.
        if (mScroller->isVisibleTo(this) != controls.ScrollerVisible)
            mScroller->setVisible(controls.ScrollerVisible);
    }
    if (mClearButton->geometry() != controls.ClearButtonGeometry())
        mClearButton->setGeometry(controls.ClearButtonGeometry());
    if (mClearButton->isVisibleTo(this) != controls.ClearButtonVisible)
        mClearButton->setVisible(controls.ClearButtonVisible);
    SyncBars();
}

void Taskloom_ActivityListView::SyncBars()
{
    // Old entries go first: the map is keyed by address, and a new bar could take the address of a
    // destroyed one and find its control.
    for (auto it = mBars.begin(); it != mBars.end();) {
        const std::shared_ptr<ActivityProgressBar> bar = it->second.Bar.lock();
        if (!bar || bar->IsClosed()) {
            delete it->second.Control;
            it = mBars.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& row : mList->ProcessItems()) {
        const std::shared_ptr<ActivityProgressBar>& bar = row->myProgressBar;
        if (!bar)
            continue;
        BarControl& entry = mBars[bar.get()];
        if (!entry.Control) {
            entry.Bar = bar;
            entry.Control = new QProgressBar(mCanvas);
            entry.Control->setTextVisible(false);
            entry.Control->setFocusPolicy(Qt::NoFocus);
            // Hidden explicitly, since a child without this would appear together with the canvas
            // when that is shown.
            entry.Control->hide();
        }
        QProgressBar* control = entry.Control;
        const QRect geometry(bar->Left(), bar->Top(), bar->Width(), bar->Height());
        if (control->geometry() != geometry)
            control->setGeometry(geometry);
        // A maximum of 0 gives the range 0 to 0, Qt's busy indicator, which has no value to set.
        // Otherwise the range goes first, because QProgressBar ignores a value outside it.
        if (control->maximum() != bar->Maximum())
            control->setRange(0, bar->Maximum());
        if (bar->Maximum() > 0 && control->value() != bar->Value())
            control->setValue(bar->Value());
        if (control->isVisibleTo(mCanvas) != bar->Visible())
            control->setVisible(bar->Visible());
    }
}
