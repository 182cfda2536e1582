// Reading a ten-size icon family as the Icons pane does (IconFile: every size decoded, ready to
// draw), next to Pillow reading the same ten pictures in the same run (bench/peers/
// pillow_icns_read.py, Debian's python3-pil). The family is as icon tools leave it: PNG elements
// with alpha, an opaque 512 and a 1024 of 256 colours (a palette PNG). Rounds alternate between
// the two readers so that both meet the same load. Prints the machine's load, median and worst
// time and page faults per read for each, and the ratios to Pillow.
//
// Usage: bench_icons [rounds]
#include "BenchFigures.h"
#include "IconBenchSupport.h"

#include "icons/IcnsCodec.h"
#include "icons/IconFile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QRadialGradient>
#include <QTemporaryDir>
#include <QtEndian>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Used for the loop in main and handed to the Pillow peer, so both readers do the same number of
// reads: 5 rounds make 40 each.
constexpr int kReadsPerRound = 8;

QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return bytes;
}

// Builds one icns element: a four-byte type, a big-endian length and the data. The length counts
// its own eight header bytes too, so 100 bytes of data are stored with the length 108. type must
// have at least four characters.
QByteArray element(const char* type, const QByteArray& data)
{
    QByteArray e(type, 4);
    char length[4];
    qToBigEndian<quint32>(static_cast<quint32>(data.size() + 8), length);
    return e + QByteArray(length, 4) + data;
}

// Writes the container by hand, without IconFile, so the input does not depend on the code being
// measured. The file as a whole has the same shape as an element, so element() wraps the joined
// body as well.
QByteArray family()
{
    const struct
    {
        const char* type;
        int edge;
    } sizes[] = {{"icp4", 16},  {"ic11", 32},  {"icp5", 32},  {"ic12", 64},  {"ic07", 128},
                 {"ic13", 256}, {"ic08", 256}, {"ic14", 512}, {"ic09", 512}, {"ic10", 1024}};
    QByteArray body;
    for (const auto& s : sizes) {
        QImage picture = IconBench::DrawIcon(s.edge);
        // The 1024 occurs once and can be picked by its edge. The edge 512 occurs twice, so the
        // opaque one is picked by type and ic14 keeps its alpha.
        if (s.edge == 1024)
            picture = picture.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
        else if (qstrcmp(s.type, "ic09") == 0)
            picture = picture.convertToFormat(QImage::Format_RGB32);
        body += element(s.type, png(picture));
    }
    return element("icns", body);
}

// Page faults served without disk access, counted since the process started. A single read's share
// is the difference between two calls.
long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

QByteArray loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray("?");
}

// One entry per read in both lists, at the same index.
struct Series
{
    std::vector<double> ms;
    std::vector<double> faults;
};

// Pillow's reads, timed by the peer itself (its interpreter's start is not counted).
bool readWithPillow(const QString& path, Series& into)
{
    QProcess peer;
    peer.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral(KESTREL_SOURCE_DIR "/bench/peers/pillow_icns_read.py"), path, QString::number(kReadsPerRound)});
    // The two minutes cover the whole peer process, with its interpreter's start and all its
    // reads. A peer that cannot be started fails here too.
    if (!peer.waitForFinished(120000) || peer.exitCode() != 0) {
        std::fprintf(stderr, "the Pillow peer failed: %s\n", peer.readAllStandardError().constData());
        return false;
    }
    for (const QByteArray& line : peer.readAllStandardOutput().split('\n')) {
        // A result line has three fields parted by single spaces: milliseconds, page faults and
        // the number of pictures read. Anything else is skipped, such as the empty piece after the
        // last line break.
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() != 3)
            continue;
        // A reader that loaded fewer pictures did less work, so its times could not be compared
        // and the whole run ends.
        if (fields.at(2).toInt() != IconFile::kSlots) {
            std::fprintf(stderr, "Pillow read %s pictures\n", fields.at(2).constData());
            return false;
        }
        into.ms.push_back(fields.at(0).toDouble());
        into.faults.push_back(fields.at(1).toDouble());
    }
    return true;
}

void print(const char* what, const Series& s)
{
    const Figures t = Summarise(s.ms);
    const Figures f = Summarise(s.faults);
    std::printf("  %-44s median %7.2f ms  worst %7.2f ms   page faults median %6.0f  worst %6.0f\n", what, t.median,
                t.worst, f.median, f.worst);
}

} // namespace

int main(int argc, char** argv)
{
    // This attribute and the platform variable below take effect when the application object is
    // built, so both have to be set before it.
    QGuiApplication::setAttribute(Qt::AA_Use96Dpi);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Text that is not a number becomes 0 in atoi and is raised to 1, so there is at least one
    // round and Summarise gets values.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("family.icns"));
    {
        // The inner scope closes the file, which puts all its bytes on disk before either reader
        // opens it.
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(family()) < 0)
            return 1;
    }
    const QByteArray loadBefore = loadAverage();
    Series ours, pillow;
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < kReadsPerRound; ++i) {
            // The fault counter is read before the clock starts, and the pictures are checked
            // after it stops, so neither adds to the time.
            const long faults = minorFaults();
            const auto start = std::chrono::steady_clock::now();
            const IconFile read(path);
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            // One missing picture or a reported load problem ends the program before the read is
            // recorded, so the series holds complete reads only.
            for (const QImage& picture : read.pictures)
                if (picture.isNull() || !read.LoadProblem().isEmpty()) {
                    std::fprintf(stderr, "a size was not read: %s\n", qPrintable(read.LoadProblem()));
                    return 1;
                }
            ours.ms.push_back(ms);
            ours.faults.push_back(double(minorFaults() - faults));
        }
        if (!readWithPillow(path, pillow))
            return 1;
    }
    std::printf("ten-size .icns (PNG; 512 opaque, 1024 a palette): %lld bytes; %d reads each, in %d rounds\n",
                static_cast<long long>(QFileInfo(path).size()), rounds * kReadsPerRound, rounds);
    std::printf("  load average before: %s\n", loadBefore.constData());
    print("IconFile read (every size, ARGB32)", ours);
    print("Pillow IcnsFile, every size loaded", pillow);
    // Below 1 means IconFile is faster: 6 ms against 4 ms gives 1.50. The goal is only printed;
    // the exit code does not depend on it.
    const Figures o = Summarise(ours.ms), p = Summarise(pillow.ms);
    std::printf("  ours / Pillow: median %.2f, worst %.2f (goal: median at most 2)\n", o.median / p.median,
                o.worst / p.worst);
    std::printf("  load average after: %s\n", loadAverage().constData());
    return 0;
}
