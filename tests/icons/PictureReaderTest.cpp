#include "icons/PictureReader.h"
#include "Jpeg2000Forge.h"

#include "IcnsTestSupport.h"
#include "common/TestEnvironment.h"

#include <QBuffer>
#include <QDir>
#include <QImageWriter>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>

using namespace IcnsTestSupport;

namespace {

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The PNG of the damaged icon family's element: its tEXt chunk declares 1.4 GB.
QByteArray damagedPng()
{
    return TestEnvironment::ReadFile(QStringLiteral(KESTREL_TEST_DATA "/icns-malformed/png-chunk-past-element.icns"))
        .mid(16);
}

// A JPEG whose frame header claims another size: libjpeg decodes what data there are and fills
// the rest, so the picture is read whole at that size unless its header is refused first.
QByteArray jpegClaiming(int width, int height)
{
    QByteArray bytes = encoded(DrawPicture(8, 72), "JPEG");
    const qsizetype frame = bytes.indexOf("\xff\xc0");
    if (frame > 0) {
        qToBigEndian<quint16>(static_cast<quint16>(height), bytes.data() + frame + 5);
        qToBigEndian<quint16>(static_cast<quint16>(width), bytes.data() + frame + 7);
    }
    return bytes;
}

// An icon (type 1) or cursor (type 2) file of the given pictures, in order.
QByteArray iconFile(const QList<QByteArray>& pictures, quint16 type = 1)
{
    QByteArray bytes(6 + 16 * pictures.size(), '\0');
    qToLittleEndian<quint16>(type, bytes.data() + 2);
    qToLittleEndian<quint16>(static_cast<quint16>(pictures.size()), bytes.data() + 4);
    for (qsizetype n = 0; n < pictures.size(); ++n) {
        char* entry = bytes.data() + 6 + 16 * n;
        qToLittleEndian<quint32>(static_cast<quint32>(pictures.at(n).size()), entry + 8);
        qToLittleEndian<quint32>(static_cast<quint32>(bytes.size()), entry + 12);
        bytes += pictures.at(n);
    }
    return bytes;
}

// A 2 × 2 bitmap of 4 bits a pixel as icons store it: a palette of red and blue, the rows
// bottom-up, then the mask, whose set bit makes the top right pixel transparent.
QByteArray fourBitBitmap()
{
    QByteArray header(40, '\0');
    qToLittleEndian<quint32>(40, header.data());
    qToLittleEndian<qint32>(2, header.data() + 4);
    qToLittleEndian<qint32>(4, header.data() + 8); // the colours' rows and the mask's
    qToLittleEndian<quint16>(1, header.data() + 12);
    qToLittleEndian<quint16>(4, header.data() + 14);
    qToLittleEndian<quint32>(2, header.data() + 32);
    const QByteArray palette("\x00\x00\xff\x00\xff\x00\x00\x00", 8);
    const QByteArray colours("\x10\0\0\0\x01\0\0\0", 8); // bottom: blue red; top: red blue
    const QByteArray mask("\0\0\0\0\x40\0\0\0", 8);
    return header + palette + colours + mask;
}

// The same JPEG with its frame header's marker, precision, size or components' sampling changed:
// the data stay those of the picture written.
QByteArray jpegWithFrame(QByteArray jpeg, uchar marker, uchar precision, QSize size = {}, uchar sampling = 0)
{
    const qsizetype frame = std::max(jpeg.indexOf("\xff\xc0"), jpeg.indexOf("\xff\xc2"));
    if (frame < 0)
        return {};
    jpeg[frame + 1] = static_cast<char>(marker);
    jpeg[frame + 4] = static_cast<char>(precision);
    if (size.isValid()) {
        qToBigEndian<quint16>(static_cast<quint16>(size.height()), jpeg.data() + frame + 5);
        qToBigEndian<quint16>(static_cast<quint16>(size.width()), jpeg.data() + frame + 7);
    }
    for (int c = 0; sampling && c < static_cast<uchar>(jpeg[frame + 9]); ++c)
        jpeg[frame + 11 + 3 * c] = static_cast<char>(sampling);
    return jpeg;
}

QByteArray progressiveJpeg(const QImage& picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.write(picture);
    return bytes;
}

// The JPEG with its last scan (header and data, up to the end of the picture) given that many
// times over: each a pass over the whole band of the components it holds.
QByteArray withLastScanRepeated(const QByteArray& jpeg, int times)
{
    const qsizetype last = jpeg.lastIndexOf("\xff\xda");
    const QByteArray scan = jpeg.mid(last, jpeg.size() - 2 - last);
    return jpeg.left(last) + scan.repeated(times) + QByteArray("\xff\xd9", 2);
}

quint32 crc32(QByteArrayView bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<uchar>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG whose header gives another size, depth, colour type and interlacing, its checksum made
// again; the data stay those of the picture written.
QByteArray pngClaiming(QByteArray png, QSize size, int bitDepth, int colourType, bool interlaced)
{
    qToBigEndian<quint32>(static_cast<quint32>(size.width()), png.data() + 16);
    qToBigEndian<quint32>(static_cast<quint32>(size.height()), png.data() + 20);
    png[24] = static_cast<char>(bitDepth);
    png[25] = static_cast<char>(colourType);
    png[28] = interlaced ? 1 : 0;
    qToBigEndian<quint32>(crc32(QByteArrayView(png).sliced(12, 17)), png.data() + 29);
    return png;
}

// A BMP of the given header size (40, 52 or 56 bytes: the masks after the first 40) and bits a
// pixel, its rows top-down or bottom-up, of the picture's pixels: 24 bits without alpha, 32 with
// it in bit fields, 8 through a palette of the picture's colours (at most 256).
QByteArray bmpOf(const QImage& picture, int headerSize, int bits, bool topDown)
{
    QList<QRgb> palette;
    if (bits == 8)
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (!palette.contains(picture.pixel(x, y)))
                    palette << picture.pixel(x, y);
    const int stride = (picture.width() * bits + 31) / 32 * 4;
    const int pixelsAt = 14 + headerSize + static_cast<int>(palette.size()) * 4;
    QByteArray bytes(pixelsAt + stride * picture.height(), '\0');
    char* d = bytes.data();
    d[0] = 'B';
    d[1] = 'M';
    qToLittleEndian<quint32>(static_cast<quint32>(bytes.size()), d + 2);
    qToLittleEndian<quint32>(static_cast<quint32>(pixelsAt), d + 10);
    qToLittleEndian<quint32>(static_cast<quint32>(headerSize), d + 14);
    qToLittleEndian<qint32>(picture.width(), d + 18);
    qToLittleEndian<qint32>(topDown ? -picture.height() : picture.height(), d + 22);
    qToLittleEndian<quint16>(1, d + 26);
    qToLittleEndian<quint16>(static_cast<quint16>(bits), d + 28);
    qToLittleEndian<quint32>(bits == 32 ? 3 : 0, d + 30);
    qToLittleEndian<quint32>(static_cast<quint32>(palette.size()), d + 46);
    if (headerSize >= 52) {
        qToLittleEndian<quint32>(0x00FF0000u, d + 54);
        qToLittleEndian<quint32>(0x0000FF00u, d + 58);
        qToLittleEndian<quint32>(0x000000FFu, d + 62);
    }
    if (headerSize >= 56)
        qToLittleEndian<quint32>(bits == 32 ? 0xFF000000u : 0u, d + 66);
    for (qsizetype i = 0; i < palette.size(); ++i)
        qToLittleEndian<quint32>(palette.at(i) & 0xFFFFFFu, d + 14 + headerSize + 4 * i);
    for (int y = 0; y < picture.height(); ++y) {
        uchar* row = reinterpret_cast<uchar*>(d + pixelsAt + stride * (topDown ? y : picture.height() - 1 - y));
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            if (bits == 8)
                row[x] = static_cast<uchar>(palette.indexOf(p));
            else if (bits == 24)
                qToLittleEndian<quint32>(p & 0xFFFFFFu, row + 3 * x); // the next pixel overwrites the fourth byte
            else
                qToLittleEndian<quint32>(p, row + 4 * x);
        }
    }
    return bytes;
}

QString malformed(const QString& name)
{
    return QStringLiteral(KESTREL_TEST_DATA "/picture-malformed/") + name;
}

} // namespace

// Every picture from outside takes the same bounded road: damage and oversized pictures are refused
// from their headers, vector formats are not drawn, and raster pictures are read whole.
TEST(PictureReader, ReadsPicturesWithinBoundsAndRefusesTheRest)
{
    const QImage picture = DrawPicture(40, 72);
    QByteArray wide = Png(QImage(20000, 1, QImage::Format_ARGB32));
    // The size in IHDR says 10000 × 10000; the data stay those of 4 pixels.
    QByteArray many = Png(QImage(2, 2, QImage::Format_ARGB32));
    qToBigEndian<quint32>(10000u, many.data() + 16);
    qToBigEndian<quint32>(10000u, many.data() + 20);
    const struct
    {
        const char* name;
        QByteArray bytes;
        const char* says; // empty: read
    } cases[] = {
        {"PNG", Png(picture), ""},
        {"JPEG", encoded(picture, "JPEG"), ""},
        {"BMP", encoded(picture, "BMP"), ""},
        {"PNG chunk past the end", damagedPng(), "its chunk “tEXt” at byte 56 gives a length of 1442840613 bytes"},
        {"PNG cut short", Png(picture).left(60), "its PNG data is damaged"},
        {"PNG wider than any picture here", wide, "20000 × 1 pixels"},
        {"PNG of more pixels than any picture here", many, "10000 × 10000 pixels"},
        {"ICO", encoded(picture, "ICO"), ""},
        {"JPEG of more pixels than any picture here", jpegClaiming(8193, 4097), "8193 × 4097 pixels, more than"},
        {"JPEG wider than any picture here", jpegClaiming(16385, 8), "16385 × 8 pixels, more than"},
        {"GIF", QByteArray("GIF89a\x28\0\x28\0\0\0\0;", 14), "pictures in the format “GIF” are not read"},
        {"SVG", QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"/>"), "cannot be read"},
        {"no picture", QByteArray("hello"), "no picture in a format"},
    };
    for (const auto& c : cases) {
        const Result<QImage> r = PictureReader::FromBytes(c.bytes);
        if (!*c.says) {
            ASSERT_TRUE(r) << c.name << ": " << qPrintable(r.error());
            EXPECT_EQ(r->size(), picture.size()) << c.name;
            continue;
        }
        ASSERT_FALSE(r) << c.name;
        EXPECT_TRUE(r.error().contains(QString::fromUtf8(c.says))) << c.name << ": " << qPrintable(r.error());
    }
    EXPECT_EQ(*PictureReader::FromBytes(Png(picture)), picture) << "the pixels as drawn";

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("damaged.png"));
    ASSERT_TRUE(TestEnvironment::WriteFile(file, damagedPng()));
    EXPECT_FALSE(PictureReader::FromFile(file));
    EXPECT_FALSE(PictureReader::FromFile(dir.filePath(QStringLiteral("missing.png"))));
}

// Another program's picture arrives as bytes and is read on the bounded road; this program's own
// arrives as a picture.
TEST(PictureReader, TakesPicturesFromDraggedOrPastedData)
{
    const QImage picture = DrawPicture(24, 72);
    QMimeData outside;
    outside.setData(QStringLiteral("image/png"), Png(picture));
    EXPECT_EQ(PictureReader::FromMimeData(&outside), picture);

    QMimeData damaged;
    damaged.setData(QStringLiteral("image/png"), damagedPng());
    EXPECT_TRUE(PictureReader::FromMimeData(&damaged).isNull());

    QMimeData ours;
    ours.setImageData(picture);
    EXPECT_EQ(PictureReader::FromMimeData(&ours), picture);

    QMimeData none;
    none.setText(QStringLiteral("text"));
    EXPECT_TRUE(PictureReader::FromMimeData(&none).isNull());
    EXPECT_TRUE(PictureReader::FromMimeData(nullptr).isNull());
}

// Icon and cursor files are read by our own code, not Qt's reader: the first picture of the
// directory, a PNG as any PNG is, a bitmap with its mask's transparent pixels.
TEST(PictureReader, ReadsTheFirstPictureOfIconAndCursorFiles)
{
    const QImage picture = DrawPicture(32, 72);
    EXPECT_EQ(*PictureReader::FromBytes(encoded(picture, "ICO")), picture) << "32 bits with their alpha";
    const Result<QImage> cursor = PictureReader::FromBytes(iconFile({Png(picture), Png(DrawPicture(16, 72))}, 2));
    ASSERT_TRUE(cursor) << qPrintable(cursor.error());
    EXPECT_EQ(*cursor, picture);

    const Result<QImage> fourBits = PictureReader::FromBytes(iconFile({fourBitBitmap()}));
    ASSERT_TRUE(fourBits) << qPrintable(fourBits.error());
    ASSERT_EQ(fourBits->size(), QSize(2, 2));
    EXPECT_EQ(fourBits->pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(fourBits->pixel(1, 0)), 0) << "masked";
    EXPECT_EQ(fourBits->pixel(0, 1), qRgb(0, 0, 255));
    EXPECT_EQ(fourBits->pixel(1, 1), qRgb(255, 0, 0));
}

// Each hostile picture is refused from our own reading of its header, saying what is wrong, before
// any decoder allocates for it: a length past its element (a 130-byte icon whose PNG declares a
// 2 GB text cost Qt's reader tens of seconds and 2 GB), a size no picture here may have in a small
// file, a bomb of run-lengths, and the formats nothing of ours reads.
TEST(PictureReader, MalformedCorpusIsRefusedSayingWhy)
{
    const struct
    {
        const char* file;
        const char* says;
    } expected[] = {
        {"bmp-header-length-odd.bmp", "its header of 1000 bytes is not one this program reads"},
        {"bmp-huge-size.bmp", "its 100000 × 100000 pixels need 300000 bytes a row, where 0 bytes remain"},
        {"bmp-palette-too-large.bmp", "its palette gives 3 colours for 1 bits a pixel"},
        {"bmp-pixels-past-end.bmp", "its pixels start at byte 2147483632, where the file has 58"},
        {"bmp-rows-past-end.bmp", "its 64 × 64 pixels need 192 bytes a row, where 100 bytes remain"},
        {"bmp-run-length-bomb.bmp", "8193 × 4097 pixels, more than a picture here may have"},
        {"cur-png-ztxt-huge.cur",
         "the PNG picture of its entry 1 at byte 22 is damaged: its chunk “zTXt” at byte 33 gives a length of "
         "2147483632 bytes, where 63 remain"},
        {"gif-huge-screen.gif", "pictures in the format “GIF” are not read"},
        {"ico-bitmap-compressed.ico", "its bitmap's compression 1 is not one this program reads"},
        {"ico-bitmap-header-length-huge.ico", "its bitmap header gives a length of 2147483647 bytes, where 40 remain"},
        {"ico-bitmap-over-pixel-cap.ico", "its picture of 8193 × 4097 pixels is too large"},
        {"ico-bitmap-palette-too-large.ico", "its palette gives 300 colours for 4 bits a pixel"},
        {"ico-bitmap-rows-past-end.ico", "its bitmap of 64 × 64 pixels needs 16424 bytes, where 140 remain"},
        {"ico-directory-cut.ico", "its directory of 300 entries runs past its end"},
        {"ico-entry-inside-directory.ico",
         "its entry 1 gives 68 bytes at byte 6, where its pictures lie between bytes 22 and 90"},
        {"ico-entry-past-end.ico",
         "its entry 1 gives 4000 bytes at byte 22, where its pictures lie between bytes 22 and 90"},
        {"ico-png-enormous.ico", "60000 × 60000 pixels is too large"},
        {"ico-png-ztxt-huge.ico",
         "the PNG picture of its entry 1 at byte 22 is damaged: its chunk “zTXt” at byte 33 gives a length of "
         "2147483632 bytes, where 63 remain"},
        {"ico-second-entry-past-end.ico",
         "its entry 2 gives 68 bytes at byte 2147483632, where its pictures lie between bytes 38 and 174"},
        {"jpeg-frame-five-components.jpg", "its frame has 5 components, where a picture has 1 to 4"},
        {"jpeg-frame-length-lies.jpg", "its frame header of 3 components gives a length of 11 bytes"},
        {"jpeg-huge-size.jpg", "65535 × 65535 pixels, more than a picture here may have"},
        {"jpeg-no-frame.jpg", "before its first scan"},
        {"jpeg-over-pixel-cap.jpg", "8193 × 4097 pixels, more than a picture here may have"},
        {"jpeg-scan-before-frame.jpg", "its scan at byte 2 comes before its frame header"},
        {"jpeg-segment-past-end.jpg", "its segment FFE1 at byte 2 gives a length of 65535 bytes, where 8 remain"},
        {"jpeg-too-many-scans.jpg", "its JPEG data is damaged"},
        {"png-ztxt-huge.png", "its chunk “zTXt” at byte 33 gives a length of 2147483632 bytes"},
        {"tga-huge.tga", "pictures in the format “TGA” are not read"},
        {"tiff-huge.tif", "pictures in the format “TIFF” are not read"},
        {"webp-huge.webp", "pictures in the format “WebP” are not read"},
        {"xpm-huge.xpm", "pictures in the format “XPM” are not read"},
    };
    QStringList listed;
    for (const auto& e : expected) {
        listed << QString::fromUtf8(e.file);
        const Result<QImage> r = PictureReader::FromBytes(TestEnvironment::ReadFile(malformed(listed.last())));
        ASSERT_FALSE(r) << e.file;
        EXPECT_TRUE(r.error().contains(QString::fromUtf8(e.says))) << e.file << ": " << qPrintable(r.error());
    }
    EXPECT_EQ(QDir(malformed({})).entryList(QDir::Files, QDir::Name), listed)
        << "every file of the corpus has its outcome here";
}

// Formats known from their bytes that nothing here reads are refused by name, also those without
// a magic number at their start (TGA) or whose first tag comes after white space or a comment
// (SVG), and the kinds of JPEG Qt's reader cannot decode; bytes of no format stay no picture.
TEST(PictureReader, NamesTheFormatsItDoesNotRead)
{
    const QByteArray jpeg = encoded(DrawPicture(16, 72), "JPEG");
    QByteArray tgaHeader(18, '\0');
    tgaHeader[2] = 10; // run-length true colour
    tgaHeader[12] = 2;
    tgaHeader[14] = 2;
    tgaHeader[16] = 32;
    tgaHeader[17] = 0x28; // 8 bits of alpha, top-down
    QByteArray tgaFooter(8, '\0');
    tgaFooter += QByteArray("TRUEVISION-XFILE.\0", 18);
    QByteArray notTga = tgaHeader;
    notTga[1] = 2; // no colour map type TGA has
    const struct
    {
        const char* name;
        QByteArray bytes;
        const char* says;
    } cases[] = {
        {"PPM", QByteArray("P6\n2 2\n255\n") + QByteArray(12, '\x7f'), "in the format “PPM” are not read"},
        {"PGM", QByteArray("P5 2 2 255 ") + QByteArray(4, '\x7f'), "in the format “PGM” are not read"},
        {"PBM", QByteArray("P1\n# two by two\n2 2\n0 1\n1 0\n"), "in the format “PBM” are not read"},
        {"TGA 2.0", QByteArray(3, '\x02') + QByteArray(60, '\x11') + tgaFooter, "in the format “TGA” are not read"},
        {"TGA", tgaHeader + QByteArray("\x83\x10\x20\x30\xff", 5), "in the format “TGA” are not read"},
        {"SVG after white space", QByteArray("\n  <svg xmlns=\"http://www.w3.org/2000/svg\"/>"),
         "in the format “SVG” are not read"},
        {"SVG after a byte order mark", QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\"?><svg/>"),
         "in the format “SVG” are not read"},
        {"SVG after a comment", QByteArray("<!-- drawn by hand -->\n<svg width=\"4\" height=\"4\"/>"),
         "in the format “SVG” are not read"},
        {"12-bit JPEG", jpegWithFrame(jpeg, 0xC1, 12), "in the format “JPEG of 12 bits a sample” are not read"},
        {"lossless JPEG", jpegWithFrame(jpeg, 0xC3, 8), "in the format “lossless JPEG” are not read"},
        {"lossless arithmetic-coded JPEG", jpegWithFrame(jpeg, 0xCB, 8), "in the format “lossless JPEG” are not read"},
        {"hierarchical JPEG", jpegWithFrame(jpeg, 0xC5, 8), "in the format “hierarchical JPEG” are not read"},
        {"text", QByteArray("a picture of a cat, in words"), "it is no picture in a format this program reads"},
        {"zeros", QByteArray(64, '\0'), "it is no picture in a format this program reads"},
        {"a header no TGA has", notTga + QByteArray(16, '\x11'), "it is no picture in a format this program reads"},
        {"an unended comment", QByteArray("<!-- <svg/>"), "it is no picture in a format this program reads"},
    };
    for (const auto& c : cases) {
        const Result<QImage> r = PictureReader::FromBytes(c.bytes);
        ASSERT_FALSE(r) << c.name;
        EXPECT_TRUE(r.error().contains(QString::fromUtf8(c.says))) << c.name << ": " << qPrintable(r.error());
    }
}

// BMPs stored top-down, and with the headers of 52 and 56 bytes that add colour masks (Qt's
// reader gives their size as -1 × -1), are read with their pixels.
TEST(PictureReader, ReadsBmpsOfEveryHeaderAndRowOrder)
{
    QImage picture(5, 3, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgba(40 * x, 80 * y, 200 - 30 * x, 255 - 60 * y));
    const QImage opaque = picture.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_ARGB32);
    const struct
    {
        const char* name;
        int headerSize;
        int bits;
        bool topDown;
    } cases[] = {
        {"top-down, 24 bits", 40, 24, true},        {"top-down, 8 bits", 40, 8, true},
        {"52-byte header, 24 bits", 52, 24, false}, {"52-byte header, 8 bits", 52, 8, false},
        {"56-byte header, 24 bits", 56, 24, false}, {"56-byte header, 32 bits with alpha", 56, 32, false},
        {"56-byte header, top-down", 56, 24, true},
    };
    for (const auto& c : cases) {
        const Result<QImage> r =
            PictureReader::FromBytes(bmpOf(c.bits == 32 ? picture : opaque, c.headerSize, c.bits, c.topDown));
        ASSERT_TRUE(r) << c.name << ": " << qPrintable(r.error());
        EXPECT_EQ(r->convertToFormat(QImage::Format_ARGB32), c.bits == 32 ? picture : opaque) << c.name;
    }
}

// A picture within the size limits is still refused when its decoder would hold or take more than a
// picture may, judged from its headers before it starts, and the refusal says so; a picture that
// only a smaller copy is needed of costs that copy. A 16-bit PNG is brought down to 8 bits row by
// row, so one at the limits is read (Qt's reader refused one for its own allocation limit).
TEST(PictureReader, CostsWhatThePictureShows)
{
    const QImage small = DrawPicture(32, 72);
    const struct
    {
        const char* name;
        QByteArray bytes;
        int neededEdge;
        const char* says;
    } refused[] = {
        // Each repeated scan refines the whole band of every block of 16384 × 2048 pixels.
        {"progressive JPEG of 60 scans",
         withLastScanRepeated(jpegWithFrame(progressiveJpeg(small), 0xC2, 8, QSize(16384, 2048)), 60), 0,
         "seconds, more than the second a picture may take"},
        {"progressive JPEG of 60 scans, reduced",
         withLastScanRepeated(jpegWithFrame(progressiveJpeg(small), 0xC2, 8, QSize(16384, 2048)), 60), 256,
         "seconds, more than the second a picture may take"},
        // Its 16-bit samples are held whole while libpng fills them pass by pass.
        {"interlaced 16-bit PNG", pngClaiming(Png(small), QSize(16384, 2048), 16, 6, true), 0,
         "MB of memory, more than the 300 MB a picture may use"},
        // Two bytes for each coefficient of its three components sampled alike, and the picture.
        {"progressive JPEG of 4:4:4", jpegWithFrame(progressiveJpeg(small), 0xC2, 8, QSize(16384, 2048), 0x11), 0,
         "MB of memory, more than the 300 MB a picture may use"},
    };
    for (const auto& c : refused) {
        const PictureReader::Taken taken = PictureReader::Decode({c.bytes, {}, {}}, c.neededEdge);
        EXPECT_TRUE(taken.picture.isNull()) << c.name;
        EXPECT_TRUE(taken.refusal.contains(QString::fromUtf8(c.says))) << c.name << ": " << qPrintable(taken.refusal);
    }

    // Only the coefficients are kept whole when 1024 pixels a side are enough.
    const Result<QImage> reduced =
        PictureReader::FromBytes(jpegWithFrame(progressiveJpeg(small), 0xC2, 8, QSize(16384, 2048), 0x11), 1024);
    ASSERT_TRUE(reduced) << qPrintable(reduced.error());
    EXPECT_EQ(reduced->size(), QSize(8192, 1024));

    QImage sixteen(8192, 4096, QImage::Format_RGBA64);
    sixteen.fill(QColor(10, 200, 30, 128));
    const Result<QImage> large = PictureReader::FromBytes(Png(sixteen));
    ASSERT_TRUE(large) << qPrintable(large.error());
    EXPECT_EQ(large->size(), QSize(8192, 4096));
    EXPECT_EQ(large->pixel(8191, 4095), qRgba(10, 200, 30, 128));
}

// libjpeg reduces a JPEG by eighths as it decodes: to the least that keeps the shorter side at the
// size needed, the whole picture when it is no larger than that.
TEST(PictureReader, ReadsAJpegSmallerWhenOnlyASmallerOneIsNeeded)
{
    QImage picture(1600, 400, QImage::Format_RGB32);
    picture.fill(QColor(30, 90, 200));
    const QByteArray jpeg = encoded(picture, "JPEG");
    const struct
    {
        int neededEdge;
        QSize size;
    } cases[] = {{0, {1600, 400}}, {100, {400, 100}}, {120, {600, 150}}, {399, {1600, 400}}, {1000, {1600, 400}}};
    for (const auto& c : cases) {
        const Result<QImage> r = PictureReader::FromBytes(jpeg, c.neededEdge);
        ASSERT_TRUE(r) << c.neededEdge << ": " << qPrintable(r.error());
        EXPECT_EQ(r->size(), c.size) << c.neededEdge;
        EXPECT_EQ(r->pixel(r->width() / 2, r->height() / 2) & 0xF0F0F0, qRgb(30, 90, 200) & 0xF0F0F0) << c.neededEdge;
    }
}

// Whatever keeps offered bytes or a dropped file from being read is told, damage too; data that
// offers no picture is no refusal.
TEST(PictureReader, EveryPictureNotReadIsTold)
{
    QTemporaryDir dir;
    const QString damaged = dir.filePath(QStringLiteral("damaged.png"));
    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    ASSERT_TRUE(TestEnvironment::WriteFile(damaged, damagedPng()));
    ASSERT_TRUE(TestEnvironment::WriteFile(text, "a note, no picture"));
    EXPECT_TRUE(PictureReader::Decode({damagedPng(), {}, {}}).refusal.contains(QStringLiteral("damaged")));
    EXPECT_TRUE(PictureReader::Decode({Png(DrawPicture(32, 72)).left(70), {}, {}})
                    .refusal.contains(QStringLiteral("its PNG data is damaged")));
    EXPECT_TRUE(PictureReader::Decode({encoded(DrawPicture(32, 72), "ICO").left(30), {}, {}})
                    .refusal.contains(QStringLiteral("its entry 1 gives")));
    EXPECT_TRUE(PictureReader::TakeFile(damaged).refusal.contains(QStringLiteral("damaged")));
    EXPECT_TRUE(PictureReader::TakeFile(text).refusal.contains(QStringLiteral("no picture in a format")));
    EXPECT_FALSE(PictureReader::TakeFile(dir.filePath(QStringLiteral("missing.png"))).refusal.isEmpty());
    // The JPEG 2000 decoder's refusal reads as a clause of ours, not a sentence inside a sentence.
    Jpeg2000Forge::Codestream costly;
    costly.width = 16384;
    costly.height = 2048;
    costly.components = 4;
    const QString refusal = PictureReader::Decode({Jpeg2000Forge::Build(costly), {}, {}}).refusal;
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("The picture cannot be read: reading it would take about")))
        << qPrintable(refusal);
    EXPECT_FALSE(refusal.contains(QStringLiteral(".."))) << qPrintable(refusal);
    const PictureReader::Taken none = PictureReader::Decode({});
    EXPECT_TRUE(none.picture.isNull());
    EXPECT_TRUE(none.refusal.isEmpty());
}
