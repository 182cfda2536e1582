// Signs a bundle (300 libraries and 28 other items unless asked for more) as the IDE's build script
// asks for it: `kestrel-send ks02 <bundle>` answered by the real program, started from here with a
// stand-in codesign in its own Contents/Helpers. Each round lays the bundle out afresh (a new build)
// and times, in turn:
//   - a bash loop making the same codesign calls one at a time, in list order (the floor for one
//     call at a time);
//   - a cold request: caching on, the cache emptied first;
//   - a warm request: caching on, every file cached by the cold request.
// The stand-in does a little real work: it reads the file it signs and appends a mark to it.
// While each cold request runs, another client sends a request the program refuses at once (an
// unknown event id) every 50 ms and times its answer: what the IDE and the windows wait for while
// the program signs.
// Prints median and worst of each, the ratios to the loop and warm to cold (each taken per round),
// the program's own CPU time per codesign call it made, and the refused requests' answer times.
// Goals on a quiet machine with 8 cores: cold at most 0.5 of the loop, at most 1.5 ms of the
// program's CPU per item signed, every refused request answered within 50 ms (100 ms when busy).
//
// Usage: bench_signing_request [--libraries N] [--rounds N] [busy loops]
//   --libraries: the bundle's libraries (300; 1000 and 2972, for 3,000 items, are the larger runs);
//   --rounds: rounds timed (7);
//   busy loops: that many busy shell loops run meanwhile, as load.
// KESTREL_BENCH_PROGRAM names another build of the program's executable to measure (e.g. an
// earlier one, for figures before and after a change under the same conditions).
#include "ActivityBenchSupport.h"
#include "BenchFigures.h"
#include "SigningBenchSupport.h"

#include "app/IdeRequestServer.h"
#include "app/IdeSocket.h"
#include "app/IdeWire.h"
#include "app/widgets/App.h"
#include "document/widgets/MainWindow.h"
#include "signing/widgets/SigningWindow.h"

#include <QCheckBox>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kDefaultRounds = 7;
// How often the refused requests go while a cold request runs.
constexpr auto kProbeEvery = std::chrono::milliseconds(50);

QByteArray quoted(const QString& path)
{
    // The benchmark's folders hold no single quote.
    return "'" + QFile::encodeName(path) + "'";
}

// Reads what it signs (cksum), appends a mark to a file, and writes one line per call to log.
QByteArray codesignScript(const QString& log)
{
    return "#!/bin/sh\n"
           "printf '%s\\n' \"$*\" >> " +
           quoted(log) +
           "\n"
           "for last in \"$@\"; do :; done\n"
           "if [ -f \"$last\" ]; then cksum \"$last\" > /dev/null; printf 'SIGNED\\n' >> \"$last\"; fi\n"
           "echo \"$last: replacing existing signature\"\n";
}

// The program's bundle, laid out in folder around the built executable (linked, not copied), with
// the stand-in codesign in its Helpers; returns the executable's path.
QString layOutProgram(const QString& folder, const QString& log)
{
    const QString built = QStringLiteral(KESTREL_BUILD_DIR "/Kestrel.app/Contents");
    const QString chosen = qEnvironmentVariable("KESTREL_BENCH_PROGRAM");
    const QString builtExecutable = chosen.isEmpty() ? built + QStringLiteral("/MacOS/Kestrel") : chosen;
    const QString contents = folder + QStringLiteral("/Kestrel.app/Contents");
    QDir().mkpath(contents + QStringLiteral("/MacOS"));
    QDir().mkpath(contents + QStringLiteral("/Resources"));
    const QString executable = contents + QStringLiteral("/MacOS/Kestrel");
    if (::link(QFile::encodeName(builtExecutable).constData(), QFile::encodeName(executable).constData()) != 0 &&
        !QFile::copy(builtExecutable, executable))
        return {};
    QFile::copy(built + QStringLiteral("/Info.plist"), contents + QStringLiteral("/Info.plist"));
    for (const QString& name : QDir(built + QStringLiteral("/Resources")).entryList(QDir::Files))
        QFile::copy(built + QStringLiteral("/Resources/") + name, contents + QStringLiteral("/Resources/") + name);
    SigningBench::WriteFile(contents + QStringLiteral("/Helpers/codesign"), codesignScript(log), true);
    return executable;
}

// Sends a request the program refuses at once (an unknown event id) every kProbeEvery while it
// lives, from a thread of its own, and keeps the time from connecting to the answer of each.
class RefusedRequests
{
public:
    RefusedRequests(const std::string& socket, const std::string& frame)
    {
        mThread = std::thread([this, socket, frame] {
            using Clock = std::chrono::steady_clock;
            const auto begun = Clock::now();
            for (auto next = begun; !mStop; next += kProbeEvery) {
                std::this_thread::sleep_until(next);
                const auto start = Clock::now();
                IdeSocket::Connection connection;
                std::string why, answer;
                const auto deadline = start + std::chrono::seconds(30);
                const bool answered =
                    IdeSocket::Connect(socket, deadline, &connection, &why) == IdeSocket::Reached::Connected &&
                    IdeSocket::Exchange(connection, frame, deadline, &answer) == IdeSocket::Exchanged::Answered;
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                const std::lock_guard<std::mutex> lock(mMutex);
                if (answered && (mTimes.empty() || ms > *std::max_element(mTimes.begin(), mTimes.end())))
                    mSlowestAt = std::chrono::duration<double, std::milli>(start - begun).count();
                if (answered)
                    mTimes.push_back(ms);
                else
                    ++mUnanswered;
                if (Clock::now() > next + kProbeEvery)
                    next = Clock::now() - kProbeEvery; // a late answer does not make a burst after it
            }
        });
    }
    ~RefusedRequests()
    {
        mStop = true;
        mThread.join();
    }
    std::vector<double> Times() const
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        return mTimes;
    }
    int Unanswered() const
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        return mUnanswered;
    }
    // When the slowest answer's request went, in milliseconds since the first.
    double SlowestAt() const
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        return mSlowestAt;
    }

private:
    std::atomic<bool> mStop{false};
    mutable std::mutex mMutex;
    std::vector<double> mTimes;
    int mUnanswered = 0;
    double mSlowestAt = 0;
    std::thread mThread;
};

// The project of the bundle, saved with the identity and caching on, where the program finds it.
QStringList saveProject(const QString& bundle, const QString& dataHome)
{
    MainWindow* window = TheApp()->MakeNewDoc(bundle, false);
    if (!window || !window->IsComplete())
        return {};
    SigningWindow* pane = window->SigningPane();
    // The pane scans the bundle off the GUI thread: its rows come a moment after the window.
    if (!ActivityBench::RunUntil([&] { return !pane->IsScanning(); }))
        return {};
    pane->Appcert = SigningBench::Identity;
    // The project keeps what the check boxes show.
    pane->CacheCheckbox()->setChecked(true);
    pane->VerifyCheckBox()->setChecked(false);
    const QStringList items = pane->Paths;
    if (!window->SavefileHandler())
        return {};
    window->close();
    ActivityBench::RunFor(50);
    // This process keeps its folders under its own name; the program looks under "Kestrel".
    const QString ours = dataHome + QLatin1Char('/') + QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    QDir(dataHome + QStringLiteral("/Kestrel")).removeRecursively();
    if (!QDir().rename(ours, dataHome + QStringLiteral("/Kestrel")))
        return {};
    return items;
}

// User and system CPU time of a process so far, in milliseconds; of its main (GUI) thread alone
// when asked.
double cpuMs(qint64 pid, bool guiThread = false)
{
    QFile stat(guiThread ? QStringLiteral("/proc/%1/task/%1/stat").arg(pid) : QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // The fields after the command's name, which is in parentheses and may hold spaces.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) * 1000.0 / double(::sysconf(_SC_CLK_TCK));
}

struct Request
{
    double Ms = -1;
    double CpuMs = 0;
    double GuiCpuMs = 0;
    int Calls = 0;
};

// One `kestrel-send ks02` run; Ms is -1 when it did not answer 0.
Request send(const QString& bundle, const QString& log, qint64 programPid)
{
    QFile::remove(log);
    QProcess sender;
    sender.setProgram(QStringLiteral(KESTREL_BUILD_DIR "/kestrel-send"));
    sender.setArguments({QStringLiteral("ks02"), bundle});
    const double cpuBefore = cpuMs(programPid);
    const double guiCpuBefore = cpuMs(programPid, true);
    QElapsedTimer clock;
    clock.start();
    sender.start();
    sender.waitForFinished(-1);
    Request r;
    r.Ms = double(clock.nsecsElapsed()) / 1e6;
    r.CpuMs = cpuMs(programPid) - cpuBefore;
    r.GuiCpuMs = cpuMs(programPid, true) - guiCpuBefore;
    r.Calls = SigningBench::Lines(log);
    if (sender.exitStatus() != QProcess::NormalExit || sender.exitCode() != 0) {
        std::printf("kestrel-send answered %d: %s\n", sender.exitCode(), sender.readAllStandardError().constData());
        r.Ms = -1;
    }
    return r;
}

// Busy shell loops, ended by their process ids when this goes.
class Load
{
public:
    explicit Load(int loops)
    {
        for (int i = 0; i < loops; ++i) {
            auto process = std::make_unique<QProcess>();
            process->start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
            if (process->waitForStarted())
                mLoops.push_back(std::move(process));
        }
    }
    ~Load()
    {
        for (const auto& process : mLoops) {
            process->kill();
            process->waitForFinished();
        }
    }
    int Count() const { return int(mLoops.size()); }

private:
    std::vector<std::unique_ptr<QProcess>> mLoops;
};

void print(const char* what, const std::vector<double>& values)
{
    const Figures f = Summarise(values);
    std::printf("  %-34s median %8.1f ms  worst %8.1f ms\n", what, f.median, f.worst);
}

void printRatio(const char* what, const std::vector<double>& a, const std::vector<double>& b, const char* goal)
{
    const Figures f = SigningBench::RatioPerRound(a, b);
    std::printf("  %-34s median %8.3f     worst %8.3f     %s\n", what, f.median, f.worst, goal);
}

struct Options
{
    int Libraries = SigningBench::DefaultLibraries;
    int Rounds = kDefaultRounds;
    int Loops = 0;
};

Options options(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--libraries") == 0 && i + 1 < argc)
            o.Libraries = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            o.Rounds = std::max(1, std::atoi(argv[++i]));
        else
            o.Loops = std::max(0, std::atoi(argv[i]));
    }
    return o;
}

} // namespace

int main(int argc, char** argv)
{
    const Options chosen = options(argc, argv);
    ActivityBench::UseOffscreenUnlessSet();
    QTemporaryDir home;
    SigningBench::UsePrivateHome(home.path());
    const QString dataHome = home.path() + QStringLiteral("/data");
    App app(argc, argv);
    App::SyslogPath = QStringLiteral("/nonexistent/asl/");
    app.Event_Open();

    QTemporaryDir work;
    const QString log = work.path() + QStringLiteral("/codesign.log");
    const QString program = layOutProgram(work.path(), log);
    const QString codesign = work.path() + QStringLiteral("/Kestrel.app/Contents/Helpers/codesign");
    const QString bundle = SigningBench::MakeBundle(work.path(), chosen.Libraries);
    const QStringList items = saveProject(bundle, dataHome);
    if (program.isEmpty() || items.isEmpty()) {
        std::printf("could not lay out the program or save the project\n");
        return 1;
    }
    const QString cache = dataHome + QStringLiteral("/Kestrel/Caches");

    QProcess kestrel;
    kestrel.setProgram(program);
    kestrel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    kestrel.setStandardOutputFile(QProcess::nullDevice());
    kestrel.start();
    if (!kestrel.waitForStarted()) {
        std::printf("could not start %s\n", qPrintable(program));
        return 1;
    }
    // Requests are taken once the program listens; the first opens the project window, untimed.
    const QString socket = IdeRequestServer::SocketPath();
    for (int waited = 0; !QFileInfo::exists(socket) && waited < 10000; waited += 20)
        ActivityBench::RunFor(20);
    const Request first = send(bundle, log, kestrel.processId());
    bool allAnswered = first.Ms >= 0;
    const std::string refused =
        IdeWire::EncodeRequest({"ks00", QFile::encodeName(bundle).toStdString()}).Value.value_or(std::string());

    const Load load(chosen.Loops);
    std::vector<double> shell, cold, warm, coldCpu, coldGuiCpu, warmCpu, refusedAnswers;
    int coldCalls = 0, warmCalls = 0, refusedUnanswered = 0;
    for (int round = 0; round < chosen.Rounds; ++round) {
        SigningBench::MakeBundle(work.path(), chosen.Libraries);
        shell.push_back(SigningBench::ShellLoopMs(work.path(), codesign, items, log));

        SigningBench::MakeBundle(work.path(), chosen.Libraries);
        QDir(cache).removeRecursively();
        Request c;
        {
            const RefusedRequests probe(QFile::encodeName(IdeRequestServer::SocketPath()).toStdString(), refused);
            c = send(bundle, log, kestrel.processId());
            const std::vector<double> times = probe.Times();
            refusedAnswers.insert(refusedAnswers.end(), times.begin(), times.end());
            refusedUnanswered += probe.Unanswered();
            if (!times.empty())
                std::printf(
                    "  round %d: slowest refused request %.1f ms, sent %.0f ms into the cold request of %.0f ms\n",
                    round + 1, *std::max_element(times.begin(), times.end()), probe.SlowestAt(), c.Ms);
        }
        SigningBench::MakeBundle(work.path(), chosen.Libraries);
        const Request w = send(bundle, log, kestrel.processId());
        allAnswered &= c.Ms >= 0 && w.Ms >= 0;
        cold.push_back(c.Ms);
        warm.push_back(w.Ms);
        coldCalls = c.Calls;
        warmCalls = w.Calls;
        coldCpu.push_back(c.CpuMs / std::max(c.Calls, 1));
        coldGuiCpu.push_back(c.GuiCpuMs / std::max(c.Calls, 1));
        warmCpu.push_back(w.CpuMs / std::max(w.Calls, 1));
    }

    std::printf("kestrel-send ks02 to the program, %d rounds, %lld items, %d busy loops beside\n", chosen.Rounds,
                static_cast<long long>(items.size()), load.Count());
    std::printf("  codesign calls: shell loop %lld, cold %d, warm %d\n", static_cast<long long>(items.size()),
                coldCalls, warmCalls);
    print("shell loop (one call at a time)", shell);
    print("cold request", cold);
    print("warm request", warm);
    printRatio("cold / shell loop", cold, shell, "(goal: at most 0.5, quiet)");
    printRatio("warm / cold", warm, cold, "");
    const Figures cpuCold = Summarise(coldCpu);
    const Figures cpuWarm = Summarise(warmCpu);
    std::printf("  program CPU per codesign call: cold median %.2f ms worst %.2f ms (goal: at most 1.5 ms); warm "
                "median %.2f ms worst %.2f ms\n",
                cpuCold.median, cpuCold.worst, cpuWarm.median, cpuWarm.worst);
    const Figures guiCpuCold = Summarise(coldGuiCpu);
    std::printf("  of it on the GUI thread, cold: median %.2f ms worst %.2f ms\n", guiCpuCold.median, guiCpuCold.worst);
    if (!refusedAnswers.empty()) {
        const Figures f = Summarise(refusedAnswers);
        std::printf("  refused requests during the cold requests: %zu answered, %d not; median %.1f ms worst %.1f ms "
                    "(goal: every one within 50 ms, 100 ms busy)\n",
                    refusedAnswers.size(), refusedUnanswered, f.median, f.worst);
    }
    std::printf("every request answered 0: %s\n", allAnswered ? "yes" : "no");

    kestrel.terminate();
    if (!kestrel.waitForFinished(10000))
        kestrel.kill();
    kestrel.waitForFinished();
    return allAnswered ? 0 : 1;
}
