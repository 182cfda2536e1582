// Reading JPEG 2000 pictures whose headers declare what no icon needs: for each, the median and
// worst time of a read, the most resident memory rose above where it stood during one, and what it
// stayed at once the read was over.
//   - an icon family of eight ic10 elements, each a 49 KB codestream declaring 16,384 channels
//     (256 × 256 pixels in 16 × 16 tiles, no tile data);
//   - a codestream of about a hundred bytes declaring 2^32 − 1 pixels a side in one tile, read as
//     a picture from outside (a dropped picture, the installer's background) and as an ic10 element;
//   - with --all, a JP2 of 196 bytes declaring precincts of one pixel over 1024 × 1024 pixels in
//     four channels (minutes a read when its header is believed).
//
// Usage: bench_hostile_jpeg2000 [rounds] [--all]
#include "BenchFigures.h"

#include "../tests/icons/Jpeg2000Forge.h"
#include "icons/IcnsCodec.h"
#include "icons/PictureReader.h"

#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

QByteArray element(const char* type, const QByteArray& data)
{
    QByteArray e(type, 4);
    Jpeg2000Forge::put32(e, static_cast<quint32>(data.size() + 8));
    return e + data;
}

qint64 statusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray all = status.readAll();
    const qsizetype at = all.indexOf(field);
    return at < 0 ? -1 : all.mid(at + qstrlen(field)).trimmed().split(' ').first().toLongLong();
}

void forgetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

void measure(const char* name, int rounds, const std::function<bool()>& read)
{
    std::vector<double> ms;
    qint64 mostRise = 0;
    bool refused = true;
    for (int i = 0; i < rounds; ++i) {
        forgetPeak();
        const qint64 before = statusKb("VmRSS:");
        QElapsedTimer timer;
        timer.start();
        refused = read() && refused;
        ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        mostRise = std::max(mostRise, statusKb("VmHWM:") - before);
    }
    const Figures f = Summarise(ms);
    std::printf("%-52s median %9.2f ms  worst %9.2f ms  peak +%5lld MB  after %5lld MB  %s\n", name, f.median, f.worst,
                static_cast<long long>(mostRise / 1024), static_cast<long long>(statusKb("VmRSS:") / 1024),
                refused ? "refused" : "NOT REFUSED");
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 5;
    bool all = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--all") == 0)
            all = true;
        else
            rounds = std::max(1, std::atoi(argv[i]));
    }
    using Jpeg2000Forge::Codestream;
    QByteArray family;
    for (int i = 0; i < 8; ++i)
        family += element("ic10", Jpeg2000Forge::Build(Jpeg2000Forge::ManyChannels()));
    family = element("icns", family);
    const QByteArray hugeCode = Jpeg2000Forge::Build(Jpeg2000Forge::HugeSides());
    Codestream precincts;
    precincts.width = precincts.height = 1024;
    precincts.components = 4;
    precincts.levels = 0;
    precincts.precinctExponent = 0;
    precincts.blockExponent = 2;
    const QByteArray precinctsJp2 = Jpeg2000Forge::Jp2(precincts);

    std::printf("%d rounds, %d bytes of family, %d-byte codestream, %d-byte JP2\n", rounds,
                static_cast<int>(family.size()), static_cast<int>(hugeCode.size()),
                static_cast<int>(precinctsJp2.size()));
    const auto noPictures = [](const QByteArray& bytes) {
        const Result<IcnsCodec::Contents> read = IcnsCodec::Read(bytes);
        return read && read->images.isEmpty();
    };
    measure("family of eight 16,384-channel elements", rounds, [&] { return noPictures(family); });
    measure("2^32 pixels a side, from outside", rounds, [&] { return !PictureReader::FromBytes(hugeCode); });
    measure("2^32 pixels a side, as an ic10 element", rounds,
            [&] { return noPictures(element("icns", element("ic10", hugeCode))); });
    if (all)
        measure("one-pixel precincts, as an ic10 element", rounds,
                [&] { return noPictures(element("icns", element("ic10", precinctsJp2))); });
    return 0;
}
