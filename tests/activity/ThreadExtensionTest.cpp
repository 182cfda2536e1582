/*
 * Drives jobs through their reporting calls and checks the rows these leave in an activity list. A
 * static table links each job to its rows: a report goes to the job's first binding, or makes one
 * if there is none, and ending the row removes that binding. Rows are awaited before they are
 * read, since they need not be there when the call returns. Because the table is shared by the
 * whole process, tests count one job's entries or compare sizes before and after.
 */
#include "activity/ActivityTestSupport.h"
#include "activity/Taskloom_ThreadExtension.h"
#include "common/HangCeiling.h"
#include "platform/JobDelay.h"

using JobTestSupport::RunUntil;
using ReportingJob = JobTestSupport::TestJob<Taskloom_ThreadExtension>;

namespace {
class ThreadExtensionTest : public ActivityListTest
{
protected:
    void SetUp() override
    {
        ActivityListTest::SetUp();
        JobDelay::SetScale(0);
    }

    // Matches by address, so the result is 0 for an unbound job and 2 for one bound twice.
    qsizetype BindingsOf(const Taskloom_ThreadExtension& job) const
    {
        qsizetype count = 0;
        for (const auto& binding : Taskloom_ThreadExtension::ThreadRefs())
            count += binding.Thread == &job ? 1 : 0;
        return count;
    }

    // Waits for exactly this many rows. A surplus row fails the test just as a missing one does.
    bool ListHas(qsizetype rows)
    {
        return RunUntil([&] { return mList->ProcessItems().size() == rows; });
    }
};
} // namespace

TEST_F(ThreadExtensionTest, ReportingWithoutBindingFirstUsesTheOldestLiveList)
{
    // The fixture made mList earlier, which makes it the older of the two live lists.
    auto newer = MakeShownList(QSize(400, 200));
    ReportingJob job;
    job.SetProgressText(QStringLiteral("Copying icons"));
    ASSERT_TRUE(ListHas(1));
    EXPECT_EQ(newer->ProcessItems().size(), 0);
    EXPECT_EQ(mList->ProcessItems().first()->ProgressLabel(), QStringLiteral("Copying icons"));
    job.Finish();
}

TEST_F(ThreadExtensionTest, ReportingAfterTheEndBindsASecondRow)
{
    ReportingJob job;
    job.SetActivityList(mList.get());
    job.SetLabel(QStringLiteral("Update App Bundle"));
    job.Finish();
    EXPECT_EQ(BindingsOf(job), 0);
    // Finish removed the binding, so this report cannot reach the ended row and opens another. The
    // first keeps its "Finished" text.
    job.SetProgressText(QStringLiteral("late"));
    ASSERT_TRUE(ListHas(2));
    EXPECT_EQ(mList->ProcessItems().at(0)->ProgressLabel(), QStringLiteral("Finished"));
    EXPECT_EQ(mList->ProcessItems().at(1)->ProgressLabel(), QStringLiteral("late"));
    EXPECT_TRUE(mList->ProcessItems().at(1)->Running);
    job.Cancel();
}

TEST_F(ThreadExtensionTest, AJobBoundTwiceReportsToItsFirstRowUntilThatEnds)
{
    ReportingJob job;
    job.SetActivityList(mList.get());
    // Binding again adds a second entry and row even for the same list; it does not replace the
    // first.
    job.SetActivityList(mList.get());
    ASSERT_TRUE(ListHas(2));
    job.SetLabel(QStringLiteral("first"));
    job.Finish();
    // The first Finish ended only the first row, so the second binding now comes first and takes
    // this label.
    job.SetLabel(QStringLiteral("second"));
    EXPECT_EQ(mList->ProcessItems().at(0)->Label(), QStringLiteral("first"));
    EXPECT_EQ(mList->ProcessItems().at(1)->Label(), QStringLiteral("second"));
    job.Finish();
    EXPECT_EQ(BindingsOf(job), 0);
}

TEST_F(ThreadExtensionTest, FinishAndCancelEndTheRowAndUnbind)
{
    ReportingJob finished, withMessage, cancelled;
    for (ReportingJob* job : {&finished, &withMessage, &cancelled}) {
        job->SetActivityList(mList.get());
        job->SetCancelable(true);
        job->SetProgress(-1);
    }
    finished.Finish();
    withMessage.Finish(QStringLiteral("Installer built"), QStringLiteral("/tmp/App.pkg"));
    cancelled.Cancel();
    ASSERT_TRUE(ListHas(3));
    const auto& rows = mList->ProcessItems();
    EXPECT_EQ(rows.at(0)->ProgressLabel(), QStringLiteral("Finished"));
    EXPECT_TRUE(rows.at(0)->TheFile().isEmpty());
    EXPECT_EQ(rows.at(1)->ProgressLabel(), QStringLiteral("Installer built"));
    EXPECT_EQ(rows.at(1)->TheFile(), QStringLiteral("/tmp/App.pkg"));
    EXPECT_EQ(rows.at(2)->ProgressLabel(), QStringLiteral("Cancelled"));
    for (ReportingJob* job : {&finished, &withMessage, &cancelled})
        EXPECT_EQ(BindingsOf(*job), 0);

    // Even a question binds an unbound job. The new row was never cancelled, so the answer is
    // false although the job's earlier row was, and the count goes from 0 to 1.
    EXPECT_FALSE(cancelled.Canceled()) << "asks a fresh row";
    EXPECT_EQ(BindingsOf(cancelled), 1);
    cancelled.Remove();
}

TEST_F(ThreadExtensionTest, RemoveOnAnUnboundJobDoesNothingAndFinishMakesAnEndedRow)
{
    ReportingJob job;
    const size_t before = Taskloom_ThreadExtension::ThreadRefs().size();
    job.Remove();
    EXPECT_EQ(Taskloom_ThreadExtension::ThreadRefs().size(), before);
    // With no binding to end, Finish first makes a row and then ends it, which is why its label is
    // empty.
    job.Finish();
    ASSERT_TRUE(ListHas(1));
    EXPECT_EQ(mList->ProcessItems().first()->Label(), QString());
    EXPECT_EQ(mList->ProcessItems().first()->ProgressLabel(), QStringLiteral("Finished"));
}

TEST_F(ThreadExtensionTest, PauseButtonSuspendsTheJobAndResumeLetsItGoOn)
{
    // The job body captures these by reference. They are declared before the job so that they
    // outlive it.
    int steps = 0;
    bool enough = false;
    ReportingJob job([&](ReportingJob& self) -> QCoro::Task<bool> {
        self.SetActivityList(mList.get());
        self.SetPauseable(true);
        for (; !enough; ++steps)
            co_await self.Yield();
        self.Finish();
        co_return true;
    });
    job.Start();
    ASSERT_TRUE(ListHas(1));
    RowPointer row = mList->ProcessItems().first();
    row->SetPaused(true);
    EXPECT_EQ(row->ProgressLabel(), QStringLiteral("Paused"));
    EXPECT_TRUE(job.IsSuspended());
    const int held = steps;
    // The event loop runs during this wait, so a job that was not suspended would go on counting
    // steps.
    QTest::qWait(20);
    EXPECT_EQ(steps, held);
    row->SetPaused(false);
    ASSERT_TRUE(RunUntil([&] { return steps > held; }));
    // Without this the body would keep yielding and the job would never end.
    enough = true;
    ASSERT_TRUE(JobTestSupport::WaitUntilEnded(job));
    EXPECT_EQ(row->ProgressLabel(), QStringLiteral("Finished"));
}

TEST_F(ThreadExtensionTest, BindingWithNoListAliveFailsAndLeavesTheTableAlone)
{
    // Destroys the only list, leaving nothing to fall back on for a null list or a first report.
    mList.reset();
    ReportingJob job;
    const size_t before = Taskloom_ThreadExtension::ThreadRefs().size();
    EXPECT_THROW(job.SetActivityList(nullptr), Failure);
    EXPECT_THROW(job.SetProgressText(QStringLiteral("lost")), Failure);
    EXPECT_EQ(Taskloom_ThreadExtension::ThreadRefs().size(), before);
}

TEST_F(ThreadExtensionTest, RowsStillOpenWhenTheJobEndsEndAsCancelled)
{
    // Undoes the fixture's zero scale, so that the job is still asleep when Stop comes and never
    // reaches its own Finish. The row must then be closed by the end of the job itself.
    JobDelay::SetScale(1);
    ReportingJob job([&](ReportingJob& self) -> QCoro::Task<bool> {
        self.SetActivityList(mList.get());
        self.SetLabel(QStringLiteral("CodeSign App"));
        co_await self.Sleep(2 * HangCeilingMs);
        self.Finish();
        co_return true;
    });
    job.Start();
    ASSERT_TRUE(ListHas(1));
    EXPECT_EQ(JobTestSupport::Await(job.Stop()), JobOutcome::Stopped);
    RowPointer row = mList->ProcessItems().first();
    EXPECT_FALSE(row->Running);
    EXPECT_EQ(row->ProgressLabel(), QStringLiteral("Cancelled"));
    EXPECT_EQ(BindingsOf(job), 0);
}
