/*
 * Draws soft shadows under rounded rectangles from coloured, blurred masks that are kept in a
 * cache. Draw asks Mask for an image; on a miss Mask has Render paint the shape with room around
 * it and Blurred soften and colour it. A large shape is pieced together from one small mask, so
 * shapes of many sizes share a cache entry. The cache is shared by the whole program and has no
 * lock, so calls that use it must not overlap on different threads.
 */
#include "navigation/DropShadow.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <vector>

namespace DropShadow {

namespace {

// Enough for a window's cards; beyond it the cache starts afresh rather than growing.
constexpr int MaxCached = 64;

// Holds what the pixels of a mask depend on. The style's offset is left out because it only moves
// the place where Draw puts the mask. The blur is kept in whole tenths, so 8.01 and 8.04 share an
// entry, rendered with whichever came first.
struct Key
{
    QSize size;
    int radius;
    int blurTenths;
    QRgb color;
    bool operator==(const Key& o) const
    {
        return size == o.size && radius == o.radius && blurTenths == o.blurTenths && color == o.color;
    }
};

size_t qHash(const Key& k, size_t seed = 0)
{
    return qHashMulti(seed, k.size.width(), k.size.height(), k.radius, k.blurTenths, k.color);
}

QHash<Key, QImage>& Cache()
{
    static QHash<Key, QImage> cache;
    return cache;
}

double Sigma(const Style& style)
{
    return style.blur / 2.0;
}

// Gaussian weights for the distances -half to half, divided by their sum so that blurring keeps
// the total opacity. With sigma 0 the centre alone has weight, which leaves the plane as it was
// and avoids a division by zero.
std::vector<float> Kernel(double sigma, int half)
{
    std::vector<float> k(static_cast<size_t>(2 * half + 1));
    double sum = 0;
    for (int i = -half; i <= half; ++i) {
        const double v = sigma > 0 ? std::exp(-(i * i) / (2 * sigma * sigma)) : (i == 0 ? 1 : 0);
        k[static_cast<size_t>(i + half)] = static_cast<float>(v);
        sum += v;
    }
    for (float& v : k)
        v = static_cast<float>(v / sum);
    return k;
}

// Separable Gaussian blur of an 8-bit alpha plane, in place.
void Blur(std::vector<float>& plane, int w, int h, const std::vector<float>& kernel)
{
    const int half = static_cast<int>(kernel.size() / 2);
    std::vector<float> tmp(plane.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Pixels outside the plane count as transparent, so a shape needs a margin around it
            // or its shadow is cut off at the border.
            float s = 0;
            for (int i = -half; i <= half; ++i) {
                const int xi = x + i;
                if (xi >= 0 && xi < w)
                    s += plane[static_cast<size_t>(y * w + xi)] * kernel[static_cast<size_t>(i + half)];
            }
            tmp[static_cast<size_t>(y * w + x)] = s;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float s = 0;
            for (int i = -half; i <= half; ++i) {
                const int yi = y + i;
                if (yi >= 0 && yi < h)
                    s += tmp[static_cast<size_t>(yi * w + x)] * kernel[static_cast<size_t>(i + half)];
            }
            plane[static_cast<size_t>(y * w + x)] = s;
        }
}

QImage Render(QSize size, int radius, const Style& style)
{
    const int m = Margin(style);
    QImage shape(size + QSize(2 * m, 2 * m), QImage::Format_Alpha8);
    shape.fill(0);
    {
        QPainter p(&shape);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(m, m, size.width(), size.height()), radius, radius);
    }
    return Blurred(shape, style);
}

} // namespace

// The result has the size of the shape image and is not enlarged, so the caller provides the
// margin, as Render does.
QImage Blurred(const QImage& shape, const Style& style)
{
    const QImage alpha = shape.convertToFormat(QImage::Format_Alpha8);
    const int w = alpha.width();
    const int h = alpha.height();
    std::vector<float> plane(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        const uchar* line = alpha.constScanLine(y);
        for (int x = 0; x < w; ++x)
            plane[static_cast<size_t>(y * w + x)] = line[x] / 255.0f;
    }
    Blur(plane, w, h, Kernel(Sigma(style), Margin(style)));
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    const QColor c = style.color;
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // The colour's own alpha scales the shadow: coverage 0.5 with alpha 0.4 gives 0.2,
            // stored as 51.
            const float a = plane[static_cast<size_t>(y * w + x)] * static_cast<float>(c.alphaF());
            const int value = std::clamp(static_cast<int>(std::lround(a * 255)), 0, 255);
            line[x] = qPremultiply(qRgba(c.red(), c.green(), c.blue(), value));
        }
    }
    return out;
}

// Three sigmas, rounded up, is both the kernel's half width and the room left around a shape. A
// blur of 8 has sigma 4 and a margin of 12.
int Margin(const Style& style)
{
    return static_cast<int>(std::ceil(3 * Sigma(style)));
}

QImage Mask(QSize size, int radius, const Style& style)
{
    const Key key{size, radius, static_cast<int>(std::lround(style.blur * 10)), style.color.rgba()};
    QHash<Key, QImage>& cache = Cache();
    const auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;
    // Images already handed out survive this, since QImage shares its pixels by reference count.
    if (cache.size() >= MaxCached)
        cache.clear();
    const QImage mask = Render(size, radius, style);
    cache.insert(key, mask);
    return mask;
}

void Draw(QPainter& painter, const QRect& shape, int radius, const Style& style)
{
    if (shape.isEmpty() || style.color.alpha() == 0)
        return;
    // With radius 8 and blur 8, m is 12, reach 32 and small 41. The mask is then 65 wide, which is
    // 2 * reach + 1, leaving one middle pixel, 32. The kernel reaches from there to 20 and 44,
    // exactly the straight part of the edge, so that pixel can be stretched without a visible
    // seam.
    const int m = Margin(style);
    // Within `reach` of a corner the shadow bends; between the corners it is the same all along.
    const int reach = radius + 2 * m;
    const QPoint origin = shape.topLeft() + style.offset - QPoint(m, m);
    const int small = 2 * (radius + m) + 1;
    if (shape.width() < small || shape.height() < small) {
        painter.drawImage(origin, Mask(shape.size(), radius, style));
        return;
    }
    const QImage mask = Mask(QSize(small, small), radius, style);
    const int sw = mask.width();
    const int tw = shape.width() + 2 * m;
    const int th = shape.height() + 2 * m;
    // Cuts for the nine pieces; the mask is square, so xs serves its rows too. For the numbers
    // above, a shape 200 wide is cut at 0, 32, 192 and 224: the corners keep their size and the
    // middle pixel is stretched to 160.
    const int xs[] = {0, reach, sw - reach, sw};
    const int xt[] = {0, reach, tw - reach, tw};
    const int yt[] = {0, reach, th - reach, th};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const QRect source(xs[col], xs[row], xs[col + 1] - xs[col], xs[row + 1] - xs[row]);
            const QRect target(origin.x() + xt[col], origin.y() + yt[row], xt[col + 1] - xt[col],
                               yt[row + 1] - yt[row]);
            painter.drawImage(target, mask, source);
        }
}

int CachedCount()
{
    return static_cast<int>(Cache().size());
}

void ClearCache()
{
    Cache().clear();
}

} // namespace DropShadow
