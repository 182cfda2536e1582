// The time a build script waits for `kestrel-send` when the job itself takes no time: the sender
// is started, reaches a request server in this process (which answers at once), and exits. Prints
// the median and worst of many requests beside the start of a program that does nothing
// (/bin/true), the floor for any process (goal: under 20 ms per request). Given the path of another
// build's sender (bench_ide_send <other kestrel-send>), it is timed too, for a before-and-after.
#include "app/IdeRequestServer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRequests = 60;

struct Times
{
    double median = 0;
    double worst = 0;
    int failures = 0;
};

// Starts the program kRequests times, one after the other, with the event loop running meanwhile.
Times run(const QString& program, const QStringList& arguments)
{
    std::vector<double> times;
    int failures = 0;
    for (int i = 0; i < kRequests; ++i) {
        QProcess process;
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
        const auto start = std::chrono::steady_clock::now();
        process.start(program, arguments);
        loop.exec();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            ++failures;
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back(), failures};
}

void print(const char* what, const Times& t)
{
    std::printf("%-28s median %6.1f ms  worst %6.1f ms%s\n", what, t.median, t.worst,
                t.failures ? "  (some runs failed)" : "");
}

} // namespace

int main(int argc, char** argv)
{
    // A runtime folder of its own, so a running Kestrel is neither reached nor disturbed.
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QCoreApplication app(argc, argv);

    IdeRequestServer server([](IdeRequest) -> QCoro::Task<IdeAnswer> { co_return IdeAnswer{IdeStatus::Handled, {}}; });
    if (const Status listening = server.Listen(); !listening) {
        std::fprintf(stderr, "cannot listen: %s\n", qPrintable(listening.error()));
        return 1;
    }
    server.Release();

    const QString sender = QStringLiteral(KESTREL_BUILD_DIR "/kestrel-send");
    const QString other = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    run(sender, {QStringLiteral("ks01"), runtime.path()}); // warm-up
    const Times floor = run(QStringLiteral("/bin/true"), {});
    const Times send = run(sender, {QStringLiteral("ks01"), runtime.path()});
    std::printf("%d requests each\n", kRequests);
    print("/bin/true (process start)", floor);
    print("kestrel-send ks01", send);
    if (!other.isEmpty()) {
        run(other, {QStringLiteral("ks01"), runtime.path()}); // warm-up
        print("the other build's sender", run(other, {QStringLiteral("ks01"), runtime.path()}));
    }
    std::printf("kestrel-send per request: median %.1f ms (goal: under 20 ms)\n", send.median);
    return send.failures != 0;
}
