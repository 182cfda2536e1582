// The installer's background as a 6000 × 4000 photo is written and read back: the PNG file made as
// it used to be (no compression, on the window's thread) and as it is made now (compressed, on a
// worker: the window's thread only hands the picture over), its size, and the read of the file
// when the project opens again (on a worker). Prints median and worst in milliseconds, and the
// file sizes in MB.
//
// Then the largest files the program can make of a picture it takes (noise with transparency at
// the most pixels and at the longest side), written and read back: each must open again.
//
// Usage: bench_background_write [rounds]
#include "BenchFigures.h"

#include "../tests/common/PhotoLike.h"
#include "packaging/InstallerResources.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void print(const char* what, const std::vector<double>& times)
{
    const Figures f = Summarise(times);
    std::printf("%-44s median %8.1f ms  worst %8.1f ms\n", what, f.median, f.worst);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const QImage photo = PhotoLike(6000, 4000);
    QTemporaryDir dir;
    std::vector<double> uncompressed, compressed, read;
    qint64 uncompressedSize = 0, compressedSize = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer t;
        t.start();
        QByteArray old;
        QBuffer buffer(&old);
        buffer.open(QIODevice::WriteOnly);
        photo.save(&buffer, "PNG", 100);
        uncompressed.push_back(t.nsecsElapsed() / 1e6);
        uncompressedSize = old.size();

        t.restart();
        if (!InstallerResources::WriteBackground(dir.path(), photo).ok())
            return 1;
        compressed.push_back(t.nsecsElapsed() / 1e6);
        const Result<QString> file = InstallerResources::BackgroundFile(dir.path());
        if (!file.ok())
            return 1;
        compressedSize = QFileInfo(*file).size();

        t.restart();
        if (!InstallerResources::ReadBackground(*file).ok())
            return 1;
        read.push_back(t.nsecsElapsed() / 1e6);
    }
    print("before: encoded at quality 100 (window)", uncompressed);
    print("after: encoded compressed and written (worker)", compressed);
    print("after: read back and decoded (worker)", read);
    std::printf("file size: before %.1f MB, after %.1f MB (limit %.1f MB)\n", uncompressedSize / 1048576.0,
                compressedSize / 1048576.0, InstallerResources::kMaxBackgroundBytes / 1048576.0);

    // The largest files the program can make: noise with transparency at the most pixels a picture
    // may have, and at the longest side. Each must open again.
    bool allRead = true;
    for (const QSize size : {QSize(5792, 5792), QSize(16384, 2048)}) {
        QImage noise(size, QImage::Format_ARGB32);
        quint32 state = 7;
        for (int y = 0; y < size.height(); ++y) {
            auto* line = reinterpret_cast<quint32*>(noise.scanLine(y));
            for (int x = 0; x < size.width(); ++x)
                line[x] = state = state * 1664525u + 1013904223u;
        }
        QElapsedTimer t;
        t.start();
        if (!InstallerResources::WriteBackground(dir.path(), noise).ok())
            return 1;
        const double writeMs = t.nsecsElapsed() / 1e6;
        const Result<QString> file = InstallerResources::BackgroundFile(dir.path());
        t.restart();
        const Result<QImage> back =
            file.ok() ? InstallerResources::ReadBackground(*file) : Result<QImage>::failure(file.error());
        const double readMs = t.nsecsElapsed() / 1e6;
        std::printf("noise %d × %d: %.1f MB, written in %.0f ms, %s in %.0f ms\n", size.width(), size.height(),
                    file.ok() ? QFileInfo(*file).size() / 1048576.0 : 0.0, writeMs,
                    back.ok() ? "read back" : qPrintable(QStringLiteral("NOT read back (%1)").arg(back.error())),
                    readMs);
        allRead = allRead && back.ok() && back->size() == size;
    }
    return allRead ? 0 : 1;
}
