// Refusing the hostile pictures of tests/data/picture-malformed/ through PictureReader, the road
// of every picture from outside: the time per picture (median and worst of many reads) and how far
// the process's peak memory grew over them all. Each is refused from its header, so both stay
// near nothing; the 130-byte icon whose PNG declares a 2 GB text once cost tens of seconds and 2 GB.
#include "BenchFigures.h"
#include "icons/PictureReader.h"

#include <QDir>
#include <QFile>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>

namespace {

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main()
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
            times.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        }
        const Figures f = Summarise(times);
        std::printf("%-36s refused   median %8.1f µs   worst %8.1f µs\n", qPrintable(name), f.median, f.worst);
    }
    std::printf("peak memory grew by %ld KB over them all\n", peakKilobytes() - peakBefore);
    return 0;
}
