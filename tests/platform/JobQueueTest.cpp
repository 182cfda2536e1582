/*
 * Runs a job queue through its whole cycle: factories go in through Submit, each job is built and
 * run in turn, and the task that Submit returns gives the outcome. Jobs made by the fixture write
 * to one shared log and counter, from which the tests read order and overlap. Sleeps are scaled to
 * zero before each test, and only the stop test puts real time back, because it needs a job that
 * is still asleep.
 */
#include "platform/JobQueue.h"
#include "common/HangCeiling.h"
#include "platform/JobDelay.h"
#include "platform/JobTestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace JobTestSupport;
using PlainJob = TestJob<Job>;

namespace {
class JobQueueTest : public ::testing::Test
{
protected:
    void SetUp() override { JobDelay::SetScale(0); }

    // A job that notes its start and end around a few steps, and ends as told.
    JobQueue::Factory Noting(const QString& name, bool succeeds = true)
    {
        // Both lambdas hold the fixture pointer, so the queue has to be gone before the fixture
        // is; a queue local to the test body is.
        return [this, name, succeeds] {
            return std::make_unique<PlainJob>([this, name, succeeds](PlainJob& self) -> QCoro::Task<bool> {
                mLog << name + QStringLiteral(" start");
                ++mRunning;
                // Keeps the peak, not the current count: if two jobs overlapped, it would stay at
                // 2 after both had ended.
                mMostAtOnce = qMax(mMostAtOnce, mRunning);
                for (int i = 0; i < 3; ++i)
                    co_await self.Sleep(5);
                --mRunning;
                mLog << name + QStringLiteral(" end");
                co_return succeeds;
            });
        };
    }

    QStringList mLog;
    int mRunning = 0;
    int mMostAtOnce = 0;
};
} // namespace

TEST_F(JobQueueTest, JobsRunOneAtATimeInTheOrderAskedFor)
{
    JobQueue queue;
    QSignalSpy ended(&queue, &JobQueue::jobEnded);
    auto a = queue.Submit(Noting(QStringLiteral("update")));
    auto b = queue.Submit(Noting(QStringLiteral("sign"), false));
    auto c = queue.Submit(Noting(QStringLiteral("package")));
    EXPECT_TRUE(queue.IsBusy());

    // Awaiting the last job first lets the whole log be checked at once; the two earlier tasks
    // still hold their outcomes afterwards.
    EXPECT_EQ(Await(std::move(c)), JobOutcome::Succeeded);
    EXPECT_EQ(mLog, (QStringList{QStringLiteral("update start"), QStringLiteral("update end"),
                                 QStringLiteral("sign start"), QStringLiteral("sign end"),
                                 QStringLiteral("package start"), QStringLiteral("package end")}));
    EXPECT_EQ(mMostAtOnce, 1);
    EXPECT_EQ(Await(std::move(a)), JobOutcome::Succeeded);
    EXPECT_EQ(Await(std::move(b)), JobOutcome::Failed);
    ASSERT_EQ(ended.size(), 3);
    // The second argument of the signal is the outcome, and entry 1 belongs to "sign", the job
    // told to fail.
    EXPECT_EQ(ended.at(1).at(1).value<JobOutcome>(), JobOutcome::Failed);
    EXPECT_FALSE(queue.IsBusy());
}

TEST_F(JobQueueTest, AJobIsMadeOnlyWhenItsTurnComes)
{
    JobQueue queue;
    QString setting = QStringLiteral("before");
    QString seenBySecond;
    queue.Submit([&] {
        return std::make_unique<PlainJob>([&](PlainJob& self) -> QCoro::Task<bool> {
            co_await self.Yield();
            setting = QStringLiteral("changed by the first job");
            co_return true;
        });
    });
    // If Submit called this factory straight away, it would copy "before", since the first job
    // changes the setting only after a yield.
    auto second = queue.Submit([&] {
        seenBySecond = setting;
        return std::make_unique<PlainJob>();
    });
    EXPECT_EQ(Await(std::move(second)), JobOutcome::Succeeded);
    EXPECT_EQ(seenBySecond, QStringLiteral("changed by the first job"));
}

TEST_F(JobQueueTest, ARequestWithoutAJobEndsAsNotRunAndTheNextOneStillRuns)
{
    JobQueue queue;
    auto none = queue.Submit([] { return std::unique_ptr<Job>(); });
    auto next = queue.Submit(Noting(QStringLiteral("next")));
    EXPECT_EQ(Await(std::move(none)), JobOutcome::NotRun);
    EXPECT_EQ(Await(std::move(next)), JobOutcome::Succeeded);
}

TEST_F(JobQueueTest, StopEndsTheRunningJobAndDropsTheWaitingOnes)
{
    // At scale 0 the long sleep would be over at once and there would be nothing left to stop.
    JobDelay::SetScale(1);
    JobQueue queue;
    bool laterRan = false;
    auto running = queue.Submit([] {
        return std::make_unique<PlainJob>([](PlainJob& self) -> QCoro::Task<bool> {
            co_await self.Sleep(2 * HangCeilingMs);
            co_return true;
        });
    });
    auto waiting = queue.Submit([&] {
        laterRan = true;
        return std::make_unique<PlainJob>();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return queue.Current() != nullptr; }, HangCeilingMs));

    bool stopped = false;
    // The coroutine reaches its captures through this closure, so the closure must be a named
    // variable that outlives it.
    auto stop = [&]() -> QCoro::Task<> {
        co_await queue.Stop();
        stopped = true;
    };
    auto stopping = stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stopped; }, HangCeilingMs));
    EXPECT_FALSE(queue.IsBusy());
    EXPECT_EQ(Await(std::move(running)), JobOutcome::Stopped);
    EXPECT_EQ(Await(std::move(waiting)), JobOutcome::NotRun);
    // Gives a factory that was called late the time to show itself.
    QTest::qWait(10);
    EXPECT_FALSE(laterRan);
}
