// Reading JPEG 2000 pictures whose headers declare what no icon needs, or cost more than a picture
// may: for each, the median and worst time of a read (wall clock, and processor time of all the
// threads), the most resident memory rose above where it stood during one, and what it stayed at
// once the read was over.
//   - an icon family of eight ic10 elements, each a 49 KB codestream declaring 16,384 channels
//     (256 × 256 pixels in 16 × 16 tiles, no tile data);
//   - a codestream of about a hundred bytes declaring 2^32 − 1 pixels a side in one tile, read as
//     a picture from outside (a dropped picture, the installer's background) and as an ic10 element;
//   - a codestream of about a hundred bytes declaring 16384 × 2048 pixels in four channels, read
//     whole as a picture from outside and with 1024 pixels a side needed;
//   - a 1024 × 1024 picture in 256 tiles, from outside, and an icon family of six of them;
//   - with --all, a JP2 of 196 bytes declaring precincts of one pixel over 1024 × 1024 pixels in
//     four channels (minutes a read when its header is believed).
//
// With --calibrate, what the decoder's cost estimate rests on instead: OpenJPEG alone, on one thread,
// processor time of pictures that each show one term.
//
// Usage: bench_hostile_jpeg2000 [rounds] [--all | --calibrate]
#include "BenchFigures.h"

#include "../tests/icons/Jpeg2000Forge.h"
#include "icons/IcnsCodec.h"
#include "icons/Jpeg2000Decoder.h"
#include "icons/PictureReader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>

#include <sys/resource.h>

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

// Processor time of the whole process (every thread), in ms.
double processorMs()
{
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) * 1e3 +
           static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e3;
}

// `read` tells whether the picture was refused; `expected` whether it should be.
void measure(const char* name, int rounds, const std::function<bool()>& read, bool expected = true)
{
    std::vector<double> ms, cpu;
    qint64 mostRise = 0;
    int refusals = 0;
    for (int i = 0; i < rounds; ++i) {
        forgetPeak();
        const qint64 before = statusKb("VmRSS:");
        const double cpuBefore = processorMs();
        QElapsedTimer timer;
        timer.start();
        refusals += read() ? 1 : 0;
        ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        cpu.push_back(processorMs() - cpuBefore);
        mostRise = std::max(mostRise, statusKb("VmHWM:") - before);
    }
    const Figures f = Summarise(ms);
    const Figures c = Summarise(cpu);
    std::printf("%-48s median %8.1f ms  worst %8.1f ms  cpu median %8.1f worst %8.1f ms  peak +%5lld MB  after %5lld "
                "MB  %s%s\n",
                name, f.median, f.worst, c.median, c.worst, static_cast<long long>(mostRise / 1024),
                static_cast<long long>(statusKb("VmRSS:") / 1024),
                refusals == rounds ? "refused"
                : refusals == 0    ? "read"
                                   : "refused in some rounds",
                refusals == (expected ? rounds : 0) ? "" : " (UNEXPECTED)");
}

// OpenJPEG alone on the calling thread, at `reduction`: its processor time in ms.
double openJpegAlone(const QByteArray& code, int reduction)
{
    struct Source
    {
        const QByteArray* bytes;
        qsizetype at;
    } source{&code, 0};
    opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
    opj_stream_set_user_data(stream, &source, nullptr);
    opj_stream_set_user_data_length(stream, static_cast<OPJ_UINT64>(code.size()));
    opj_stream_set_read_function(stream, [](void* buffer, OPJ_SIZE_T count, void* user) -> OPJ_SIZE_T {
        auto* s = static_cast<Source*>(user);
        const qsizetype n = std::min<qsizetype>(static_cast<qsizetype>(count), s->bytes->size() - s->at);
        if (n <= 0)
            return static_cast<OPJ_SIZE_T>(-1);
        std::memcpy(buffer, s->bytes->constData() + s->at, static_cast<std::size_t>(n));
        s->at += n;
        return static_cast<OPJ_SIZE_T>(n);
    });
    opj_stream_set_skip_function(stream, [](OPJ_OFF_T count, void* user) -> OPJ_OFF_T {
        static_cast<Source*>(user)->at += count;
        return count;
    });
    opj_stream_set_seek_function(stream, [](OPJ_OFF_T to, void* user) -> OPJ_BOOL {
        static_cast<Source*>(user)->at = to;
        return OPJ_TRUE;
    });
    opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_J2K);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    opj_setup_decoder(codec, &parameters);
    timespec start{}, end{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    opj_image_t* image = nullptr;
    if (opj_read_header(stream, codec, &image)) {
        if (reduction == 0 || opj_set_decoded_resolution_factor(codec, static_cast<OPJ_UINT32>(reduction)))
            opj_decode(codec, stream, image);
    }
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    opj_image_destroy(image);
    opj_destroy_codec(codec);
    opj_stream_destroy(stream);
    return static_cast<double>(end.tv_sec - start.tv_sec) * 1e3 +
           static_cast<double>(end.tv_nsec - start.tv_nsec) / 1e6;
}

// The worst of `rounds` decodes, in ns for each of `units`.
void calibrate(const char* name, int rounds, const QByteArray& code, int reduction, double units, const char* unit)
{
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i)
        ms.push_back(openJpegAlone(code, reduction));
    const Figures f = Summarise(ms);
    std::printf("%-52s median %8.1f ms  worst %8.1f ms  worst %8.2f ns a %s\n", name, f.median, f.worst,
                f.worst * 1e6 / units, unit);
}

QImage noise(int edge)
{
    QImage picture(edge, edge, QImage::Format_ARGB32);
    for (int y = 0; y < edge; ++y) {
        auto* line = reinterpret_cast<quint32*>(picture.scanLine(y));
        for (int x = 0; x < edge; ++x)
            line[x] = QRandomGenerator::global()->generate();
    }
    return picture;
}

QImage pattern(int edge)
{
    QImage picture(edge, edge, QImage::Format_ARGB32);
    for (int y = 0; y < edge; ++y)
        for (int x = 0; x < edge; ++x)
            picture.setPixel(x, y, qRgba(x / 4, y / 4, (x * y) & 0xff, 255));
    return picture;
}

void calibrateAll(int rounds)
{
    using Jpeg2000Forge::Codestream;
    Codestream wide;
    wide.width = 16384;
    wide.height = 2048;
    wide.components = 4;
    const QByteArray wideCode = Jpeg2000Forge::Build(wide);
    calibrate("16384 × 2048 × 4 without data, whole", rounds, wideCode, 0, 16384.0 * 2048 * 4, "sample");
    calibrate("16384 × 2048 × 4 without data, halved", rounds, wideCode, 1, 8192.0 * 1024 * 4, "sample");
    // Noise coded without loss: every pass of every code-block (3 × 12 − 2 at 8 bits with the
    // colour transform), less the same picture's samples without data.
    const double samples = 1024.0 * 1024 * 4;
    calibrate("1024 × 1024 × 4 of noise, one tile", rounds, Jpeg2000Forge::Encode(noise(1024)), 0, samples * 34,
              "sample and pass (with the transform)");
    Codestream tiles;
    tiles.width = tiles.height = 1024;
    tiles.components = 4;
    tiles.tileWidth = tiles.tileHeight = 16;
    tiles.everyTile = true;
    calibrate("1024 × 1024 × 4 in 4096 tiles without data", rounds, Jpeg2000Forge::Build(tiles), 0, 4096.0 * 4,
              "tile and channel");
    Codestream blocks;
    blocks.width = blocks.height = 1024;
    blocks.components = 4;
    blocks.levels = 0;
    blocks.blockExponent = 2;
    calibrate("1024 × 1024 × 4 in code-blocks of 4 × 4", rounds, Jpeg2000Forge::Build(blocks), 0,
              1024.0 * 1024 * 4 / 16, "code-block");
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 5;
    bool all = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--all") == 0)
            all = true;
        else if (std::strcmp(argv[i], "--calibrate") == 0)
            return calibrateAll(rounds), 0;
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

    Codestream wide;
    wide.width = 16384;
    wide.height = 2048;
    wide.components = 4;
    const QByteArray wideCode = Jpeg2000Forge::Build(wide);
    measure("16384 × 2048 × 4, from outside", rounds, [&] { return !PictureReader::FromBytes(wideCode); });
    measure(
        "16384 × 2048 × 4, 1024 needed", rounds,
        [&] {
            qint64 budget = PictureReader::kMaxPixels;
            return !Jpeg2000Decoder::Decode(wideCode, PictureReader::kMaxEdge, budget, 1024);
        },
        false);
    const QByteArray tiled = Jpeg2000Forge::Encode(pattern(1024), {4, 64, 5});
    measure(
        "1024 × 1024 in 256 tiles, from outside", rounds, [&] { return !PictureReader::FromBytes(tiled); }, false);
    QByteArray six;
    for (int i = 0; i < 6; ++i)
        six += element("ic10", tiled);
    six = element("icns", six);
    measure(
        "family of six 256-tile elements", rounds,
        [&] {
            const Result<IcnsCodec::Contents> read = IcnsCodec::Read(six);
            return !read || read->images.isEmpty(); // the family's budget holds only some of them
        },
        false);
    if (all)
        measure("one-pixel precincts, as an ic10 element", rounds,
                [&] { return noPictures(element("icns", element("ic10", precinctsJp2))); });
    return 0;
}
