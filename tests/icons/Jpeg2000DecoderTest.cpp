#include "icons/Jpeg2000Decoder.h"

#include "IcnsTestSupport.h"
#include "Jpeg2000Forge.h"
#include "common/TestEnvironment.h"
#include "icons/DecodeCost.h"
#include "icons/IcnsCodec.h"
#include "icons/PictureReader.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

using namespace IcnsTestSupport;
using namespace Jpeg2000Forge;

namespace {

qint64 statusKb(const char* field)
{
    const QByteArray status = TestEnvironment::ReadFile(QStringLiteral("/proc/self/status"));
    const qsizetype at = status.indexOf(field);
    if (at < 0)
        return -1;
    return status.mid(at + qstrlen(field)).trimmed().split(' ').first().toLongLong();
}

// How far the process's resident memory rose above where it stood while `work` ran, in MB. Linux
// forgets the peak when asked to (clear_refs), so each piece of work is measured by itself.
qint64 peakRiseMb(const std::function<void()>& work)
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        return -1;
    clear.close();
    const qint64 before = statusKb("VmRSS:");
    work();
    return (statusKb("VmHWM:") - before) / 1024;
}

// A picture of 1024 × 1024 pixels in four channels, coded with `change` applied.
QByteArray large(const std::function<void(Codestream&)>& change)
{
    Codestream c;
    c.width = c.height = 1024;
    c.components = 4;
    change(c);
    return Build(c);
}

// A COD of precincts of two pixels over four channels, for a tile-part's header.
QByteArray twoPixelPrecincts()
{
    Codestream c;
    c.components = 4;
    c.levels = 1;
    c.precinctExponent = 1;
    c.blockExponent = 2;
    return Cod(c);
}

QByteArray withLength(QByteArray bytes, qsizetype at, quint32 length)
{
    qToBigEndian<quint32>(length, bytes.data() + at);
    return bytes;
}

} // namespace

// A picture's headers are read by us and checked before OpenJPEG sees it: OpenJPEG sets up what
// they declare (a record per channel of each tile, per precinct and code-block, per packet, a plane
// per palette channel) before it decodes a byte, so each of these few-byte pictures cost it
// hundreds of megabytes or seconds to minutes. Each is refused with what is wrong, on every road a
// picture from outside takes (an icon family's element, a dropped or pasted picture, the decoder
// itself), without the memory rising.
TEST(Jpeg2000Decoder, HostileHeadersAreRefusedBeforeOpenJpegReadsThem)
{
    const Codestream manyChannels = ManyChannels();
    const Codestream huge = HugeSides();
    Codestream small;
    const QByteArray onePixelPrecincts = large([](Codestream& c) {
        c.levels = 0;
        c.precinctExponent = 0;
        c.blockExponent = 2;
    });
    Codestream fine;
    fine.width = fine.height = 1024;
    fine.components = 4;
    Codestream styledInTile = fine;
    styledInTile.tilePartHeader = twoPixelPrecincts();
    const QByteArray cut = Build(small);
    const QByteArray jp2 = Jp2(small);
    const struct
    {
        const char* name;
        QByteArray picture;
        const char* says;
    } cases[] = {
        {"65535 quality layers", large([](Codestream& c) { c.layers = 65535; }), "packets in one tile"},
        {"a coding style given twice", large([](Codestream& c) { c.codingStyles = 2; }), "given twice"},
        {"16384 channels in 256 tiles", Build(manyChannels), "16384 colour channels"},
        {"16384 channels in 256 tiles, in JP2", Jp2(manyChannels), "16384 colour channels"},
        {"a JP2 header of 16384 channels", Jp2(Build(small), 16, 16, 16384), "16384 colour channels"},
        {"2^32 pixels a side in one tile", Build(huge), "4294967295 × 4294967295 pixels"},
        {"2^32 pixels a side in one tile, in JP2", Jp2(huge), "4294967295 × 4294967295 pixels"},
        {"a JP2 header of 2^32 pixels a side", Jp2(Build(small), 0xffffffffu, 0xffffffffu, 3),
         "4294967295 × 4294967295 pixels"},
        {"a million tiles", large([](Codestream& c) { c.tileWidth = c.tileHeight = 1; }), "1048576 tiles"},
        {"code-blocks of 4 × 4 pixels over 1024 × 1024", large([](Codestream& c) {
             c.levels = 0;
             c.blockExponent = 2;
         }),
         "precincts and code-blocks"},
        {"precincts of one pixel", onePixelPrecincts, "precincts and code-blocks"},
        {"precincts of one pixel, in JP2", Jp2(onePixelPrecincts, 1024, 1024, 4), "precincts and code-blocks"},
        {"precincts of two pixels from a tile-part's header", Build(styledInTile), "precincts and code-blocks"},
        {"a palette of 255 channels", Jp2(large([](Codestream& c) { c.components = 1; }), 1024, 1024, 1, 255),
         "its palette has 255 colour channels"},
        {"channels of 38 bits", large([](Codestream& c) { c.precision = 38; }), "laid out in a way icons do not use"},
        {"channels of every other pixel", large([](Codestream& c) { c.subsampling = 2; }),
         "laid out in a way icons do not use"},
        {"a marker segment past the end", cut.left(40), "marker segment ff51 at byte 2 gives a length of 47 bytes"},
        {"a tile-part past the end", large([](Codestream& c) { c.tilePartLength = 4000; }), "tile-part at byte"},
        {"a codestream box past the end", withLength(jp2, jp2.size() - cut.size() - 8, 4000), "box “jp2c”"},
    };
    for (const auto& c : cases) {
        const QString says = QString::fromUtf8(c.says);
        qint64 budget = 1 << 20;
        const qint64 rise = peakRiseMb([&] {
            const Result<QImage> decoded = Jpeg2000Decoder::Decode(c.picture, 1024, budget);
            ASSERT_FALSE(decoded) << c.name;
            EXPECT_TRUE(decoded.error().contains(says)) << c.name << ": " << qPrintable(decoded.error());

            const Result<IcnsCodec::Contents> family = IcnsCodec::Read(Family({Element("ic10", c.picture)}));
            ASSERT_TRUE(family) << c.name;
            EXPECT_TRUE(family->images.isEmpty()) << c.name;
            const QString told = family->damage + family->skipped.join(u'|');
            EXPECT_TRUE(told.contains(says)) << c.name << ": " << qPrintable(told);

            const Result<QImage> offered = PictureReader::FromBytes(c.picture);
            ASSERT_FALSE(offered) << c.name;
            EXPECT_TRUE(offered.error().contains(says)) << c.name << ": " << qPrintable(offered.error());
        });
        ASSERT_GE(rise, 0) << "the peak of resident memory cannot be read";
        EXPECT_LT(rise, 48) << c.name << " raised the resident memory by " << rise << " MB";
        EXPECT_EQ(budget, 1 << 20) << c.name << ": a refused picture takes nothing off the budget";
    }
}

// What encoders write passes the same checks: one or many tiles, small code-blocks, precincts of
// their own, quality layers, grey to RGBA, JP2 or a bare codestream.
TEST(Jpeg2000Decoder, EncodersPicturesPassTheHeaderChecks)
{
    const auto with = [](const std::function<void(Codestream&)>& change) {
        Codestream c;
        change(c);
        return c;
    };
    const struct
    {
        const char* name;
        Codestream code;
    } cases[] = {
        {"16 × 16 RGB", with([](Codestream&) {})},
        {"1024 × 1024 RGBA", with([](Codestream& c) {
             c.width = c.height = 1024;
             c.components = 4;
         })},
        {"grey, 4 × 4 code-blocks in 8 × 8 precincts", with([](Codestream& c) {
             c.width = c.height = 256;
             c.components = 1;
             c.blockExponent = 2;
             c.precinctExponent = 3;
         })},
        {"grey and alpha, 40 layers, 12 bits", with([](Codestream& c) {
             c.width = c.height = 512;
             c.components = 2;
             c.layers = 40;
             c.precision = 12;
         })},
        {"offset from the origin", with([](Codestream& c) {
             c.left = 1000;
             c.top = 70000;
         })},
    };
    for (const auto& c : cases)
        for (const bool boxed : {false, true}) {
            qint64 budget = 1 << 20;
            const Result<QImage> decoded = Jpeg2000Decoder::Decode(boxed ? Jp2(c.code) : Build(c.code), 1024, budget);
            ASSERT_TRUE(decoded) << c.name << (boxed ? " in JP2: " : ": ") << qPrintable(decoded.error());
            EXPECT_EQ(decoded->size(), QSize(static_cast<int>(c.code.width), static_cast<int>(c.code.height)))
                << c.name;
        }
}

// A picture from outside costs at most DecodeCost's memory and time to read, whatever its header
// declares within the size limits: what would cost more is refused, saying so, or read at a lower
// resolution where the caller needs only neededEdge a side. A tile-part of its SOT alone does not
// hide the tile-parts after it from the header checks.
TEST(Jpeg2000Decoder, CostsNoMoreThanAPictureMayAndIsReadSmallerWhenLessIsNeeded)
{
    Codestream wide;
    wide.width = 16384;
    wide.height = 2048;
    wide.components = 4;
    Codestream tiled;
    tiled.width = tiled.height = 4096;
    tiled.tileWidth = tiled.tileHeight = 256;
    tiled.everyTile = true;
    Codestream hidden;
    hidden.width = hidden.height = 256;
    hidden.tileWidth = 128;
    hidden.components = 4;
    hidden.leadingEmpty = true;
    hidden.everyTile = true;
    hidden.headerTile = 1;
    hidden.tilePartHeader = twoPixelPrecincts();
    QImage pattern(1024, 1024, QImage::Format_ARGB32);
    for (int y = 0; y < pattern.height(); ++y)
        for (int x = 0; x < pattern.width(); ++x)
            pattern.setPixel(x, y, qRgba(x / 4, y / 4, (x * y) & 0xff, (x + y) & 0xff));
    const QByteArray patternTiled = Encode(pattern, {4, 64, 5});
    ASSERT_FALSE(patternTiled.isEmpty());
    const QRgb empty = qRgba(128, 128, 128, 128); // no coded data: each channel at its middle

    const struct
    {
        const char* name;
        QByteArray picture;
        int neededEdge;
        const char* says; // the refusal, or nullptr when it is read
        QSize size;
        const QImage* pixels; // what it holds, or nullptr for `empty` everywhere
    } cases[] = {
        {"4 channels of 16384 × 2048, whole",
         Build(wide),
         0,
         "MB of memory, more than the 300 MB a picture may use",
         {},
         nullptr},
        {"4 channels of 16384 × 2048, 1024 needed", Build(wide), 1024, nullptr, {8192, 1024}, nullptr},
        {"4 channels of 16384 × 2048 in JP2, 512 needed", Jp2(wide), 512, nullptr, {4096, 512}, nullptr},
        {"4096 × 4096 in 256 tiles", Build(tiled), 0, "seconds, more than the second a picture may take", {}, nullptr},
        {"1024 × 1024 in 256 tiles", patternTiled, 1024, nullptr, {1024, 1024}, &pattern},
        {"a tile-part of its SOT alone before a costly one",
         Build(hidden),
         0,
         "precincts and code-blocks",
         {},
         nullptr},
    };
    for (const auto& c : cases) {
        qint64 budget = PictureReader::kMaxPixels;
        const qint64 rise = peakRiseMb([&] {
            const Result<QImage> decoded =
                Jpeg2000Decoder::Decode(c.picture, PictureReader::kMaxEdge, budget, c.neededEdge);
            if (c.says) {
                ASSERT_FALSE(decoded) << c.name;
                EXPECT_TRUE(decoded.error().contains(QString::fromUtf8(c.says)))
                    << c.name << ": " << qPrintable(decoded.error());
                return;
            }
            ASSERT_TRUE(decoded) << c.name << ": " << qPrintable(decoded.error());
            ASSERT_EQ(decoded->size(), c.size) << c.name;
            for (const QPoint at : {QPoint(0, 0), QPoint(c.size.width() - 1, c.size.height() / 2),
                                    QPoint(c.size.width() / 3, c.size.height() - 1)})
                EXPECT_EQ(decoded->pixel(at), c.pixels ? c.pixels->pixel(at) : empty) << c.name;
            if (c.pixels) {
                EXPECT_EQ(*decoded, c.pixels->convertToFormat(decoded->format())) << c.name;
            }
        });
        ASSERT_GE(rise, 0) << "the peak of resident memory cannot be read";
        EXPECT_LT(rise, DecodeCost::kMaxMemory >> 20) << c.name << " raised the resident memory by " << rise << " MB";
    }
}
