// A job writes 200,000 log lines of 100 characters to the Activity pane, yielding to the event
// loop every `yieldEvery` lines. Prints how many flushes reached the log view, the time, the
// longest time the event loop went without turning, and the memory afterwards.
#include "ActivityBenchSupport.h"

#include "activity/widgets/ActivityContainer.h"
#include "platform/Job.h"

#include <QApplication>
#include <QPlainTextEdit>

#include <cstdio>

namespace {
constexpr int kLines = 200000;
constexpr int kLineLength = 100;

class LoggingBenchJob final : public Job
{
public:
    LoggingBenchJob(ActivityContainer& pane, int yieldEvery) : mPane(pane), mYieldEvery(yieldEvery) {}

protected:
    QCoro::Task<bool> Run() override
    {
        const QString filler(kLineLength - 8, QLatin1Char('x'));
        for (int i = 1; i <= kLines; ++i) {
            mPane.AddLine(QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')) + filler);
            if (i % mYieldEvery == 0)
                co_await Yield();
        }
        co_return true;
    }

private:
    ActivityContainer& mPane;
    int mYieldEvery;
};
} // namespace

int main(int argc, char** argv)
{
    ActivityBench::UseOffscreenUnlessSet();
    QApplication app(argc, argv);
    const int yieldEvery = argc > 1 ? qMax(1, atoi(argv[1])) : 1;

    ActivityContainer pane;
    ActivityBench::Prepare(pane);
    const long memoryBefore = ActivityBench::MemoryKiB();

    ActivityBench::StallProbe probe;
    QElapsedTimer clock;
    clock.start();
    LoggingBenchJob job(pane, yieldEvery);
    ActivityBench::RunUntilEnded(job);
    while (pane.IsLogFlushArmed())
        ActivityBench::RunFor(5);
    const qint64 elapsed = clock.elapsed();

    const long memoryAfter = ActivityBench::MemoryKiB();
    std::printf("yield every %d lines: %d lines of %d characters in %lld ms, %d flushes, longest stall %lld ms\n",
                yieldEvery, kLines, kLineLength, static_cast<long long>(elapsed), pane.LogFlushCount(),
                static_cast<long long>(probe.LongestMs()));
    std::printf("log blocks %d, resident memory %ld KiB before, %ld KiB after (+%ld KiB), peak %ld KiB\n",
                pane.TextArea1()->document()->blockCount(), memoryBefore, memoryAfter, memoryAfter - memoryBefore,
                ActivityBench::MemoryKiB("VmHWM"));
    return 0;
}
