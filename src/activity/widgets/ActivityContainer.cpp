#include "activity/widgets/ActivityContainer.h"

#include "activity/FrameGate.h"
#include "activity/Taskloom_ActivityList.h"
#include "activity/Taskloom_ActivityListItem.h"
#include "activity/widgets/Taskloom_ActivityListView.h"
#include "support/Failure.h"
#include "undo/Palimpsest.h"

#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

namespace {
constexpr QSize kDesignSize(500, 552);
constexpr int kLogFlushMs = 10;
constexpr QChar kLogLineEnd = QLatin1Char('\r');
} // namespace

// The two pixel rows above the log. It lies over the list's bottom edge, so it stays reachable
// however many rows the list shows; it hands its pointer events to the pane.
class ActivityContainer::SplitterBand final : public QWidget
{
public:
    explicit SplitterBand(ActivityContainer* pane) : QWidget(pane), mPane(pane)
    {
        setCursor(Qt::SplitVCursor);
        setMouseTracking(true);
    }

protected:
    void mouseMoveEvent(QMouseEvent* event) override
    {
        const QPoint at = mapToParent(event->position().toPoint());
        if (event->buttons() & Qt::LeftButton)
            mPane->Event_MouseDrag(at.x(), at.y());
        else
            mPane->Event_MouseMove(at.x(), at.y());
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        const QPoint at = mapToParent(event->position().toPoint());
        event->setAccepted(mPane->Event_MouseDown(at.x(), at.y()));
    }
    void mouseReleaseEvent(QMouseEvent*) override { mPane->Event_MouseUp(); }

private:
    ActivityContainer* mPane;
};

ActivityContainer::ActivityContainer(QWidget* parent) : QWidget(parent), mLaidOutSize(kDesignSize)
{
    resize(kDesignSize);
    setMouseTracking(true);

    mListView = new Taskloom_ActivityListView(this);
    mListView->setObjectName(QStringLiteral("Taskloom_ActivityList1"));
    mListView->setGeometry(0, 0, 500, 297);
    Taskloom_ActivityList* list = mListView->List();
    list->SetBGColor(QColor(255, 255, 255));
    list->SetItemBGColor1(QColor(254, 255, 254));
    list->SetItemBGColor2(QColor(236, 236, 236));
    list->SetTextColor(QColor(0, 0, 0));
    list->SetTextFont(QStringLiteral("System"));
    list->SetProgressLabelAlign(1);
    list->SetMiniProgressBar(false);
    list->SetAutoClearList(false);

    mLog = new QPlainTextEdit(this);
    mLog->setObjectName(QStringLiteral("TextArea1"));
    mLog->setGeometry(0, 296, 500, 243);
    mLog->setReadOnly(true);
    mLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    mLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mLog->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The log only grows at its end; an undo history would hold all of it a second time.
    mLog->setUndoRedoEnabled(false);
    QFont logFont = mLog->font();
    logFont.setPointSize(10);
    mLog->setFont(logFont);
    TextArea1_Open();

    mClearButton = new QPushButton(QStringLiteral("Clear"), this);
    mClearButton->setObjectName(QStringLiteral("PushButton1"));
    mClearButton->setGeometry(0, 538, 80, 14);
    mClearButton->setAutoDefault(false);
    mClearButton->setDefault(false);
    // Sizes in pixels, as the design gives them: the button is 14 px high.
    QFont buttonFont = mClearButton->font();
    buttonFont.setPixelSize(11);
    mClearButton->setFont(buttonFont);
    mClearButton->setStyleSheet(QStringLiteral(
        "QPushButton { border: 1px solid #a8a8a8; border-radius: 3px; background: #f6f6f6; padding: 0 4px; }"
        "QPushButton:pressed { background: #dadada; }"));
    connect(mClearButton, &QPushButton::clicked, this, &ActivityContainer::PushButton1_Action);

    setTabOrder(mListView, mClearButton);
    setTabOrder(mClearButton, mLog);

    mBand = new SplitterBand(this);
    PlaceSplitterBand();

    mLogTimer.setSingleShot(true);
    mLogTimer.setInterval(kLogFlushMs);
    connect(&mLogTimer, &QTimer::timeout, this, &ActivityContainer::logTimerAction);
    // The lines go in at each flush; what is drawn catches up once a frame.
    mLogFrameGate = new FrameGate(
        [this] {
            if (!mLog->updatesEnabled())
                mLog->setUpdatesEnabled(true);
        },
        this);
    // A job's last lines show as it ends.
    connect(list, &Taskloom_ActivityList::ActivityFinished, mLogFrameGate, [this] { mLogFrameGate->Request(false); });
    connect(list, &Taskloom_ActivityList::ActivityCancelled, mLogFrameGate, [this] { mLogFrameGate->Request(false); });
}

bool ActivityContainer::IsLogRepaintHeld() const
{
    return mLogFrameGate->IsHolding();
}

ActivityContainer::~ActivityContainer() = default;

Taskloom_ActivityList* ActivityContainer::Taskloom_ActivityList1() const
{
    return mListView->List();
}

void ActivityContainer::TextArea1_Open()
{
    // The log is the jobs' report, not an edit to undo.
    Palimpsest::IgnoreUndos(mLog, true);
    // The selection is shown only while the log is active.
    QPalette palette = mLog->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Inactive, QPalette::Base));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, palette.color(QPalette::Inactive, QPalette::Text));
    palette.setColor(QPalette::Text, QColor(0, 0, 0));
    mLog->setPalette(palette);
}

void ActivityContainer::AddLine(const QString& line)
{
    // Lines that arrive after the window closed would never be shown; they are not kept either.
    if (mClosed)
        return;
    mNextLogLine += line;
    mNextLogLine += kLogLineEnd;
    if (!mLogTimer.isActive())
        mLogTimer.start(kLogFlushMs);
}

void ActivityContainer::logTimerAction()
{
    CatchAll(QStringLiteral("ActivityContainer.logTimerAction"), [&] {
        if (mNextLogLine.isEmpty())
            return;
        const bool jobRuns = Taskloom_ActivityList1()->HasRunningRow();
        if (mLogFrameGate->WouldHold(jobRuns))
            mLog->setUpdatesEnabled(false);
        // One append and one scroll per batch. A batch larger than the limit goes in pieces on the
        // following turns of the event loop, so that no flush blocks it for long; the pieces add
        // up to the same text.
        qsizetype take = mNextLogLine.size();
        if (take > LogFlushLimit)
            take = mNextLogLine.at(LogFlushLimit - 1).isHighSurrogate() ? LogFlushLimit - 1 : LogFlushLimit;
        QTextCursor end(mLog->document());
        end.movePosition(QTextCursor::End);
        if (take == mNextLogLine.size()) {
            end.insertText(mNextLogLine);
            mNextLogLine.clear();
        } else {
            end.insertText(mNextLogLine.left(take));
            mNextLogLine.remove(0, take);
            mLogTimer.start(0);
        }
        ++mLogFlushes;
        QScrollBar* scroller = mLog->verticalScrollBar();
        scroller->setValue(scroller->maximum());
        mLogFrameGate->Request(jobRuns);
    });
}

void ActivityContainer::PushButton1_Action()
{
    mLog->clear();
}

void ActivityContainer::Event_Close()
{
    mClosed = true;
    mLogTimer.stop();
    mLogTimer.disconnect(this);
    mNextLogLine.clear();
}

bool ActivityContainer::InSplitterBand(int y) const
{
    const int logTop = mLog->y();
    return logTop - 3 < y && y < logTop;
}

void ActivityContainer::PlaceSplitterBand()
{
    mBand->setGeometry(0, mLog->y() - 2, width(), 2);
    mBand->raise();
}

void ActivityContainer::Event_MouseMove(int, int y)
{
    if (InSplitterBand(y))
        setCursor(Qt::SplitVCursor);
    else
        unsetCursor();
}

bool ActivityContainer::Event_MouseDown(int, int y)
{
    mResizingLog = InSplitterBand(y);
    return mResizingLog;
}

void ActivityContainer::Event_MouseUp()
{
    // A drag that starts elsewhere later (on a row, whose moves reach the pane too) is not this one.
    mResizingLog = false;
}

void ActivityContainer::Event_MouseDrag(int, int y)
{
    if (!mResizingLog)
        return;
    // Kept between the pane's top and the "Clear" button, so neither part gets a negative height.
    const int buttonTop = mClearButton->y();
    y = qBound(0, y, buttonTop);
    mLog->setGeometry(mLog->x(), y, mLog->width(), buttonTop - y);
    mListView->resize(mListView->width(), y);
    PlaceSplitterBand();
}

void ActivityContainer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The list keeps its distance to all four edges, the log to the left, right and bottom edges,
    // the button to the left and bottom edges.
    const QSize change = size() - mLaidOutSize;
    mLaidOutSize = size();
    if (change.isNull())
        return;
    mListView->resize(mListView->width() + change.width(), mListView->height() + change.height());
    mLog->setGeometry(mLog->x(), mLog->y() + change.height(), mLog->width() + change.width(), mLog->height());
    mClearButton->move(mClearButton->x(), mClearButton->y() + change.height());
    PlaceSplitterBand();
}

void ActivityContainer::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (event->buttons() & Qt::LeftButton)
        Event_MouseDrag(at.x(), at.y());
    else
        Event_MouseMove(at.x(), at.y());
}

void ActivityContainer::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    event->setAccepted(Event_MouseDown(at.x(), at.y()));
}

void ActivityContainer::mouseReleaseEvent(QMouseEvent*)
{
    Event_MouseUp();
}
