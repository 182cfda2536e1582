// How long a build script waits when it starts the program and asks at once: from starting the
// process to the answer of the first request. Three series, each a fresh process per round:
//   - a minimal Qt program (bench/peers/minimal_qt_program.cpp: one window, a local server that
//     answers at once), the floor for any Qt program;
//   - Kestrel answering a request it refuses at once (an unknown event id): its own start;
//   - Kestrel answering "ks01" for a bundle whose project exists: the start, opening the project
//     and its update job.
// Prints the median and worst of each and the ratios to the minimal program (goal: within 2x).
// The series take turns round by round, so a machine whose load changes meanwhile weighs on each
// alike. Given the path of another build's program (bench_first_answer <other Kestrel>), its two
// series run beside these, for a before-and-after on the same machine at the same time.
#include "BenchFigures.h"
#include "app/IdeMessage.h"
#include "app/IdeRequestServer.h"
#include "support/PlistIO.h"
#include "support/PlistValue.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <vector>

namespace {

constexpr int kRounds = 21;

struct Answered
{
    double Ms = -1;
    IdeStatus Status = IdeStatus::NotHandled;
};

// Sends one request as soon as something listens at path, and waits for its answer.
Answered FirstAnswer(const QString& path, const QByteArray& frame, const QElapsedTimer& since)
{
    while (since.elapsed() < 60000) {
        QLocalSocket socket;
        socket.connectToServer(path);
        if (!socket.waitForConnected(100)) {
            QThread::usleep(500);
            continue;
        }
        socket.write(frame);
        QByteArray buffer;
        QByteArray payload;
        while (IdeMessage::TakeFrame(buffer, &payload) != IdeMessage::FrameState::Complete) {
            if (!socket.waitForReadyRead(30000) && socket.bytesAvailable() == 0)
                return {};
            buffer.append(socket.readAll());
        }
        const Result<IdeAnswer> answer = IdeMessage::DecodeAnswer(payload);
        return {double(since.nsecsElapsed()) / 1e6, answer ? answer->Status : IdeStatus::NotHandled};
    }
    return {};
}

struct Series
{
    const char* Name;
    QString Program;
    QStringList Arguments;
    QByteArray Frame;
    IdeStatus Expected;
    std::vector<double> Times;
    int Unexpected = 0;
};

// One round of a series: a new process, timed from its start to the first answer, then ended.
void RunOnce(Series& series, const QProcessEnvironment& env, const QString& socketPath)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer since;
    since.start();
    process.start(series.Program, series.Arguments);
    const Answered answered = FirstAnswer(socketPath, series.Frame, since);
    if (answered.Ms < 0 || answered.Status != series.Expected)
        ++series.Unexpected;
    else
        series.Times.push_back(answered.Ms);
    process.kill();
    process.waitForFinished();
}

Figures Print(const Series& series)
{
    if (series.Times.empty()) {
        std::printf("%-44s no answer\n", series.Name);
        return {};
    }
    const Figures f = Summarise(series.Times);
    std::printf("%-44s median %6.0f ms  worst %6.0f ms%s\n", series.Name, f.median, f.worst,
                series.Unexpected ? "  (some rounds got no or another answer)" : "");
    return f;
}

QString MakeBundle(const QString& folder)
{
    const QString bundle = folder + QStringLiteral("/Built.app");
    PlistValue info = PlistValue::dictionary();
    info.insert(QStringLiteral("CFBundleIdentifier"), PlistValue::string(QStringLiteral("com.example.built")));
    info.insert(QStringLiteral("CFBundleExecutable"), PlistValue::string(QStringLiteral("Built")));
    info.insert(QStringLiteral("CFBundleName"), PlistValue::string(QStringLiteral("Built")));
    QDir().mkpath(bundle + QStringLiteral("/Contents/MacOS"));
    QFile plist(bundle + QStringLiteral("/Contents/Info.plist"));
    if (plist.open(QIODevice::WriteOnly))
        plist.write(PlistIO::WriteXml(info));
    plist.close();
    // Something for the signing list to find: libraries and a few frameworks.
    const auto write = [](const QString& path) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write("x");
        f.setPermissions(f.permissions() | QFile::ExeOwner);
    };
    write(bundle + QStringLiteral("/Contents/MacOS/Built"));
    for (int i = 0; i < 40; ++i)
        write(bundle + QStringLiteral("/Contents/Frameworks/lib%1.dylib").arg(i));
    for (int i = 0; i < 4; ++i)
        write(bundle + QStringLiteral("/Contents/Frameworks/F%1.framework/Versions/A/F%1").arg(i));
    for (int i = 0; i < 200; ++i)
        write(bundle + QStringLiteral("/Contents/Resources/r%1.png").arg(i));
    return bundle;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    const QString home = root.path();
    QDir().mkpath(home + QStringLiteral("/run"));
    QFile::setPermissions(home + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The socket path is computed as the program computes it, in the children's runtime folder.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home + QStringLiteral("/run")));
    const QString socketPath = IdeRequestServer::SocketPath();

    const QString bundle = MakeBundle(home);
    const QString kestrel = QStringLiteral(KESTREL_BUILD_DIR "/Kestrel.app/Contents/MacOS/Kestrel");
    const QString minimal = QStringLiteral(KESTREL_BUILD_DIR "/bench/minimal_qt_program");
    const QByteArray unknown = IdeMessage::EncodeRequest({QStringLiteral("ks00"), bundle}).value();
    const QByteArray update = IdeMessage::EncodeRequest({QStringLiteral("ks01"), bundle}).value();

    const QString other = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();

    // The first request makes the project; the rounds then open it.
    Series made{"making the project", kestrel, {}, update, IdeStatus::Handled, {}};
    RunOnce(made, env, socketPath);
    if (made.Unexpected) {
        std::fprintf(stderr, "the project could not be made\n");
        return 1;
    }
    std::vector<Series> series{
        {"minimal Qt program", minimal, {socketPath}, unknown, IdeStatus::Handled, {}},
        {"Kestrel, refused request", kestrel, {}, unknown, IdeStatus::NotHandled, {}},
        {"Kestrel, ks01 of a saved project", kestrel, {}, update, IdeStatus::Handled, {}},
    };
    if (!other.isEmpty()) {
        series.push_back({"the other build, refused request", other, {}, unknown, IdeStatus::NotHandled, {}});
        series.push_back({"the other build, ks01 of a saved project", other, {}, update, IdeStatus::Handled, {}});
    }
    for (Series& s : series) // warm-up: the files the programs load are in the cache
        RunOnce(s, env, socketPath);
    for (Series& s : series) {
        s.Times.clear();
        s.Unexpected = 0;
    }
    for (int round = 0; round < kRounds; ++round)
        for (Series& s : series)
            RunOnce(s, env, socketPath);

    std::printf("%d rounds, a new process each, the series taking turns\n", kRounds);
    std::vector<Figures> figures;
    for (const Series& s : series)
        figures.push_back(Print(s));
    const Figures& floor = figures[0];
    if (floor.median > 0)
        for (size_t i = 1; i < figures.size(); ++i)
            std::printf("%-44s %.2f of the minimal program's median, %.2f of its worst (goal: within 2)\n",
                        series[i].Name, figures[i].median / floor.median, figures[i].worst / floor.worst);
    return 0;
}
