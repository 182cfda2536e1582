// The installer's background as a 6000 × 4000 photo is written and read back: the PNG file made as
// it used to be (no compression, on the window's thread) and as it is made now (compressed, on a
// worker: the window's thread only hands the picture over), its size, and the read of the file
// when the project opens again (on a worker). Prints median and worst in milliseconds, and the
// file sizes in MB.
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
    return 0;
}
