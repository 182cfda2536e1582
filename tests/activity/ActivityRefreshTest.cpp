/*
 * Checks how changes to rows reach the screen: a change arms one refresh, further changes join it,
 * and a display pass then carries the rows' state to their progress bars. Settle runs the event
 * loop until no refresh is armed, so tests call it before taking a baseline and again before
 * reading a bar. The counts of passes and bar writes show work that was saved, which the final
 * values alone would not reveal.
 */
#include "activity/ActivityTestSupport.h"

#include <QSignalSpy>

using ActivityRefreshTest = ActivityListTest;
using JobTestSupport::RunUntil;

TEST_F(ActivityRefreshTest, ManyRowChangesWithinOnePeriodMakeOneDisplayPass)
{
    RowPointer first = AddRow();
    RowPointer second = AddRow();
    Settle();
    QSignalSpy repaints(mList.get(), &Taskloom_ActivityList::RepaintRequested);
    const int before = mList->DisplayPassCount();
    // The loop never returns to the event loop, so the armed refresh cannot run in between. Only
    // the last values arrive: 1000/1000 gives 1000 and 1000/2000 gives 500.
    for (int i = 1; i <= 1000; ++i) {
        first->SetProgress(i / 1000.0);
        second->SetProgressLabel(QStringLiteral("item %1").arg(i % 2));
        second->SetProgress(i / 2000.0);
    }
    EXPECT_TRUE(mList->IsRefreshArmed());
    EXPECT_EQ(mList->DisplayPassCount(), before) << "no pass runs while the job reports";
    Settle();
    EXPECT_EQ(mList->DisplayPassCount(), before + 1);
    EXPECT_EQ(repaints.size(), 1);
    EXPECT_EQ(first->myProgressBar->Value(), 1000);
    EXPECT_EQ(second->myProgressBar->Value(), 500);
}

TEST_F(ActivityRefreshTest, LaterChangesDoNotPostponeAnArmedRefresh)
{
    RowPointer row = AddRow();
    Settle();
    const int before = mList->DisplayPassCount();
    row->SetProgress(0.1);
    // Keep changing the row more often than the period; were each change to restart the
    // period, the pass would never come.
    int changes = 0;
    ASSERT_TRUE(RunUntil([&] {
        // The value alternates between 0.3 and 0.2, so each call is a real change; setting the
        // same progress again would announce nothing.
        row->SetProgress(0.2 + (++changes % 2) * 0.1);
        return mList->DisplayPassCount() > before;
    }));
}

// Stripes start with the second colour: rows 0 and 2 take ItemBGColor2 and row 1 takes
// ItemBGColor1. A new stripe colour also reaches the rows already in the list, and only those of
// that stripe.
TEST_F(ActivityRefreshTest, NewRowsTakeAlternatingStripes)
{
    for (int i = 0; i < 3; ++i)
        AddRow();
    const auto& rows = mList->ProcessItems();
    EXPECT_EQ(rows.at(0)->BackColor(), mList->ItemBGColor2());
    EXPECT_EQ(rows.at(1)->BackColor(), mList->ItemBGColor1());
    EXPECT_EQ(rows.at(2)->BackColor(), mList->ItemBGColor2());

    mList->SetItemBGColor1(QColor(255, 0, 0));
    EXPECT_EQ(rows.at(1)->BackColor(), QColor(255, 0, 0));
    EXPECT_EQ(rows.at(0)->BackColor(), mList->ItemBGColor2());
}

// The bar counts in thousandths, so 0.25 becomes 250 of 1000. A negative progress sets the maximum
// to 0, and as that case comes first, the next one also shows the range being restored.
TEST_F(ActivityRefreshTest, ProgressBecomesTheBarsValueAndRange)
{
    RowPointer row = AddRow();
    const struct
    {
        double progress;
        int value;
        int maximum;
    } cases[] = {{-1, -1000, 0}, {0.25, 250, 1000}, {1, 1000, 1000}, {0, 0, 1000}};
    for (const auto& c : cases) {
        row->SetProgress(c.progress);
        Settle();
        EXPECT_EQ(row->myProgressBar->Value(), c.value) << c.progress;
        EXPECT_EQ(row->myProgressBar->Maximum(), c.maximum) << c.progress;
    }
    // A running, cancelable row's bar sits 15 px from the left and ends 20 px short of the right.
    EXPECT_EQ(row->myProgressBar->Left(), 15);
    EXPECT_EQ(row->myProgressBar->Width(), row->Width() - 35);
    EXPECT_EQ(row->myProgressBar->Top(), row->Top() + 20);
}

TEST_F(ActivityRefreshTest, AnUnchangedListWritesNothingToItsBars)
{
    RowPointer row = AddRow();
    row->SetProgress(0.5);
    Settle();
    const int writes = row->myProgressBar->WriteCount();
    // Asks for a pass although no value has changed, so any rise in the write count would be a
    // needless write.
    row->SetNeedsRedraw(true);
    Settle();
    EXPECT_EQ(row->myProgressBar->WriteCount(), writes);
}

// Five rows of 60 do not fit the height of 133, so the first is scrolled out of view. Its bar then
// follows the row's position but not its progress; 0.75 arrives as 750 only after scrolling back.
TEST_F(ActivityRefreshTest, BarOfARowOutOfViewKeepsItsValueUntilItComesBack)
{
    RowPointer top = AddRow();
    for (int i = 0; i < 4; ++i)
        AddRow();
    Settle();
    ASSERT_GT(mList->Controls().ScrollerMaximum, 0);
    ASSERT_FALSE(top->myProgressBar->Visible()) << "the list scrolled to its newest row";
    const int hiddenValue = top->myProgressBar->Value();
    top->SetProgress(0.75);
    Settle();
    EXPECT_EQ(top->myProgressBar->Value(), hiddenValue);
    EXPECT_EQ(top->myProgressBar->Top(), top->Top() + 20) << "the top is kept in step";

    mList->SetScrollerValue(0);
    Settle();
    EXPECT_TRUE(top->myProgressBar->Visible());
    EXPECT_EQ(top->myProgressBar->Value(), 750);
}

TEST_F(ActivityRefreshTest, EndedRowLosesItsBarWhenTheListTakesTheEnd)
{
    RowPointer row = AddRow();
    Settle();
    // The row drops its pointer at the end, so a second one is held to see that the bar was closed
    // as well.
    const std::shared_ptr<ActivityProgressBar> bar = row->myProgressBar;
    QSignalSpy finished(mList.get(), &Taskloom_ActivityList::ActivityFinished);
    const int passes = mList->DisplayPassCount();
    row->DoFinish();
    ASSERT_TRUE(RunUntil([&] { return finished.size() == 1; }));
    EXPECT_EQ(row->myProgressBar, nullptr) << "closed by the layout pass of the end, not the next refresh";
    EXPECT_TRUE(bar->IsClosed());
    // A refresh follows the end; on a busy machine it may already have run.
    EXPECT_TRUE(mList->IsRefreshArmed() || mList->DisplayPassCount() > passes);
}

// This list is neither realized, sized nor opened. It still adopts the row through the event loop,
// but the row stays at its initial top of -100 and no pass is counted.
TEST_F(ActivityRefreshTest, NothingIsLaidOutOrRefreshedBeforeTheListIsShown)
{
    Taskloom_ActivityList hidden;
    RowPointer row = Taskloom_ActivityListItem::Create(&hidden);
    ASSERT_TRUE(RunUntil([&] { return hidden.ProcessItems().size() == 1; }));
    row->SetProgress(0.5);
    QTest::qWait(50);
    EXPECT_EQ(hidden.DisplayPassCount(), 0);
    EXPECT_EQ(row->Top(), -100);
}
