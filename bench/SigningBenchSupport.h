#pragma once

// Shared by the signing benchmarks: the bundle (300 libraries unless asked for more), a private
// home for the program's folders and request socket, the shell loop that makes the same codesign
// calls one at a time, and the per-round ratios the goals are set on.
#include "BenchFigures.h"

#include "support/PlistIO.h"
#include "support/PlistValue.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <vector>

namespace SigningBench {

inline const QString Identity = QStringLiteral("Developer ID Application: Bench (B1)");
inline const QString Identifier = QStringLiteral("org.example.bench");
// The bundle holds the libraries, 20 frameworks, 5 plug-ins, 2 nested applications and the
// application itself (28 items beside the libraries); the folder items among them:
inline constexpr int FolderItems = 20 + 2 + 1;
inline constexpr int DefaultLibraries = 300;

inline void WriteFile(const QString& path, const QByteArray& bytes, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
    f.close();
    if (executable)
        f.setPermissions(f.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
}

// A library of 64 KiB whose bytes depend on its number, as a real build's differ.
inline QByteArray Library(int n)
{
    QByteArray bytes(64 * 1024, '\0');
    quint32 x = 2463534242u + quint32(n) * 7919u;
    for (char& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = char(x);
    }
    return bytes;
}

// Lays out (afresh) "Bench Target.app" in folder, as a new build leaves it, with that many
// libraries; returns its path.
inline QString MakeBundle(const QString& folder, int libraries = DefaultLibraries)
{
    const QString app = folder + QStringLiteral("/Bench Target.app");
    QDir(app).removeRecursively();
    PlistValue info = PlistValue::dictionary();
    info.insert(QStringLiteral("CFBundleIdentifier"), PlistValue::string(Identifier));
    info.insert(QStringLiteral("CFBundleExecutable"), PlistValue::string(QStringLiteral("Bench")));
    QDir().mkpath(app + QStringLiteral("/Contents"));
    PlistIO::WritePlistFile(app + QStringLiteral("/Contents/Info.plist"), info);
    WriteFile(app + QStringLiteral("/Contents/MacOS/Bench"), Library(-1), true);
    for (int i = 0; i < libraries; ++i)
        WriteFile(app + QStringLiteral("/Contents/Frameworks/lib%1.dylib").arg(i, 5, 10, QLatin1Char('0')), Library(i));
    for (int i = 0; i < 20; ++i) {
        const QString fw = app + QStringLiteral("/Contents/Frameworks/F%1.framework").arg(i);
        WriteFile(fw + QStringLiteral("/Versions/A/F%1").arg(i), Library(1000 + i), true);
        QFile::link(QStringLiteral("A"), fw + QStringLiteral("/Versions/Current"));
    }
    for (int i = 0; i < 5; ++i)
        WriteFile(app + QStringLiteral("/Contents/PlugIns/P%1.plugin/Contents/MacOS/P%1").arg(i), Library(2000 + i),
                  true);
    for (int i = 0; i < 2; ++i) {
        const QString nested = app + QStringLiteral("/Contents/Library/LoginItems/Nested%1.app").arg(i);
        WriteFile(nested + QStringLiteral("/Contents/Info.plist"), "<plist/>");
        WriteFile(nested + QStringLiteral("/Contents/MacOS/Nested%1").arg(i), Library(3000 + i), true);
    }
    return app;
}

// Lines in a file (the stand-in codesign writes one per call).
inline int Lines(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : 0;
}

// Points HOME, the XDG folders and the request socket's folder into home, for this process and
// every program it starts.
inline void UsePrivateHome(const QString& home)
{
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/config")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home + QStringLiteral("/cache")));
    QDir().mkpath(home + QStringLiteral("/run"));
    QFile::setPermissions(home + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home + QStringLiteral("/run")));
}

// The same commands as the job's, one per item in list order, from a bash loop over a list of
// items; its time in milliseconds.
inline double ShellLoopMs(const QString& folder, const QString& codesign, const QStringList& items, const QString& log)
{
    const QString list = folder + QStringLiteral("/items.txt");
    QFile out(list);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return -1;
    for (const QString& item : items)
        out.write(item.toUtf8() + '\n');
    out.close();
    const QString script = folder + QStringLiteral("/loop.sh");
    WriteFile(script, "while IFS= read -r item; do\n"
                      "  if [ -d \"$item\" ]; then \"$CODESIGN\" -fv -s \"$IDENTITY\" \"$item\"\n"
                      "  else \"$CODESIGN\" -fv -i \"$IDENTIFIER\" -s \"$IDENTITY\" \"$item\"; fi\n"
                      "done < \"$1\"\n");
    QFile::remove(log);
    QProcess bash;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CODESIGN"), codesign);
    env.insert(QStringLiteral("IDENTITY"), Identity);
    env.insert(QStringLiteral("IDENTIFIER"), Identifier);
    bash.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    bash.start(QStringLiteral("bash"), {script, list});
    bash.waitForFinished(-1);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    if (Lines(log) != items.size())
        std::printf("warning: the shell loop ran codesign %d times for %lld items\n", Lines(log),
                    static_cast<long long>(items.size()));
    return ms;
}

// The ratio of a to b in each round, then the median and worst of those ratios (a ratio of medians
// or of worsts would pair figures of different rounds).
inline Figures RatioPerRound(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        ratios.push_back(a[i] / b[i]);
    return ratios.empty() ? Figures{} : Summarise(ratios);
}

} // namespace SigningBench
