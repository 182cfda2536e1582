// Signs a bundle of 300 libraries, 20 frameworks, 5 plug-ins and 2 nested applications (328 items)
// with a stand-in codesign that only records its arguments, through the code-signing job of a
// project window. Prints the time of a run with caching off, with caching on and an empty cache
// (cold) and with caching on and every file cached (warm), the warm/cold ratio and how many
// codesign runs each made; then the job with caching off against a plain shell loop that runs the
// same stand-in once per item, in the same order, with the same arguments (goal: within 1.2), and
// the cold run against it (goal: at most 0.5, quiet). Last, the whole road as the IDE's build
// script takes it: `kestrel-send ks02 <bundle>` answered by this process, with the jobs' pauses as
// they ship, against the same shell loop; it prints the median and worst of each and of their
// ratio (goal: at most 1.1). Ratios are taken per round, then their median and worst.
#include "ActivityBenchSupport.h"
#include "SigningBenchSupport.h"

#include "app/IdeRequestHandler.h"
#include "app/IdeRequestServer.h"
#include "app/widgets/App.h"
#include "document/widgets/MainWindow.h"
#include "platform/AppFolders.h"
#include "platform/JobDelay.h"
#include "platform/ProgramBundle.h"
#include "signing/SigningThread.h"
#include "signing/widgets/SigningWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRounds = 3;
constexpr int kRequestRounds = 7;
using SigningBench::Lines;

struct Timing
{
    double Ms;
    int CodesignRuns;
    bool Succeeded;
};

Timing signOnce(MainWindow* window, const QString& log)
{
    QFile::remove(log);
    SigningThread job(window);
    QElapsedTimer clock;
    clock.start();
    ActivityBench::RunUntilEnded(job);
    return {double(clock.nsecsElapsed()) / 1e6, Lines(log), job.Outcome() == JobOutcome::Succeeded};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double worst(const std::vector<double>& values)
{
    return *std::max_element(values.begin(), values.end());
}

// One `kestrel-send ks02` run, the event loop turning meanwhile; -1 when it did not answer 0.
double requestMs(const QString& bundle, const QString& log, int items)
{
    QFile::remove(log);
    QProcess sender;
    sender.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/../kestrel-send"));
    sender.setArguments({QStringLiteral("ks02"), bundle});
    QElapsedTimer clock;
    clock.start();
    sender.start();
    if (!sender.waitForStarted(5000))
        return -1;
    while (sender.state() != QProcess::NotRunning)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    if (sender.exitStatus() != QProcess::NormalExit || sender.exitCode() != 0) {
        std::printf("kestrel-send answered %d: %s\n", sender.exitCode(), sender.readAllStandardError().constData());
        return -1;
    }
    if (Lines(log) != items)
        std::printf("warning: the request ran codesign %d times for %d items\n", Lines(log), items);
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    ActivityBench::UseOffscreenUnlessSet();
    QTemporaryDir home;
    // A request socket of this run's own, which kestrel-send (started from here) finds too.
    SigningBench::UsePrivateHome(home.path());
    App app(argc, argv);
    App::SyslogPath = QStringLiteral("/nonexistent/asl/");
    app.Event_Open();

    QTemporaryDir work;
    const QString helpers = work.path() + QStringLiteral("/Kestrel.app/Contents/Helpers");
    QDir().mkpath(helpers);
    const QString log = work.path() + QStringLiteral("/codesign.log");
    const QString codesign = helpers + QStringLiteral("/codesign");
    SigningBench::WriteFile(codesign, "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + QFile::encodeName(log) + "'\n", true);
    ProgramBundle::SetContentsFolderForTesting(work.path() + QStringLiteral("/Kestrel.app/Contents"));

    const QString bundle = SigningBench::MakeBundle(work.path());
    MainWindow* window = app.MakeNewDoc(bundle, false);
    if (!window || !window->IsComplete()) {
        std::printf("could not open a project window\n");
        return 1;
    }
    SigningWindow* pane = window->SigningPane();
    // The pane scans the bundle off the GUI thread: its rows come a moment after the window.
    if (!ActivityBench::RunUntil([&] { return !pane->IsScanning(); })) {
        std::printf("the bundle's scan did not end\n");
        return 1;
    }
    pane->Appcert = SigningBench::Identity;
    pane->VerifySigning = false;
    const QStringList items = pane->Paths;
    std::printf("items to sign: %lld\n", static_cast<long long>(items.size()));

    std::vector<double> off, cold, warm, shell;
    int offRuns = 0, coldRuns = 0, warmRuns = 0;
    bool allSucceeded = true;
    for (int round = 0; round < kRounds; ++round) {
        pane->CacheLibs = false;
        Timing t = signOnce(window, log);
        off.push_back(t.Ms);
        offRuns = t.CodesignRuns;
        allSucceeded &= t.Succeeded;

        shell.push_back(SigningBench::ShellLoopMs(work.path(), codesign, items, log));

        pane->CacheLibs = true;
        QDir(AppFolders::CacheFolder()).removeRecursively();
        t = signOnce(window, log);
        cold.push_back(t.Ms);
        coldRuns = t.CodesignRuns;
        allSucceeded &= t.Succeeded;

        t = signOnce(window, log);
        warm.push_back(t.Ms);
        warmRuns = t.CodesignRuns;
        allSucceeded &= t.Succeeded;
    }

    const double folderItems = SigningBench::FolderItems;
    std::printf("median of %d rounds\n", kRounds);
    std::printf("caching off:      %8.1f ms  codesign runs %d\n", median(off), offRuns);
    std::printf("caching on, cold: %8.1f ms  codesign runs %d\n", median(cold), coldRuns);
    std::printf("caching on, warm: %8.1f ms  codesign runs %d (folder items %d; unchanged files signed: %d)\n",
                median(warm), warmRuns, int(folderItems), warmRuns - int(folderItems));
    std::printf("warm/cold ratio:  %8.3f\n", median(warm) / median(cold));
    std::printf("shell loop:       %8.1f ms  (one codesign per item)\n", median(shell));
    const Figures offToShell = SigningBench::RatioPerRound(off, shell);
    const Figures coldToShell = SigningBench::RatioPerRound(cold, shell);
    std::printf("job/shell ratio:  median %.3f worst %.3f  (caching off; goal: within 1.2)\n", offToShell.median,
                offToShell.worst);
    std::printf("cold/shell ratio: median %.3f worst %.3f  (goal: at most 0.5, quiet)\n", coldToShell.median,
                coldToShell.worst);

    // The IDE's road: the project saved with the identity and options, then one request per round.
    IdeRequestHandler handler([](const QString& path) { return TheApp()->IdeWindowFor(path); });
    IdeRequestServer server([&handler](IdeRequest request) { return handler.Handle(std::move(request)); });
    if (const Status listening = server.Listen(); !listening) {
        std::printf("could not listen for requests: %s\n", qPrintable(listening.error()));
        return 1;
    }
    server.Release();
    pane->CacheLibs = false;
    window->SavefileHandler();
    std::vector<double> requests, loops;
    for (int round = 0; round < kRequestRounds; ++round) {
        const double ms = requestMs(bundle, log, int(items.size()));
        allSucceeded &= ms >= 0;
        requests.push_back(ms);
        loops.push_back(SigningBench::ShellLoopMs(work.path(), codesign, items, log));
    }
    std::printf("kestrel-send ks02, %d rounds (%lld items, stand-in codesign, pauses as shipped)\n", kRequestRounds,
                static_cast<long long>(items.size()));
    std::printf("  request:    median %8.1f ms  worst %8.1f ms\n", median(requests), worst(requests));
    std::printf("  shell loop: median %8.1f ms  worst %8.1f ms\n", median(loops), worst(loops));
    const Figures requestToLoop = SigningBench::RatioPerRound(requests, loops);
    std::printf("  ratio:      median %8.3f     worst %8.3f     (goal: at most 1.1)\n", requestToLoop.median,
                requestToLoop.worst);
    std::printf("every run succeeded: %s\n", allSucceeded ? "yes" : "no");

    window->close();
    ActivityBench::RunFor(50);
    return allSucceeded ? 0 : 1;
}
