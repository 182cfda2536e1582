#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>

class QPainter;

// The soft shadow under a filled rounded rectangle: its shape as an alpha mask, blurred, in the
// shadow colour, offset on screen (y down). The blurred masks are cached, so repeated paints only
// blit. A shape larger than its corners and blur is drawn in nine slices from one small mask, so a
// very tall card costs no more memory than a short one.
namespace DropShadow {

struct Style
{
    QPoint offset;
    double blur = 0; // radius in pixels
    QColor color;
};

// Draws the shadow that `shape` (rounded by `radius`) casts; the shape itself is not drawn.
void Draw(QPainter& painter, const QRect& shape, int radius, const Style& style);

// The blurred shadow of a shape of `size` with the corner radius, in the style's colour (offset
// not applied), with Margin(style) transparent-to-dark pixels around it on every side.
QImage Mask(QSize size, int radius, const Style& style);
int Margin(const Style& style);
// Any shape's shadow: the alpha of `shape` blurred, in the style's colour, same size (leave
// Margin(style) free around the shape). Not cached.
QImage Blurred(const QImage& shape, const Style& style);

// Number of cached masks (tests) and emptying the cache.
int CachedCount();
void ClearCache();

} // namespace DropShadow
