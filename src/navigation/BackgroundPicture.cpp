/*
 * Paints a light ellipse on black, blurs it and turns the grey result into a picture of one colour
 * whose alpha is the inverted grey. Load takes the blurred mask from a file and falls back to
 * computing it, so both ways end in FromMask. The blur slides running sums along rows and then
 * columns, which keeps the work per pixel the same however large the radius is.
 */
#include "navigation/BackgroundPicture.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace BackgroundPicture {

namespace {

// One horizontal box pass over a line, edges repeated.
void BoxLine(uchar* line, int count, int half, std::vector<int>& copy)
{
    // The line is overwritten while the window moves along it, so the sums must read the old
    // pixels from a copy.
    copy.assign(line, line + count);
    const int width = 2 * half + 1;
    const auto at = [&](int i) { return copy[static_cast<size_t>(std::clamp(i, 0, count - 1))]; };
    int sum = 0;
    for (int i = -half; i <= half; ++i)
        sum += at(i);
    for (int x = 0; x < count; ++x) {
        line[x] = static_cast<uchar>((sum + width / 2) / width);
        sum += at(x + half + 1) - at(x - half);
    }
}

// One vertical box pass, a whole row at a time so that memory is read in order.
void BoxColumns(QImage& image, int half, std::vector<int>& sums)
{
    const int w = image.width();
    const int h = image.height();
    const QImage source = image.copy();
    const auto row = [&](int y) { return source.constScanLine(std::clamp(y, 0, h - 1)); };
    const int width = 2 * half + 1;
    sums.assign(static_cast<size_t>(w), 0);
    for (int y = -half; y <= half; ++y) {
        const uchar* r = row(y);
        for (int x = 0; x < w; ++x)
            sums[static_cast<size_t>(x)] += r[x];
    }
    for (int y = 0; y < h; ++y) {
        uchar* out = image.scanLine(y);
        const uchar* add = row(y + half + 1);
        const uchar* drop = row(y - half);
        for (int x = 0; x < w; ++x) {
            int& sum = sums[static_cast<size_t>(x)];
            out[x] = static_cast<uchar>((sum + width / 2) / width);
            sum += add[x] - drop[x];
        }
    }
}

} // namespace

QImage Blur(const QImage& grey, double radius)
{
    QImage out = grey.convertToFormat(QImage::Format_Grayscale8);
    if (out.isNull() || radius <= 0)
        return out;
    // Three box passes of this width have the spread of a Gaussian with sigma = radius / 2.
    const double sigma = radius / 2;
    // A box of width w has variance (w * w - 1) / 12, so three of them need w = sqrt(4 * sigma *
    // sigma + 1). Radius 600 gives sigma 300, half 300 and a width of 601.
    const int half = std::max(1, static_cast<int>(std::lround((std::sqrt(12 * sigma * sigma / 3 + 1) - 1) / 2)));
    std::vector<int> scratch;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < out.height(); ++y)
            BoxLine(out.scanLine(y), out.width(), half, scratch);
        BoxColumns(out, half, scratch);
    }
    return out;
}

QImage MakeMask()
{
    QImage mask(Side, Side, QImage::Format_Grayscale8);
    mask.fill(0);
    {
        // The block ends the painter before Blur reads the mask.
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(221, 238, 255));
        p.drawEllipse(QRectF(-Side / 2.0, 0, 2.0 * Side, static_cast<int>(0.8 * Side)));
    }
    return Blur(mask, BlurRadius);
}

QImage FromMask(const QImage& mask)
{
    const QImage grey = mask.convertToFormat(QImage::Format_Grayscale8);
    // One colour per mask value: black is opaque, white transparent.
    std::array<QRgb, 256> colours{};
    // The picture's format wants premultiplied colours: mask value 155 gives alpha 100 and is
    // stored as (53, 60, 67).
    for (int value = 0; value < 256; ++value)
        colours[size_t(value)] = qPremultiply(qRgba(136, 153, 170, 255 - value));
    QImage picture(grey.size(), QImage::Format_ARGB32_Premultiplied);
    const int width = grey.width();
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* m = grey.constScanLine(y);
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = colours[m[x]];
    }
    return picture;
}

QImage Make()
{
    return FromMask(MakeMask());
}

QImage Load(const QString& resourcesFolder)
{
    const QImage mask(resourcesFolder + QLatin1Char('/') + MaskFileName);
    // A file that cannot be read gives a null image of size 0 x 0, which fails this test too.
    if (mask.size() != QSize(Side, Side))
        return Make();
    return FromMask(mask);
}

} // namespace BackgroundPicture
