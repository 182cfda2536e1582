// A stand-in syslog writes 5,000 lines a second for 10 s into a SysLog Monitor pane. Prints the
// longest time the event loop went without turning, the lines that arrived, the view's size and
// the memory before, after and at its peak. Run with "--seconds N" for a shorter flood.
#include "ActivityBenchSupport.h"

#include "activity/SyslogWatch.h"
#include "activity/widgets/LogMonWindow.h"
#include "platform/ToolRequest.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kLinesPerSecond = 5000;
constexpr int kBatchesPerSecond = 100;

// The stand-in itself: this program started again with --stand-in, pacing its lines by the clock.
int RunStandIn(int seconds)
{
    QElapsedTimer clock;
    clock.start();
    const int perBatch = kLinesPerSecond / kBatchesPerSecond;
    long long line = 0;
    for (int batch = 0; batch < seconds * kBatchesPerSecond; ++batch) {
        const qint64 due = qint64(batch) * 1000 / kBatchesPerSecond;
        if (const qint64 wait = due - clock.elapsed(); wait > 0)
            QThread::msleep(static_cast<unsigned long>(wait));
        for (int i = 0; i < perBatch; ++i)
            std::printf("Dec 17 03:00:00 host Sample[4242] <Notice>: message %lld of the stand-in flood\n", ++line);
        std::fflush(stdout);
    }
    std::fprintf(stderr, "stand-in wrote %lld lines in %lld ms\n", line, static_cast<long long>(clock.elapsed()));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    int seconds = 10;
    bool standIn = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--stand-in") == 0)
            standIn = true;
        else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
            seconds = qMax(1, atoi(argv[++i]));
    }
    if (standIn)
        return RunStandIn(seconds);

    ActivityBench::UseOffscreenUnlessSet();
    QApplication app(argc, argv);
    LogMonWindow pane;
    pane.resize(800, 600);
    pane.show();
    ActivityBench::RunFor(50);
    const long memoryBefore = ActivityBench::MemoryKiB();

    qint64 characters = 0;
    QObject::connect(pane.myShell(), &SyslogWatch::textArrived,
                     [&](const QString& text) { characters += text.size(); });
    ToolRequest request;
    request.Program = QCoreApplication::applicationFilePath();
    request.Arguments = {QStringLiteral("--stand-in"), QStringLiteral("--seconds"), QString::number(seconds)};

    // Every gap between turns of the event loop, for the median and the worst.
    std::vector<qint64> gaps;
    QElapsedTimer sinceTurn;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] { gaps.push_back(sinceTurn.restart()); });
    sinceTurn.start();
    probe.start(1);
    QElapsedTimer clock;
    clock.start();
    long memoryPeakDuring = 0;
    pane.myShell()->Start(request);
    while (pane.myShell()->IsRunning()) {
        ActivityBench::RunFor(100);
        memoryPeakDuring = qMax(memoryPeakDuring, ActivityBench::MemoryKiB());
    }
    ActivityBench::RunFor(50);
    const qint64 elapsed = clock.elapsed();
    const long memoryAfter = ActivityBench::MemoryKiB();
    probe.stop();
    std::sort(gaps.begin(), gaps.end());
    const qint64 median = gaps.empty() ? 0 : gaps[gaps.size() / 2];
    const qint64 worst = gaps.empty() ? 0 : gaps.back();

    std::printf("%d lines a second for %d s: %lld characters in %lld ms; main-loop gap median %lld ms, worst %lld ms\n",
                kLinesPerSecond, seconds, static_cast<long long>(characters), static_cast<long long>(elapsed),
                static_cast<long long>(median), static_cast<long long>(worst));
    std::printf("view blocks %d, resident memory %ld KiB before, %ld KiB after (+%ld KiB), highest during %ld KiB\n",
                pane.TextArea1()->document()->blockCount(), memoryBefore, memoryAfter, memoryAfter - memoryBefore,
                memoryPeakDuring);
    return 0;
}
