/*
 * Checks the life of a single job: Start runs the body up to its first suspension, the event loop
 * carries it on, and the outcome says whether it returned true, returned false or threw, or was
 * stopped. Each test passes the body as a lambda and records progress in locals captured by
 * reference, which are declared before the job so that they outlive it. Sleep scaling and the
 * failure handler are shared by the whole process, so the fixture resets them around the tests.
 */
#include "platform/Job.h"
#include "common/HangCeiling.h"
#include "platform/JobDelay.h"
#include "platform/JobTestSupport.h"
#include "support/Failure.h"

#include <QElapsedTimer>
#include <QThread>
#include <QThreadPool>

#include <atomic>

#include <gtest/gtest.h>

using namespace JobTestSupport;
using PlainJob = TestJob<Job>;

namespace {
class JobTest : public ::testing::Test
{
protected:
    void SetUp() override { JobDelay::SetScale(0); }
    void TearDown() override
    {
        // Tests here raise the scale to 1 and install handlers that may refer to their own locals;
        // neither may reach the next test.
        JobDelay::SetScale(0);
        SetUnexpectedFailureHandler({});
    }
};
} // namespace

TEST_F(JobTest, StartReturnsAtTheFirstStepAndTheRestRunsOnTheEventLoop)
{
    QStringList steps;
    PlainJob job([&](PlainJob& self) -> QCoro::Task<bool> {
        steps << QStringLiteral("before");
        co_await self.Yield();
        steps << QStringLiteral("after");
        co_return true;
    });
    job.Start();
    // No event loop has run yet, so "before" can only have been added inside Start itself.
    EXPECT_EQ(steps, QStringList{QStringLiteral("before")});
    EXPECT_TRUE(job.IsRunning());
    ASSERT_TRUE(WaitUntilEnded(job));
    EXPECT_EQ(steps, (QStringList{QStringLiteral("before"), QStringLiteral("after")}));
    EXPECT_EQ(job.Outcome(), JobOutcome::Succeeded);
}

TEST_F(JobTest, OutcomeFollowsHowRunEnded)
{
    // The throwing case below reaches this handler; an empty one keeps the expected failure quiet.
    SetUnexpectedFailureHandler([](const std::exception&, const QString&) {});
    struct Case
    {
        const char* name;
        std::function<QCoro::Task<bool>(PlainJob&)> body;
        JobOutcome expected;
    };
    const Case cases[] = {
        {"true", [](PlainJob&) -> QCoro::Task<bool> { co_return true; }, JobOutcome::Succeeded},
        {"false", [](PlainJob&) -> QCoro::Task<bool> { co_return false; }, JobOutcome::Failed},
        {"failure after a step",
         [](PlainJob& self) -> QCoro::Task<bool> {
             co_await self.Yield();
             // Thrown after a yield, so the exception comes up while the event loop is resuming
             // the body, not inside Start.
             throw Failure(QStringLiteral("broken"));
         },
         JobOutcome::Failed},
    };
    for (const Case& c : cases) {
        PlainJob job(c.body);
        job.Start();
        ASSERT_TRUE(WaitUntilEnded(job)) << c.name;
        EXPECT_EQ(job.Outcome(), c.expected) << c.name;
    }
}

TEST_F(JobTest, UnexpectedFailureIsReportedWithTheJobsLocation)
{
    QString reported;
    SetUnexpectedFailureHandler([&](const std::exception&, const QString& location) { reported = location; });
    PlainJob job([](PlainJob& self) -> QCoro::Task<bool> {
        co_await self.Yield();
        throw Failure(QStringLiteral("broken"));
    });
    job.Start();
    ASSERT_TRUE(WaitUntilEnded(job));
    // The body names no location, so this text comes from the job itself.
    EXPECT_EQ(reported, QStringLiteral("Job.Run"));
}

TEST_F(JobTest, DelayScaleDecidesHowLongSleepsLast)
{
    // The result is the product, but never below zero: 100 at 0.5 gives 50, while -5 at 1 and 100
    // at -2 both give 0.
    const struct
    {
        int ms;
        double scale;
        int expected;
    } cases[] = {{100, 1, 100}, {100, 0, 0}, {100, 0.5, 50}, {-5, 1, 0}, {100, -2, 0}};
    for (const auto& c : cases) {
        JobDelay::SetScale(c.scale);
        EXPECT_EQ(JobDelay::Scaled(c.ms), c.expected) << c.ms << " ms at " << c.scale;
    }

    // Fifty sleeps as long as the whole wait: at scale 0 they cost nothing.
    JobDelay::SetScale(0);
    PlainJob quick([](PlainJob& self) -> QCoro::Task<bool> {
        for (int i = 0; i < 50; ++i)
            co_await self.Sleep(HangCeilingMs);
        co_return true;
    });
    quick.Start();
    ASSERT_TRUE(WaitUntilEnded(quick)) << "sleeps at scale 0 waited";

    JobDelay::SetScale(1);
    PlainJob slow([](PlainJob& self) -> QCoro::Task<bool> {
        co_await self.Sleep(60);
        co_return true;
    });
    QElapsedTimer clock;
    clock.start();
    slow.Start();
    ASSERT_TRUE(WaitUntilEnded(slow));
    // Five milliseconds less than the sleep, so that a timer firing slightly early does not fail
    // the test.
    EXPECT_GE(clock.elapsed(), 55);
}

TEST_F(JobTest, StopEndsASleepingJobAtOnceWithoutRunningItsNextStep)
{
    JobDelay::SetScale(1);
    bool woke = false;
    // A sleep longer than the wait: only a stop that ends it lets the wait succeed.
    PlainJob job([&](PlainJob& self) -> QCoro::Task<bool> {
        co_await self.Sleep(2 * HangCeilingMs);
        woke = true;
        co_return true;
    });
    job.Start();
    // Await gives up after the hang ceiling, half the length of the sleep, so an empty result
    // means that the stop did not cut the sleep short.
    const std::optional<JobOutcome> outcome = Await(job.Stop());
    ASSERT_TRUE(outcome.has_value()) << "the stop waited for the sleep";
    EXPECT_EQ(*outcome, JobOutcome::Stopped);
    EXPECT_FALSE(woke);
}

TEST_F(JobTest, StopBeforeStartMeansTheJobNeverRuns)
{
    bool ran = false;
    PlainJob job([&](PlainJob&) -> QCoro::Task<bool> {
        ran = true;
        co_return true;
    });
    // The request is remembered until Start, which then ends the job without entering the body. No
    // event loop is needed, so the checks follow directly.
    job.RequestStop();
    job.Start();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(job.HasEnded());
    EXPECT_EQ(job.Outcome(), JobOutcome::Stopped);
}

TEST_F(JobTest, WaitForEndGivesTheOutcomeToEveryWaiter)
{
    PlainJob job([](PlainJob& self) -> QCoro::Task<bool> {
        co_await self.Yield();
        co_return false;
    });
    job.Start();
    auto first = Await(job.WaitForEnd());
    // By now the job has ended, so this wait begins too late to see the end happen and must be
    // given the stored outcome.
    auto second = Await(job.WaitForEnd());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, JobOutcome::Failed);
    EXPECT_EQ(*second, JobOutcome::Failed);
}

TEST_F(JobTest, SuspendedJobWaitsAtItsNextStepUntilResumed)
{
    int steps = 0;
    PlainJob job([&](PlainJob& self) -> QCoro::Task<bool> {
        // The counter lives outside the body so the test can watch it, and a thousand steps leave
        // work to hold back when Suspend is called.
        for (; steps < 1000; ++steps)
            co_await self.Yield();
        co_return true;
    });
    job.Start();
    job.Suspend();
    QTest::qWait(30);
    // The count is taken after a first wait, so a step already on its way when Suspend was called
    // does not count as movement.
    const int held = steps;
    QTest::qWait(30);
    EXPECT_EQ(steps, held);
    EXPECT_FALSE(job.HasEnded());
    job.Resume();
    ASSERT_TRUE(WaitUntilEnded(job));
    EXPECT_EQ(job.Outcome(), JobOutcome::Succeeded);
}

TEST_F(JobTest, RunOffThreadRunsElsewhereAndBringsBackResultOrFailure)
{
    QThread* workThread = nullptr;
    int result = 0;
    QString failure;
    PlainJob job([&](PlainJob& self) -> QCoro::Task<bool> {
        result = co_await self.RunOffThread([&] {
            workThread = QThread::currentThread();
            return 6 * 7;
        });
        try {
            // The exception is thrown on the worker thread but comes out of the co_await, so the
            // body can catch it like a local one and still succeed.
            co_await self.RunOffThread([] { throw Failure(QStringLiteral("disk full")); });
        } catch (const Failure& e) {
            failure = QString::fromUtf8(e.what());
        }
        co_return true;
    });
    job.Start();
    ASSERT_TRUE(WaitUntilEnded(job));
    EXPECT_EQ(result, 42);
    EXPECT_NE(workThread, nullptr);
    EXPECT_NE(workThread, QThread::currentThread());
    EXPECT_EQ(failure, QStringLiteral("disk full"));
    EXPECT_EQ(job.Outcome(), JobOutcome::Succeeded);
}

TEST_F(JobTest, OffThreadWorkLeavesQtsGlobalPoolToThePainting)
{
    // The raster engine splits a repaint over Qt's global pool and waits for it: a job's file work
    // there would hold the GUI thread until a thread came free.
    std::atomic<int> onGlobalPool{0};
    std::atomic<int> ran{0};
    // Runs once through each of the two ways off the thread, hence two runs in all. The counters
    // are atomic because this executes on worker threads.
    const auto work = [&] {
        onGlobalPool += QThreadPool::globalInstance()->contains(QThread::currentThread()) ? 1 : 0;
        ++ran;
    };
    PlainJob job([&](PlainJob& self) -> QCoro::Task<bool> {
        co_await self.RunOffThread(work);
        QFuture<void> started = self.StartOffThread(work);
        // The future is checked again after each wait, so the body goes on only once the work has
        // finished, whatever ended the wait.
        while (!started.isFinished())
            co_await self.WaitForStarted();
        co_return true;
    });
    job.Start();
    ASSERT_TRUE(WaitUntilEnded(job));
    EXPECT_EQ(ran, 2);
    EXPECT_EQ(onGlobalPool, 0);
}

// Work and requests that own resources are handed over as named values; every copy the steps make
// is released again (a by-value step once left one behind, and temporaries across a co_await are
// released twice by GCC 12, which the steps' reference parameters avoid).
TEST_F(JobTest, StepsReleaseWhatTheyCopyOfNamedValues)
{
    struct Counted
    {
        // Adds one for each object made or copied and takes one away for each destroyed, so any
        // copy left behind keeps the total above zero.
        explicit Counted(int& live) : Live(&live) { ++*Live; }
        Counted(const Counted& other) : Live(other.Live) { ++*Live; }
        ~Counted() { --*Live; }
        int* Live;
    };
    int live = 0;
    QString path;
    ToolResult tool;
    PlainJob job([&](PlainJob& self) -> QCoro::Task<bool> {
        const Counted counted(live);
        const QString text = QStringLiteral("captured by value");
        // Captures by value on purpose: each copy of this lambda also copies the counted object.
        const auto work = [counted, text] { return text; };
        const QString got = co_await self.RunOffThread(work);
        path = got;
        ToolRequest request;
        // No such program exists, so the tool fails to start and the request's path through a
        // failed start is covered too.
        request.Program = QStringLiteral("/nonexistent/tool");
        request.Arguments = {text};
        const ToolResult ran = co_await self.RunTool(request);
        tool = ran;
        co_return true;
    });
    job.Start();
    ASSERT_TRUE(WaitUntilEnded(job));
    EXPECT_EQ(path, QStringLiteral("captured by value"));
    EXPECT_TRUE(tool.DidNotStart());
    // Read while the job object is still alive, so a copy kept inside it would be counted as well.
    EXPECT_EQ(live, 0);
}

TEST_F(JobTest, StopDuringOffThreadWorkEndsTheJobWhenTheWorkReturns)
{
    std::atomic<bool> release{false};
    bool continued = false;
    PlainJob job([&](PlainJob& self) -> QCoro::Task<bool> {
        co_await self.RunOffThread([&] {
            // The flag is atomic because the test thread sets it while a worker thread polls it.
            while (!release)
                QThread::msleep(2);
        });
        continued = true;
        co_return true;
    });
    job.Start();
    // Start has already run the body up to the off-thread call, so the stop arrives while the job
    // is waiting for that work.
    job.RequestStop();
    QTest::qWait(20);
    EXPECT_FALSE(job.HasEnded()) << "the pool thread cannot be interrupted";
    // The check above is an EXPECT so that this line is reached even when it fails; otherwise the
    // worker would loop on with nothing to release it.
    release = true;
    ASSERT_TRUE(WaitUntilEnded(job));
    EXPECT_FALSE(continued);
    EXPECT_EQ(job.Outcome(), JobOutcome::Stopped);
}
