#include "navigation/BackgroundPicture.h"
#include "platform/ProgramBundle.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(BackgroundPicture, BlurKeepsFlatImagesFlatAndSpreadsEdges)
{
    QImage flat(40, 30, QImage::Format_Grayscale8);
    flat.fill(77);
    const QImage blurredFlat = BackgroundPicture::Blur(flat, 25);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(blurredFlat.constScanLine(y)[x], 77) << x << "," << y;

    // A white bar in the middle of a black line: spread out smoothly, symmetric, peak in the middle.
    QImage bar(101, 1, QImage::Format_Grayscale8);
    bar.fill(0);
    for (int x = 45; x <= 55; ++x)
        bar.scanLine(0)[x] = 255;
    const QImage soft = BackgroundPicture::Blur(bar, 20);
    const uchar* v = soft.constScanLine(0);
    EXPECT_LT(v[50], 255);
    EXPECT_GT(v[50], 0);
    for (int x = 0; x < 50; ++x) {
        EXPECT_LE(v[x], v[x + 1]) << x;
        EXPECT_NEAR(v[x], v[100 - x], 1) << x;
    }
}

TEST(BackgroundPicture, GlowInTheUpperMiddleDarkerTowardsBottomAndCorners)
{
    const QImage picture = BackgroundPicture::Make();
    ASSERT_EQ(picture.size(), QSize(1200, 1200));
    const auto alpha = [&](int x, int y) { return qAlpha(picture.pixel(x, y)); };
    EXPECT_LT(alpha(600, 480), 90);
    EXPECT_GT(alpha(600, 1199), 170);
    EXPECT_GT(alpha(0, 1199), alpha(600, 1199) - 1);
    EXPECT_GT(alpha(0, 0), alpha(600, 480));
    EXPECT_GT(alpha(600, 1000), alpha(600, 600));
    // Left and right mirror each other.
    EXPECT_NEAR(alpha(100, 700), alpha(1099, 700), 2);
    // The colour under the mask is the slate blue.
    const QRgb opaque = qUnpremultiply(picture.pixel(600, 1199));
    EXPECT_NEAR(qRed(opaque), 136, 2);
    EXPECT_NEAR(qGreen(opaque), 153, 2);
    EXPECT_NEAR(qBlue(opaque), 170, 2);
}

// The build makes the mask once; a start reads it rather than blurring again, and a bundle without
// it still gets the same picture.
TEST(BackgroundPicture, TheBuiltMaskGivesThePictureTheProgramWouldDraw)
{
    const QImage drawn = BackgroundPicture::Make();
    EXPECT_EQ(BackgroundPicture::Load(ProgramBundle::ResourcesFolder()), drawn);

    QTemporaryDir resources;
    EXPECT_EQ(BackgroundPicture::Load(resources.path()), drawn);
    // The file is what counts: an opaque mask gives a picture opaque all over.
    QImage opaque(BackgroundPicture::Side, BackgroundPicture::Side, QImage::Format_Grayscale8);
    opaque.fill(0);
    ASSERT_TRUE(opaque.save(resources.path() + QLatin1Char('/') + BackgroundPicture::MaskFileName));
    const QImage loaded = BackgroundPicture::Load(resources.path());
    EXPECT_EQ(qAlpha(loaded.pixel(600, 480)), 255);
    EXPECT_EQ(qUnpremultiply(loaded.pixel(0, 0)), qRgba(136, 153, 170, 255));
}
