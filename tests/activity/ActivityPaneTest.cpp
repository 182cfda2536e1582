/*
 * Drives a shown ActivityContainer through its log, its splitter and its activity list, and checks
 * what the widgets then hold. Lines given to AddLine wait in a pending text until a timer flushes
 * them into the text area, so the log tests call Flushed() before they read Log(). Row changes
 * reach the list first and its view later, at the end of a frame while a job runs. Those tests
 * therefore wait on the armed and holding flags instead of a fixed time. Each test gets a pane of
 * its own, but the frame length set through FrameGate is shared.
 */
#include "activity/FrameGate.h"
#include "activity/Taskloom_ActivityList.h"
#include "activity/Taskloom_ActivityListItem.h"
#include "activity/widgets/ActivityContainer.h"
#include "activity/widgets/Taskloom_ActivityListView.h"
#include "platform/JobTestSupport.h"

#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>

#include <gtest/gtest.h>

using JobTestSupport::RunUntil;

namespace {
class ActivityPaneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mPane = std::make_unique<ActivityContainer>();
        // A child of a hidden window never reports itself visible, and several tests check
        // isVisible().
        mPane->show();
    }

    // Waits until no flush is armed, so one call covers all the flushes of a large batch. With
    // nothing pending the condition holds from the start.
    bool Flushed()
    {
        return RunUntil([&] { return !mPane->IsLogFlushArmed(); });
    }
    QString Log() const { return mPane->TextArea1()->toPlainText(); }

    std::unique_ptr<ActivityContainer> mPane;
};
} // namespace

TEST_F(ActivityPaneTest, LinesOfABurstReachTheLogInOneFlush)
{
    mPane->AddLine(QStringLiteral("codesign --sign - A"));
    mPane->AddLine(QString());
    mPane->AddLine(QStringLiteral("A: replacing existing signature"));
    // Pending lines each end in a carriage return, an empty line included. The text area gives the
    // same breaks back as newlines.
    EXPECT_EQ(mPane->NextLogLine(), QStringLiteral("codesign --sign - A\r\rA: replacing existing signature\r"));
    EXPECT_TRUE(Log().isEmpty()) << "the view changes only when the timer fires";
    ASSERT_TRUE(Flushed());
    EXPECT_EQ(mPane->LogFlushCount(), 1);
    EXPECT_EQ(Log(), QStringLiteral("codesign --sign - A\n\nA: replacing existing signature\n"));
    EXPECT_TRUE(mPane->NextLogLine().isEmpty());
}

TEST_F(ActivityPaneTest, AHugeBatchArrivesInPiecesThatAddUpToTheSameText)
{
    const QString line(999, QLatin1Char('x'));
    // Each line is 1000 characters with its newline. The count makes two full flushes and ten
    // lines more, which is why three flushes are expected below.
    const int lines = static_cast<int>(ActivityContainer::LogFlushLimit / 1000) * 2 + 10;
    QString expected;
    for (int i = 0; i < lines; ++i) {
        // The number in front makes each line different at the same length of 999, so a lost,
        // doubled or swapped piece would show in the comparison.
        const QString numbered = QString::number(i) + line.left(999 - QString::number(i).size());
        mPane->AddLine(numbered);
        expected += numbered + QLatin1Char('\n');
    }
    ASSERT_TRUE(Flushed());
    EXPECT_EQ(mPane->LogFlushCount(), 3);
    EXPECT_EQ(Log(), expected);
}

TEST_F(ActivityPaneTest, ClearEmptiesTheLogAndPendingLinesFollowAtTheTop)
{
    mPane->AddLine(QStringLiteral("old"));
    ASSERT_TRUE(Flushed());
    mPane->AddLine(QStringLiteral("pending"));
    // Clear empties only the view. The pending line is not in it yet, so it survives and becomes
    // the first line of the emptied log.
    mPane->PushButton1()->click();
    EXPECT_TRUE(Log().isEmpty());
    ASSERT_TRUE(Flushed());
    EXPECT_EQ(Log(), QStringLiteral("pending\n"));
}

TEST_F(ActivityPaneTest, EachFlushScrollsTheLogToItsEnd)
{
    for (int i = 0; i < 200; ++i)
        mPane->AddLine(QStringLiteral("line %1").arg(i));
    ASSERT_TRUE(Flushed());
    QScrollBar* scroller = mPane->TextArea1()->verticalScrollBar();
    ASSERT_GT(scroller->maximum(), 0);
    EXPECT_EQ(scroller->value(), scroller->maximum());
    // Moved away from the end first, so that the last check can pass only if the flush itself
    // scrolls.
    scroller->setValue(0);
    mPane->AddLine(QStringLiteral("one more"));
    ASSERT_TRUE(Flushed());
    EXPECT_EQ(scroller->value(), scroller->maximum());
}

TEST_F(ActivityPaneTest, LinesAfterTheWindowClosedAreDropped)
{
    mPane->AddLine(QStringLiteral("shown"));
    ASSERT_TRUE(Flushed());
    mPane->AddLine(QStringLiteral("pending at close"));
    // Closing drops what was pending and refuses what comes later, so neither of the two lines may
    // appear.
    mPane->Event_Close();
    mPane->AddLine(QStringLiteral("after close"));
    EXPECT_TRUE(mPane->NextLogLine().isEmpty());
    // No flag announces that nothing happened; the short wait gives a flush left armed by mistake
    // time to fire.
    QTest::qWait(30);
    EXPECT_EQ(Log(), QStringLiteral("shown\n"));
}

TEST_F(ActivityPaneTest, SplitterBandIsTheTwoRowsAboveTheLog)
{
    const int logTop = mPane->TextArea1()->y();
    // The rows run from above the band, through it, to below, so the cursor's reset on leaving is
    // checked as well as its change.
    for (int y : {logTop - 4, logTop - 3, logTop - 2, logTop - 1, logTop, logTop + 1}) {
        mPane->Event_MouseMove(10, y);
        // The attribute tells that the pane has a cursor of its own; cursor() also answers when
        // none is set.
        const bool splitter = mPane->testAttribute(Qt::WA_SetCursor) && mPane->cursor().shape() == Qt::SplitVCursor;
        EXPECT_EQ(splitter, y == logTop - 2 || y == logTop - 1) << "row " << y - logTop;
    }
}

TEST_F(ActivityPaneTest, DraggingTheBandMovesTheLogsTopAndTheListsBottom)
{
    QWidget* list = mPane->ActivityListView();
    QPlainTextEdit* log = mPane->TextArea1();
    const int buttonTop = mPane->PushButton1()->y();

    // A press five pixels inside the log is not taken, so the drag after it has nothing to move.
    EXPECT_FALSE(mPane->Event_MouseDown(10, log->y() + 5));
    mPane->Event_MouseDrag(10, 150);
    EXPECT_EQ(log->y(), 296) << "a press outside the band moves nothing";

    EXPECT_TRUE(mPane->Event_MouseDown(10, log->y() - 1));
    mPane->Event_MouseDrag(10, 150);
    // The log's top goes to the pointer's y itself, not by the distance from the press: the press
    // was at 295 and the drag ends at 150.
    EXPECT_EQ(log->y(), 150);
    // QRect's bottom() is the last row inside the rectangle, hence the + 1 to compare it with the
    // button's top.
    EXPECT_EQ(log->geometry().bottom() + 1, buttonTop);
    EXPECT_EQ(list->height(), 150);

    // The same press still holds, and a pointer far below the pane is limited to the button's top.
    // The log shrinks to nothing and the list takes all the height above the button.
    mPane->Event_MouseDrag(10, 5000);
    EXPECT_EQ(log->height(), 0) << "kept above the Clear button";
    EXPECT_EQ(list->height(), buttonTop);
}

TEST_F(ActivityPaneTest, RunningRowsGetARealBarAndEndedRowsLoseIt)
{
    Taskloom_ActivityList* list = mPane->Taskloom_ActivityList1();
    Taskloom_ActivityListView* view = mPane->ActivityListView();
    auto row = Taskloom_ActivityListItem::Create(list);
    row->SetCancelable(true);
    row->SetProgress(0.3);
    // While the row runs, the view catches up at the end of its frame.
    ASSERT_TRUE(RunUntil(
        [&] { return view->ProgressBarOf(row.get()) && !list->IsRefreshArmed() && !view->IsHoldingChanges(); }));
    QProgressBar* bar = view->ProgressBarOf(row.get());
    EXPECT_TRUE(bar->isVisible());
    // The bar counts in thousandths: 0.3 shows as 300.
    EXPECT_EQ(bar->value(), 300);
    EXPECT_EQ(bar->geometry(), QRect(15, row->Top() + 20, row->Width() - 35, 20));

    // A click on the cancel glyph reaches the row through the canvas.
    QTest::mouseClick(view->ViewContainer(), Qt::LeftButton, {}, QPoint(row->Width() - 10, row->Top() + 30));
    EXPECT_TRUE(row->Canceled());

    // Taken while the bar exists: the pointer turns null when the bar is deleted, which the raw
    // pointer could not tell.
    QPointer<QProgressBar> watch(bar);
    // The click only marked the row as cancelled; this call ends it, and then its bar goes and the
    // Clear button appears.
    row->DoCancel();
    ASSERT_TRUE(RunUntil([&] { return watch.isNull() && !list->IsRefreshArmed(); }));
    EXPECT_TRUE(view->ClearListButton()->isVisible());
    view->ClearListButton()->click();
    EXPECT_TRUE(list->ProcessItems().isEmpty());
    EXPECT_FALSE(view->ClearListButton()->isVisible());
}

TEST_F(ActivityPaneTest, WhileAJobRunsTheViewsCatchUpOnceAFrameAndAtOnceWhenItEnds)
{
    // A frame longer than the test: whatever shows before the end was let through, not timed out.
    FrameGate::SetFrameMs(60 * 60 * 1000);
    // The frame length outlives the test, so the guard puts it back to 0 also when an ASSERT
    // returns early.
    const auto restore = qScopeGuard([] { FrameGate::SetFrameMs(0); });
    Taskloom_ActivityList* list = mPane->Taskloom_ActivityList1();
    Taskloom_ActivityListView* view = mPane->ActivityListView();
    auto row = Taskloom_ActivityListItem::Create(list);
    ASSERT_TRUE(RunUntil([&] { return view->ProgressBarOf(row.get()) && !list->IsRefreshArmed(); }));
    // Counted only after the new row's bar is there, so the first display is not mistaken for a
    // repaint during the run.
    const int repaints = view->RepaintRequestCount();

    // Refresh passes of the list and flushes of the log go on; the views wait for the frame.
    for (const double progress : {0.5, 0.7}) {
        // Read before the change, so the wait below ends only on a pass made after it.
        const int passes = list->DisplayPassCount();
        row->SetProgress(progress);
        ASSERT_TRUE(RunUntil([&] { return list->DisplayPassCount() > passes; }));
    }
    EXPECT_TRUE(view->IsHoldingChanges());
    EXPECT_EQ(view->RepaintRequestCount(), repaints);
    // 0.7 would show as 700; the list has made its pass, but the bar still waits for the frame.
    EXPECT_NE(view->ProgressBarOf(row.get())->value(), 700);
    for (const QString& line : {QStringLiteral("first"), QStringLiteral("second")}) {
        mPane->AddLine(line);
        ASSERT_TRUE(Flushed());
    }
    EXPECT_EQ(Log(), QStringLiteral("first\nsecond\n")) << "the lines go in at each flush";
    EXPECT_TRUE(mPane->IsLogRepaintHeld());
    // The text is already in the log, but with updates off the widget does not repaint.
    EXPECT_FALSE(mPane->TextArea1()->updatesEnabled());

    row->DoFinish(QStringLiteral("Finished"), QString());
    // The hour-long frame cannot have run out, so it is the row's end that releases both views.
    ASSERT_TRUE(RunUntil([&] { return !view->IsHoldingChanges() && !mPane->IsLogRepaintHeld(); }));
    EXPECT_GT(view->RepaintRequestCount(), repaints);
    EXPECT_TRUE(mPane->TextArea1()->updatesEnabled());
    EXPECT_EQ(view->ProgressBarOf(row.get()), nullptr) << "the ended row shows as ended";
}

TEST_F(ActivityPaneTest, PaneGivesItsListItsOwnLook)
{
    Taskloom_ActivityList* list = mPane->Taskloom_ActivityList1();
    EXPECT_EQ(list->ItemBGColor1(), QColor(254, 255, 254));
    EXPECT_EQ(list->ItemBGColor2(), QColor(236, 236, 236));
    EXPECT_EQ(list->ProgressLabelAlign(), 1);
    EXPECT_FALSE(list->AutoClearList());
    EXPECT_EQ(mPane->PushButton1()->text(), QStringLiteral("Clear"));
    EXPECT_TRUE(mPane->TextArea1()->isReadOnly());
}
