// "Update App Bundle" (`kestrel-send ks01`) for a project whose bundle's icon family is damaged: one
// ic07 element holding a 1 × 1 PNG whose tEXt chunk declares 1.4 GB (tests/data/icns-malformed/
// png-chunk-past-element.icns, as Contents/Resources/App.icns), and, sent 100 ms later, for a
// healthy project. Each round starts the program afresh, so that both requests open their
// project's window (which reads the icons) before their job runs. Prints the machine's load and
// median and worst of each answer's time.
//
// Usage: bench_damaged_icon_request [rounds] [ICON_FILE]. ICON_FILE, when given, is the first
// project's App.icns instead of the damaged one (a hostile but sound family, say); the program's
// peak memory is printed too. KESTREL_BENCH_PROGRAM names another build of the program's
// executable to measure (an earlier one, for figures before and after a change).
#include "ActivityBenchSupport.h"
#include "BenchFigures.h"
#include "SigningBenchSupport.h"

#include "app/IdeRequestServer.h"
#include "app/widgets/App.h"
#include "document/widgets/MainWindow.h"
#include "icons/IcnsCodec.h"
#include "support/PlistIO.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace {

// Times two requests to a freshly started copy of the program, the second sent while the first may
// still be running. This process first acts as the program itself: under a private home it builds
// two bundles and saves a project for each through a real window. It then renames its own data
// folder to the one the program uses, so the copy laid out here finds those projects. Each round
// starts that copy, waits for its socket, sends both requests, reads its peak memory and stops it
// again. The timings of all rounds are summarised at the end.
QString layOutProgram(const QString& folder)
{
    const QString built = QStringLiteral(KESTREL_BUILD_DIR "/Kestrel.app/Contents");
    const QString chosen = qEnvironmentVariable("KESTREL_BENCH_PROGRAM");
    const QString builtExecutable = chosen.isEmpty() ? built + QStringLiteral("/MacOS/Kestrel") : chosen;
    const QString contents = folder + QStringLiteral("/Kestrel.app/Contents");
    QDir().mkpath(contents + QStringLiteral("/MacOS"));
    QDir().mkpath(contents + QStringLiteral("/Resources"));
    const QString executable = contents + QStringLiteral("/MacOS/Kestrel");
    if (!QFile::copy(builtExecutable, executable))
        return {};
    QFile::copy(built + QStringLiteral("/Info.plist"), contents + QStringLiteral("/Info.plist"));
    for (const QString& name : QDir(built + QStringLiteral("/Resources")).entryList(QDir::Files))
        QFile::copy(built + QStringLiteral("/Resources/") + name, contents + QStringLiteral("/Resources/") + name);
    return executable;
}

// A bundle with an executable and the given icon family as Contents/Resources/App.icns.
QString makeBundle(const QString& folder, const QString& name, const QString& identifier, const QByteArray& icon)
{
    const QString app = folder + QLatin1Char('/') + name + QStringLiteral(".app");
    // Clears what an earlier call left under the same name, so no stale file stays in the bundle.
    QDir(app).removeRecursively();
    PlistValue info = PlistValue::dictionary();
    info.insert(QStringLiteral("CFBundleIdentifier"), PlistValue::string(identifier));
    info.insert(QStringLiteral("CFBundleExecutable"), PlistValue::string(name));
    info.insert(QStringLiteral("CFBundleIconFile"), PlistValue::string(QStringLiteral("App.icns")));
    QDir().mkpath(app + QStringLiteral("/Contents"));
    PlistIO::WritePlistFile(app + QStringLiteral("/Contents/Info.plist"), info);
    // The executable is 64 KiB of generated bytes, the same in both bundles, so apart from names
    // and identifiers the two differ in their icon family.
    SigningBench::WriteFile(app + QStringLiteral("/Contents/MacOS/") + name, SigningBench::Library(7), true);
    SigningBench::WriteFile(app + QStringLiteral("/Contents/Resources/App.icns"), icon);
    return app;
}

// Opens a window on the bundle, which must be complete and have a save file handler, then closes
// it. False means that no usable project came of it.
bool saveProject(const QString& bundle)
{
    MainWindow* window = TheApp()->MakeNewDoc(bundle, false);
    if (!window || !window->IsComplete() || !window->SavefileHandler())
        return false;
    window->close();
    // Nothing else turns the event loop here, so this gives whatever close() left queued 50 ms to
    // run before the data folder is moved.
    ActivityBench::RunFor(50);
    return true;
}

QByteArray healthyFamily()
{
    QList<QImage> pictures;
    // The edge of 256 comes twice: at 144 dpi it is 128 points at double density, at 72 dpi it is
    // 256 points. The resolution is all that tells those two pictures apart.
    for (const auto& [edge, dpi] : {std::pair{128, 72}, std::pair{256, 144}, std::pair{256, 72}, std::pair{512, 144}}) {
        QImage picture(edge, edge, QImage::Format_ARGB32);
        picture.fill(QColor(40, 90, 160));
        IcnsCodec::SetResolution(picture, dpi);
        pictures << picture;
    }
    // If encoding fails the result is an empty array, and the healthy bundle then gets an empty
    // App.icns.
    return IcnsCodec::Write(pictures).valueOr({});
}

QByteArray loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    // A question mark stands in where the load cannot be read, so the report is still printed.
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray("?");
}

// The most the process has held in memory so far.
double peakResidentMb(qint64 pid)
{
    // The entry exists only while the process does, so this has to be called before the program is
    // stopped; 0 means no figure was found.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // At least one round is run, even for 0 or text that is no number, because Summarise() needs a
    // value to pick from.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    ActivityBench::UseOffscreenUnlessSet();
    QTemporaryDir home;
    // Comes before the App object and before any child process, so that this process, the program
    // and kestrel-send all inherit the same home and socket folder.
    SigningBench::UsePrivateHome(home.path());
    const QString dataHome = home.path() + QStringLiteral("/data");
    App app(argc, argv);
    App::SyslogPath = QStringLiteral("/nonexistent/asl/");
    // main() never enters app.exec(); the event loop turns only inside the RunFor() calls.
    app.Event_Open();

    QTemporaryDir work;
    QFile sample(argc > 2
                     ? QString::fromLocal8Bit(argv[2])
                     : QStringLiteral(KESTREL_SOURCE_DIR "/tests/data/icns-malformed/png-chunk-past-element.icns"));
    if (!sample.open(QIODevice::ReadOnly))
        return 1;
    const QString damaged =
        makeBundle(work.path(), QStringLiteral("Damaged"), QStringLiteral("org.example.damaged"), sample.readAll());
    const QString healthy =
        makeBundle(work.path(), QStringLiteral("Healthy"), QStringLiteral("org.example.healthy"), healthyFamily());
    if (!saveProject(damaged) || !saveProject(healthy)) {
        std::printf("could not save the projects\n");
        return 1;
    }
    const QString ours = dataHome + QLatin1Char('/') + QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // A rename does not replace an existing folder, so the target has to be gone first.
    QDir(dataHome + QStringLiteral("/Kestrel")).removeRecursively();
    if (!QDir().rename(ours, dataHome + QStringLiteral("/Kestrel"))) {
        std::printf("could not hand the projects to the program\n");
        return 1;
    }
    const QString program = layOutProgram(work.path());
    if (program.isEmpty()) {
        std::printf("could not lay out the program\n");
        return 1;
    }

    std::printf("kestrel-send ks01, damaged icon family, and 100 ms later for a healthy project; %d rounds\n", rounds);
    std::printf("  load average before: %s\n", loadAverage().constData());
    std::vector<double> damagedMs, healthyMs, peakMb;
    bool allAnswered = true;
    for (int round = 0; round < rounds; ++round) {
        QProcess kestrel;
        kestrel.setProgram(program);
        // The program's error output shows up among the benchmark's own, while its standard output
        // is discarded.
        kestrel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        kestrel.setStandardOutputFile(QProcess::nullDevice());
        kestrel.start();
        if (!kestrel.waitForStarted())
            return 1;
        const QString socket = IdeRequestServer::SocketPath();
        // A started process need not be listening yet, so the socket file is looked for every 20
        // ms, at most 1,000 times or about 20 s.
        for (int waited = 0; !QFileInfo::exists(socket) && waited < 20000; waited += 20)
            ActivityBench::RunFor(20);

        QProcess first, second;
        for (QProcess* p : {&first, &second})
            p->setProgram(QStringLiteral(KESTREL_BUILD_DIR "/kestrel-send"));
        first.setArguments({QStringLiteral("ks01"), damaged});
        second.setArguments({QStringLiteral("ks01"), healthy});
        QElapsedTimer firstClock, secondClock;
        firstClock.start();
        first.start();
        ::usleep(100 * 1000);
        // The pause blocks only this process; the program and the first sender run on through it.
        // The second clock starts after the pause, so the 100 ms are not part of its time.
        secondClock.start();
        second.start();
        // No time limit, so a very slow answer gives a long figure instead of a cut-off one.
        first.waitForFinished(-1);
        const double firstMs = double(firstClock.nsecsElapsed()) / 1e6;
        second.waitForFinished(-1);
        const double secondMs = double(secondClock.nsecsElapsed()) / 1e6;
        damagedMs.push_back(firstMs);
        healthyMs.push_back(secondMs);
        // A refused request is reported and turns the final result to failure, but its time still
        // counts in the figures.
        for (QProcess* p : {&first, &second})
            if (p->exitCode() != 0) {
                allAnswered = false;
                std::printf("  kestrel-send answered %d: %s\n", p->exitCode(), p->readAllStandardError().constData());
            }
        peakMb.push_back(peakResidentMb(kestrel.processId()));
        // Asks the program to quit and kills it if it is still there after 10 s, so two rounds
        // never have it running at once.
        kestrel.terminate();
        if (!kestrel.waitForFinished(10000))
            kestrel.kill();
        kestrel.waitForFinished();
        // A socket file left behind would end the next round's wait at once, before the new
        // process listens.
        QFile::remove(socket);
    }
    // With the default 5 rounds the median is the third smallest time; with an even number, such
    // as 4, it is the upper of the middle two.
    const Figures d = Summarise(damagedMs), h = Summarise(healthyMs);
    std::printf("  %-40s median %8.1f ms  worst %8.1f ms  (goal: within 3 s)\n", "damaged icon family's ks01", d.median,
                d.worst);
    std::printf("  %-40s median %8.1f ms  worst %8.1f ms  (goal: within 2 s)\n", "healthy project's ks01 meanwhile",
                h.median, h.worst);
    const Figures m = Summarise(peakMb);
    std::printf("  %-40s median %8.1f MB  worst %8.1f MB\n", "the program's peak memory", m.median, m.worst);
    std::printf("  load average after: %s\n", loadAverage().constData());
    std::printf("every request answered 0: %s\n", allAnswered ? "yes" : "no");
    // The exit status depends on the answers alone; the goals printed above are for the reader and
    // are not checked.
    return allAnswered ? 0 : 1;
}
