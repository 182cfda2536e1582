#include "packaging/InstallerResources.h"

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Pixels that do not compress: what makes the largest PNG file of a picture.
QImage noise(int width, int height, QImage::Format format)
{
    QImage picture(width, height, format);
    quint32 state = 12345;
    for (int y = 0; y < height; ++y) {
        uchar* line = picture.scanLine(y);
        for (qsizetype x = 0; x < picture.bytesPerLine(); ++x) {
            state = state * 1664525u + 1013904223u;
            line[x] = static_cast<uchar>(state >> 24);
        }
    }
    return picture;
}

} // namespace

// Whatever the picture, the file written is no larger than the reader's limit for its size, and it
// reads back with the same pixels: incompressible pixels, a picture one pixel wide or high (where a
// filter byte a row weighs most), one that is grey only, and one that carries a long text and a
// colour profile from the file it came from (not written: it would have no bound).
TEST(InstallerResources, TheBackgroundWrittenIsReadBackWithinItsLimit)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage texts = noise(64, 64, QImage::Format_ARGB32);
    texts.setText(QStringLiteral("Comment"), QString(2 * 1024 * 1024, QLatin1Char('x')));
    texts.setColorSpace(QColorSpace::DisplayP3);
    const struct
    {
        const char* name;
        QImage picture;
    } cases[] = {{"noise", noise(300, 200, QImage::Format_ARGB32)},
                 {"one wide", noise(1, 5000, QImage::Format_ARGB32)},
                 {"one high", noise(5000, 1, QImage::Format_ARGB32)},
                 {"opaque", noise(300, 200, QImage::Format_RGB32)},
                 {"grey", noise(300, 200, QImage::Format_Grayscale8)},
                 {"deep", noise(120, 80, QImage::Format_RGBA64)},
                 {"texts", texts}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<QByteArray> png = InstallerResources::EncodeBackground(c.picture);
        ASSERT_TRUE(png.ok()) << qPrintable(png.error());
        EXPECT_LE(png->size(), InstallerResources::MaxBackgroundBytes(c.picture.width(), c.picture.height()));
        ASSERT_TRUE(InstallerResources::WriteBackground(dir.path(), c.picture).ok());
        const Result<QString> file = InstallerResources::BackgroundFile(dir.path());
        ASSERT_TRUE(file.ok()) << qPrintable(file.error());
        const Result<QImage> read = InstallerResources::ReadBackground(*file);
        ASSERT_TRUE(read.ok()) << qPrintable(read.error());
        const QImage::Format compared = c.picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
        const QImage expected = c.picture.depth() > 32 ? c.picture.convertToFormat(QImage::Format_ARGB32) : c.picture;
        EXPECT_EQ(read->convertToFormat(compared), expected.convertToFormat(compared));
        EXPECT_TRUE(read->text(QStringLiteral("Comment")).isEmpty());
    }
}

// A saved background larger than anything the program writes is refused with a message that says
// so, from the folder alone: the file (sparse here, gigabytes of nothing on disk) is not read.
TEST(InstallerResources, ABackgroundTooLargeIsRefusedUnread)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(QDir(dir.path()).filePath(InstallerResources::Background));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(qint64(3) * 1024 * 1024 * 1024));
    file.close();

    const Result<QString> found = InstallerResources::BackgroundFile(dir.path());
    ASSERT_FALSE(found.ok());
    EXPECT_TRUE(found.error().contains(QStringLiteral("is 3072 MB, larger than any background this program saves")))
        << qPrintable(found.error());
    const Result<QImage> read = InstallerResources::ReadBackground(file.fileName());
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error(), found.error());
}
