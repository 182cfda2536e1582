#include "icons/PictureReader.h"

#include "IcnsTestSupport.h"
#include "common/TestEnvironment.h"

#include <QBuffer>
#include <QDir>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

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
