#include "icons/PictureReader.h"

#include "IcnsTestSupport.h"
#include "common/TestEnvironment.h"

#include <QBuffer>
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
