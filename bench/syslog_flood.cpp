// A stand-in syslog floods a shown SysLog Monitor pane at several input rates, the last as fast as
// it can write. For each rate: the lines and bytes a second that arrived, the gaps between turns of
// the event loop (median and longest), the view's size and the memory at the end and at the peak.
// Run with "--seconds N" to flood N seconds at each rate (default 5).
#include "ActivityBenchSupport.h"

#include "activity/SyslogWatch.h"
#include "activity/widgets/LogMonWindow.h"
#include "platform/ToolRequest.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kBatchesPerSecond = 100;
constexpr const char* kLine = "Dec 17 03:00:00 host Sample[4242] <Notice>: message %lld of the stand-in flood\n";

// The stand-in itself: this program started again with --stand-in. A rate of 0 writes as fast as
// the pipe takes it; any other rate is paced by the clock.
int RunStandIn(int seconds, int linesPerSecond)
{
    QElapsedTimer clock;
    clock.start();
    long long line = 0;
    char text[160];
    if (linesPerSecond == 0) {
        std::string batch;
        while (clock.elapsed() < seconds * 1000LL) {
            batch.clear();
            for (int i = 0; i < 1000; ++i) {
                const int n = std::snprintf(text, sizeof text, kLine, ++line);
                batch.append(text, std::size_t(n));
            }
            if (std::fwrite(batch.data(), 1, batch.size(), stdout) != batch.size())
                return 1;
        }
    } else {
        const int perBatch = std::max(1, linesPerSecond / kBatchesPerSecond);
        for (int batch = 0; batch < seconds * kBatchesPerSecond; ++batch) {
            const qint64 due = qint64(batch) * 1000 / kBatchesPerSecond;
            if (const qint64 wait = due - clock.elapsed(); wait > 0)
                QThread::msleep(static_cast<unsigned long>(wait));
            for (int i = 0; i < perBatch; ++i)
                std::printf(kLine, ++line);
            std::fflush(stdout);
        }
    }
    std::fflush(stdout);
    return 0;
}

void Flood(LogMonWindow& pane, int seconds, int linesPerSecond)
{
    pane.StartLog(); // an empty view; no watch starts without a project window
    qint64 characters = 0;
    const QMetaObject::Connection counting = QObject::connect(pane.myShell(), &SyslogWatch::textArrived,
                                                              [&](const QString& text) { characters += text.size(); });
    ToolRequest request;
    request.Program = QCoreApplication::applicationFilePath();
    request.Arguments = {QStringLiteral("--stand-in"), QStringLiteral("--seconds"), QString::number(seconds),
                         QStringLiteral("--rate"), QString::number(linesPerSecond)};

    // Every gap between turns of the event loop, for the median and the longest.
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
    ActivityBench::RunFor(200);
    const double elapsed = double(clock.elapsed()) / 1000.0;
    probe.stop();
    QObject::disconnect(counting);
    std::sort(gaps.begin(), gaps.end());
    const qint64 median = gaps.empty() ? 0 : gaps[gaps.size() / 2];
    const qint64 worst = gaps.empty() ? 0 : gaps.back();
    const double lineLength = double(std::snprintf(nullptr, 0, kLine, 1000000LL));
    const double rate = double(characters) / elapsed;
    std::printf("input %-8s %9.0f lines/s %6.1f MB/s | event-loop gap median %lld ms, longest %lld ms | "
                "view %d lines, notice %s | memory %ld KiB, highest %ld KiB\n",
                linesPerSecond == 0 ? "flat-out" : qPrintable(QString::number(linesPerSecond)), rate / lineLength,
                rate / 1e6, static_cast<long long>(median), static_cast<long long>(worst),
                pane.TextArea1()->document()->blockCount(), pane.TrimNotice()->isHidden() ? "hidden" : "shown",
                ActivityBench::MemoryKiB(), memoryPeakDuring);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    int seconds = 5;
    int rate = -1;
    bool standIn = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--stand-in") == 0)
            standIn = true;
        else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
            seconds = qMax(1, atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--rate") == 0 && i + 1 < argc)
            rate = qMax(0, atoi(argv[++i]));
    }
    if (standIn)
        return RunStandIn(seconds, std::max(rate, 0));

    ActivityBench::UseOffscreenUnlessSet();
    QApplication app(argc, argv);
    LogMonWindow pane;
    pane.resize(800, 600);
    pane.show();
    ActivityBench::RunFor(50);
    std::printf("SysLog Monitor flood, %d s at each input rate\n", seconds);
    const std::vector<int> rates = rate >= 0 ? std::vector<int>{rate} : std::vector<int>{5000, 50000, 0};
    for (const int linesPerSecond : rates)
        Flood(pane, seconds, linesPerSecond);
    return 0;
}
