// Pictures from outside through PictureReader, the road of every picture from outside.
//
// First the hostile pictures of tests/data/picture-malformed/: the time per picture (median and
// worst of many reads) and how far the process's peak memory grew over them all. Each is refused
// from its header, so both stay near nothing; the 130-byte icon whose PNG declares a 2 GB text
// once cost tens of seconds and 2 GB.
//
// Then valid pictures at the limits (the JPEG of 96 scans when jpegtran is found to write it), whole and for a caller
// that needs 1024 pixels a side: each read in a process of its own (this program, given the picture's file), so that
// its peak memory is its own. The time and memory the readers estimate are calibrated from these figures.
//
// Usage: bench_hostile_pictures [rounds]
#include "BenchFigures.h"
#include "icons/PictureReader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The peak of this process's resident memory since it started its program (the peak getrusage
// gives also counts what the process was before it ran this program).
long peakOfThisProgramKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

double processorMilliseconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

int refuseMalformed()
{
    const QDir dir(QStringLiteral(KESTREL_SOURCE_DIR "/tests/data/picture-malformed"));
    const long peakBefore = peakKilobytes();
    constexpr int kRuns = 200;
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        const QByteArray bytes = file.readAll();
        std::vector<double> times;
        for (int r = 0; r < kRuns; ++r) {
            const auto start = std::chrono::steady_clock::now();
            if (PictureReader::FromBytes(bytes)) {
                std::fprintf(stderr, "%s was read\n", qPrintable(name));
                return 1;
            }
            times.push_back(millisecondsSince(start) * 1000);
        }
        const Figures f = Summarise(times);
        std::printf("%-36s refused   median %8.1f µs   worst %8.1f µs\n", qPrintable(name), f.median, f.worst);
    }
    std::printf("peak memory grew by %ld KB over them all\n", peakKilobytes() - peakBefore);
    return 0;
}

// A picture with the detail of a photograph: gradients under noise.
QImage photograph(int width, int height, QImage::Format format, int noise = 6)
{
    QImage picture(width, height, QImage::Format_ARGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int grain = noise ? static_cast<int>(random.bounded(noise)) : 0;
            line[x] = qRgba((x * 255 / width + grain) & 255, (y * 255 / height + grain) & 255, (x + y + grain) & 255,
                            format == QImage::Format_ARGB32 ? 255 - (x & 127) : 255);
        }
    }
    return picture.convertToFormat(format);
}

QByteArray encoded(const QImage& picture, const char* format, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    writer.write(picture);
    return bytes;
}

// The picture written again with 96 scans, each a pass over the components it holds: one for the
// DC of each component, one for each coefficient of the luminance, 15 bands of each chrominance.
// The rewriting is left to jpegtran, when there is one: empty without.
QByteArray withManyScans(const QByteArray& jpeg, const QString& dir)
{
    const QString jpegtran = QStandardPaths::findExecutable(QStringLiteral("jpegtran"));
    if (jpegtran.isEmpty())
        return {};
    QByteArray script = "0: 0 0 0 0;\n1: 0 0 0 0;\n2: 0 0 0 0;\n";
    for (int k = 1; k <= 63; ++k)
        script += "0: " + QByteArray::number(k) + " " + QByteArray::number(k) + " 0 0;\n";
    for (const char* component : {"1", "2"})
        for (int band = 0; band < 15; ++band)
            script += QByteArray(component) + ": " + QByteArray::number(1 + band * 63 / 15) + " " +
                      QByteArray::number((band + 1) * 63 / 15) + " 0 0;\n";
    QFile scans(dir + QStringLiteral("/scans")), in(dir + QStringLiteral("/in.jpg"));
    if (!scans.open(QIODevice::WriteOnly) || !in.open(QIODevice::WriteOnly))
        return {};
    scans.write(script);
    in.write(jpeg);
    scans.close();
    in.close();
    QProcess tool;
    tool.start(jpegtran, {QStringLiteral("-scans"), scans.fileName(), in.fileName()});
    if (!tool.waitForFinished(-1) || tool.exitCode() != 0)
        return {};
    return tool.readAllStandardOutput();
}

void appendSegment(QByteArray& out, uchar marker, const QByteArray& body)
{
    out += '\xFF';
    out += static_cast<char>(marker);
    char length[2];
    qToBigEndian<quint16>(static_cast<quint16>(body.size() + 2), length);
    out += QByteArray(length, 2) + body;
}

// A baseline CMYK JPEG of one colour: four components sampled alike, each block its DC only,
// written with one-symbol code tables (two bits a block), as flat pictures from some programs are.
QByteArray flatCmykJpeg(int width, int height)
{
    QByteArray out("\xFF\xD8", 2);
    appendSegment(out, 0xEE, QByteArray("Adobe\0\0\x64\0\0\0\0", 12)); // no colour transform: CMYK
    appendSegment(out, 0xDB, QByteArray(1, '\0') + QByteArray(64, '\x01'));
    QByteArray frame("\x08\0\0\0\0\x04", 6);
    qToBigEndian<quint16>(static_cast<quint16>(height), frame.data() + 1);
    qToBigEndian<quint16>(static_cast<quint16>(width), frame.data() + 3);
    for (char id = 1; id <= 4; ++id)
        frame += QByteArray(1, id) + QByteArray("\x11\0", 2);
    appendSegment(out, 0xC0, frame);
    const QByteArray oneCode = QByteArray("\x01", 1) + QByteArray(15, '\0') + QByteArray(1, '\0');
    appendSegment(out, 0xC4, QByteArray(1, '\x00') + oneCode); // DC: a difference of 0
    appendSegment(out, 0xC4, QByteArray(1, '\x10') + oneCode); // AC: the end of the block
    QByteArray scan("\x04", 1);
    for (char id = 1; id <= 4; ++id)
        scan += QByteArray(1, id) + QByteArray(1, '\0');
    appendSegment(out, 0xDA, scan + QByteArray("\0\x3F\0", 3));
    const qint64 blocks = qint64((width + 7) / 8) * ((height + 7) / 8) * 4;
    out += QByteArray((blocks * 2 + 7) / 8, '\0');
    return out + QByteArray("\xFF\xD9", 2);
}

// One picture read in this process: the time of each round and the peak memory above what the
// process held with the picture's bytes read.
int measureOne(const QString& path, int neededEdge, int rounds)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray bytes = file.readAll();
    (void)PictureReader::FromBytes(QByteArray("\x89PNG\r\n\x1a\n", 8)); // libraries loaded
    const long before = peakOfThisProgramKilobytes();
    std::vector<double> times, processor;
    QString outcome;
    for (int r = 0; r < rounds; ++r) {
        const auto start = std::chrono::steady_clock::now();
        const double startProcessor = processorMilliseconds();
        const Result<QImage> read = PictureReader::FromBytes(bytes, neededEdge);
        times.push_back(millisecondsSince(start));
        processor.push_back(processorMilliseconds() - startProcessor);
        outcome = read ? QStringLiteral("%1 × %2").arg(read->width()).arg(read->height()) : read.error();
    }
    const Figures f = Summarise(times);
    const Figures p = Summarise(processor);
    std::printf("median %6.0f ms  worst %6.0f ms  (processor %6.0f / %6.0f ms)  peak +%4ld MB  %s\n", f.median, f.worst,
                p.median, p.worst, (peakOfThisProgramKilobytes() - before) / 1024, qPrintable(outcome));
    return 0;
}

int measureAtTheLimits(const char* self, int rounds)
{
    QTemporaryDir dir;
    const struct
    {
        const char* name;
        QByteArray (*make)(const QString& dir);
    } pictures[] = {
        {"progressive JPEG, 96 scans, 16384 × 2048",
         [](const QString& dir) {
             return withManyScans(encoded(photograph(16384, 2048, QImage::Format_RGB32), "jpeg"), dir);
         }},
        {"progressive JPEG, 10 scans, 16384 × 2048",
         [](const QString&) { return encoded(photograph(16384, 2048, QImage::Format_RGB32), "jpeg", true); }},
        {"baseline CMYK JPEG, 16384 × 2048", [](const QString&) { return flatCmykJpeg(16384, 2048); }},
        {"baseline JPEG, 16384 × 2048",
         [](const QString&) { return encoded(photograph(16384, 2048, QImage::Format_RGB32), "jpeg"); }},
        {"baseline JPEG, 5792 × 5792",
         [](const QString&) { return encoded(photograph(5792, 5792, QImage::Format_RGB32), "jpeg"); }},
        {"16-bit PNG with transparency, 16384 × 2048",
         [](const QString&) { return encoded(photograph(16384, 2048, QImage::Format_RGBA64), "png"); }},
        {"16-bit PNG with transparency, flat, 16384 × 2048",
         [](const QString&) { return encoded(photograph(16384, 2048, QImage::Format_RGBA64, 0), "png"); }},
        {"16-bit PNG, 8192 × 4096",
         [](const QString&) { return encoded(photograph(8192, 4096, QImage::Format_RGBX64), "png"); }},
        {"PNG, 5792 × 5792",
         [](const QString&) { return encoded(photograph(5792, 5792, QImage::Format_ARGB32), "png"); }},
        {"8-bit BMP, 16384 × 2048",
         [](const QString&) { return encoded(photograph(16384, 2048, QImage::Format_Indexed8), "bmp"); }},
    };
    for (const auto& picture : pictures) {
        const QByteArray bytes = picture.make(dir.path());
        if (bytes.isEmpty()) {
            std::printf("%-44s not made (no jpegtran)\n", picture.name);
            continue;
        }
        const QString path = dir.filePath(QStringLiteral("picture"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 1;
        file.close();
        for (const int neededEdge : {0, 1024}) {
            QProcess one;
            one.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            one.start(QString::fromLocal8Bit(self),
                      {QStringLiteral("--one"), path, QString::number(neededEdge), QString::number(rounds)});
            if (!one.waitForFinished(-1) || one.exitCode() != 0)
                return 1;
            std::printf("%-44s %5lld KB  needed %4d: %s", picture.name, static_cast<long long>(bytes.size() / 1024),
                        neededEdge, one.readAllStandardOutput().constData());
            std::fflush(stdout);
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Damaged JPEG data has Qt's reader say so on each read.
    qputenv("QT_LOGGING_RULES", "qt.gui.imageio.jpeg=false");
    QCoreApplication app(argc, argv);
    if (argc == 5 && QByteArrayView(argv[1]) == "--one")
        return measureOne(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    if (const int failed = refuseMalformed())
        return failed;
    return measureAtTheLimits(argv[0], rounds);
}
