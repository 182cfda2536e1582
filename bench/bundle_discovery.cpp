// Scans a bundle of 5 nested applications, 60 frameworks and 3,000 files for the items to sign.
// The goal is under 50 ms a scan with the file system's caches warm.
#include "signing/BundleDiscovery.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <unistd.h>

namespace {

// Builds one application tree on disk and times BundleDiscovery::SearchBundle() over it.
// makeFramework() and makeApp() lay out the parts through writeFile(), which counts each call in
// gFiles, and bundle() adds plain files until that count is 3,000. The benchmark fetches the
// bundle before its timed loop, so building the tree stays out of the figures.
int gFiles = 0;

void writeFile(const QString& path, bool executable = false)
{
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write("x");
    f.close();
    if (executable)
        f.setPermissions(f.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    ++gFiles;
}

// The executable is one of the files: with files = 10 it is written along with r1.dat to r9.dat.
void makeFramework(const QString& path, int files)
{
    const QString name = path.section(QLatin1Char('/'), -1).section(QLatin1Char('.'), 0, 0);
    writeFile(path + QStringLiteral("/Versions/A/") + name, true);
    for (int i = 1; i < files; ++i)
        writeFile(path + QStringLiteral("/Versions/A/Resources/r%1.dat").arg(i));
    // Both links are relative, so they resolve inside the framework, and they are not counted in
    // gFiles.
    QFile::link(QStringLiteral("A"), path + QStringLiteral("/Versions/Current"));
    QFile::link(QStringLiteral("Versions/Current/") + name, path + QLatin1Char('/') + name);
}

void makeApp(const QString& app, int frameworks, int frameworkFiles, int resources)
{
    writeFile(app + QStringLiteral("/Contents/Info.plist"));
    writeFile(app + QStringLiteral("/Contents/MacOS/main"), true);
    for (int f = 0; f < frameworks; ++f)
        makeFramework(app + QStringLiteral("/Contents/Frameworks/F%1.framework").arg(f), frameworkFiles);
    for (int l = 0; l < 4; ++l)
        writeFile(app + QStringLiteral("/Contents/Frameworks/lib%1.dylib").arg(l));
    writeFile(app + QStringLiteral("/Contents/PlugIns/P.bundle/Contents/MacOS/P"), true);
    for (int r = 0; r < resources; ++r)
        writeFile(app + QStringLiteral("/Contents/Resources/sub%1/res%2.png").arg(r % 20).arg(r));
}

const QString& bundle()
{
    // Statics, so the tree is built once however often the benchmark function is entered; dir
    // comes first because path is made inside it.
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString t = dir.path() + QStringLiteral("/Target.app");
        // 5 nested applications with 6 frameworks each; the target has 30; 3,000 files in all.
        for (int a = 0; a < 5; ++a)
            makeApp(t + QStringLiteral("/Contents/Library/LoginItems/Nested%1.app").arg(a), 6, 10, 180);
        makeApp(t, 30, 10, 0);
        int r = 0;
        // Each nested application wrote 2 + 60 + 4 + 1 + 180 = 247 files and the target 307, 1,542
        // together, so this adds 1,458.
        while (gFiles < 3000)
            writeFile(t + QStringLiteral("/Contents/Resources/more%1/res%2.dat").arg(r % 30).arg(r)), ++r;
        return t;
    }();
    return path;
}

void BM_SearchBundle(benchmark::State& state)
{
    const QString path = bundle();
    qsizetype items = 0;
    for (auto _ : state) {
        const auto found = BundleDiscovery::SearchBundle(path);
        // A failed scan shows as -1 in the items counter.
        items = found.ok() ? found->size() : -1;
        benchmark::DoNotOptimize(items);
    }
    state.counters["items"] = static_cast<double>(items);
    state.counters["files"] = gFiles;
}
BENCHMARK(BM_SearchBundle)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
