// Reading and writing back a full ten-size .icns of PNG elements with IconFile (a new file, and a
// rewrite that keeps the sizes not changed as they were read), next to libicns's
// icns2png and png2icns on the same file in the same run (they read the three types they know,
// ic08 to ic10, and write those back, storing 256 and 512 as JPEG 2000).
#include "IconBenchSupport.h"
#include "icons/IcnsCodec.h"
#include "icons/IconFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QRadialGradient>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// The shared icon picture, with the resolution a family's size row gives it.
QImage drawIcon(int edge, int dpi)
{
    QImage image = IconBench::DrawIcon(edge);
    IcnsCodec::SetResolution(image, dpi);
    return image;
}

// Both values are in milliseconds. After a failed run both are -1, which print shows as they are.
struct Figures
{
    double median;
    double worst;
};

// Calls once up to runs times and times each call whole, so whatever the lambda does besides its
// main work counts too. The first call that returns false ends the series; main goes on to the
// next series all the same. runs must be at least 1, because the median is read from a list that
// may not be empty.
Figures measure(int runs, const std::function<bool()>& once)
{
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        const auto start = std::chrono::steady_clock::now();
        if (!once()) {
            std::fprintf(stderr, "a run failed\n");
            return {-1, -1};
        }
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    // With 20 runs this is index 10 of the sorted times, the upper of the two middle values, and
    // the last one is the slowest run.
    return {times[times.size() / 2], times.back()};
}

void print(const char* what, const Figures& f)
{
    std::printf("%-58s median %8.2f ms   worst %8.2f ms\n", what, f.median, f.worst);
}

// Both output channels go to the null device, so the tool's messages neither reach the figures on
// the terminal nor pass through a pipe to this process. A program that cannot start, takes over a
// minute, crashes or exits with another code than 0 gives false.
bool runTool(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, arguments);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

int main()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("family.icns"));
    const QString copy = dir.filePath(QStringLiteral("copy.icns"));
    // Pixel edge and dots per inch for each slot, in the order of IconFile's pictures. An edge
    // that occurs twice differs by its resolution: {32, 144} is 16 points at double density, {32,
    // 72} is 32 points at single. Later code relies on the positions: slot 4 is the 128 and slot 9
    // the 1024.
    const int sizes[][2] = {{16, 72},   {32, 144}, {32, 72},   {64, 144}, {128, 72},
                            {256, 144}, {256, 72}, {512, 144}, {512, 72}, {1024, 144}};
    {
        IconFile family(source);
        for (std::size_t i = 0; i < IconFile::kSlots; ++i)
            family.pictures[i] = drawIcon(sizes[i][0], sizes[i][1]);
        if (!family.Save()) {
            std::fprintf(stderr, "could not write the family\n");
            return 1;
        }
    }
    std::printf("ten-size .icns of PNG elements: %lld bytes; 20 runs each\n",
                static_cast<long long>(QFileInfo(source).size()));

    const int runs = 20;
    print("IconFile read", measure(runs, [&] {
              IconFile f(source);
              return !f.pictures[9].isNull();
          }));
    // Read once outside the timing, so that the write series below does not pay for decoding.
    const IconFile loaded(source);
    print("IconFile write (a new file: every size encoded)", measure(runs, [&] {
              // The copy of the run before has to go first, or this would not be a new file. The
              // removal is part of the measured time.
              QFile::remove(copy);
              IconFile f(copy);
              f.pictures = loaded.pictures;
              return bool(f.Save());
          }));
    // What the Icons pane does after an edit: one size new, the others written as they were read.
    const QString edited = dir.filePath(QStringLiteral("edited.icns"));
    // The rewrites work on a copy, so the source stays the same file for the series that follow.
    QFile::copy(source, edited);
    const QImage alternatives[] = {drawIcon(128, 72), drawIcon(128, 72).mirrored(true, false)};
    int edit = 0;
    print("IconFile rewrite with one size changed", measure(runs, [&] {
              IconFile f(edited);
              // The counter lives outside the lambda, so the choice carries on from run to run: 0,
              // 1, 0, 1.
              f.pictures[4] = alternatives[edit++ % 2];
              return bool(f.Save());
          }));
    print("IconFile read + write (round trip)", measure(runs, [&] {
              IconFile f(source);
              IconFile out(copy);
              out.pictures = f.pictures;
              return bool(out.Save());
          }));

    const QString icns2png = QStandardPaths::findExecutable(QStringLiteral("icns2png"));
    const QString png2icns = QStandardPaths::findExecutable(QStringLiteral("png2icns"));
    // The comparison needs both tools. Without them the program still succeeds, as the IconFile
    // figures are already printed.
    if (icns2png.isEmpty() || png2icns.isEmpty()) {
        std::printf("icns2png/png2icns not found (icnsutils): no comparison\n");
        return 0;
    }
    const QString out = dir.filePath(QStringLiteral("extracted"));
    QDir().mkpath(out);
    // The names under which icns2png leaves its pictures: the source's base name, then the size
    // and depth. The png2icns series reads these files, so the extraction series has to run before
    // it.
    const QStringList pngs = {QDir(out).filePath(QStringLiteral("family_256x256x32.png")),
                              QDir(out).filePath(QStringLiteral("family_512x512x32.png")),
                              QDir(out).filePath(QStringLiteral("family_1024x1024x32.png"))};
    print("icns2png -x (reads ic08, ic09, ic10 of the same file)", measure(runs, [&] {
              return runTool(icns2png, {QStringLiteral("-x"), QStringLiteral("-o"), out, source});
          }));
    print("png2icns (writes those three back)",
          measure(runs, [&] { return runTool(png2icns, QStringList{copy} + pngs); }));
    print("icns2png + png2icns (round trip)", measure(runs, [&] {
              // The second tool starts only if the first succeeded, and the time covers two
              // process starts.
              return runTool(icns2png, {QStringLiteral("-x"), QStringLiteral("-o"), out, source}) &&
                     runTool(png2icns, QStringList{copy} + pngs);
          }));
    // Each tool figure above includes starting a process, which the IconFile figures do not. This
    // series shows how large that share is.
    print("process start alone (/bin/true), for scale",
          measure(runs, [&] { return runTool(QStringLiteral("/bin/true"), {}); }));
    return 0;
}
