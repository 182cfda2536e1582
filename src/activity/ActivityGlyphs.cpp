/*
 * Paints small button masks with QPainter: a filled disc first, then a symbol whose alpha is taken
 * out of it. Each glyph function hands its symbol to DrawGlyph as a callback, which runs once the
 * painter is ready. Tinted carries such a mask's alpha over to a flat colour.
 */
#include "activity/ActivityGlyphs.h"

#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace {
QImage DrawGlyph(const std::function<void(QPainter&)>& cutSymbol)
{
    const int side = ActivityGlyphs::Size * ActivityGlyphs::PixelRatio;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens, so the drawing below counts in 11 x 11 units while the image
    // holds 22 x 22 pixels.
    image.setDevicePixelRatio(ActivityGlyphs::PixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawEllipse(QRectF(0, 0, ActivityGlyphs::Size, ActivityGlyphs::Size));
    // From here on painting erases: what is there is scaled by one minus the painted alpha, so a
    // symbol's colour matters only through its alpha.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    cutSymbol(painter);
    return image;
}
} // namespace

namespace ActivityGlyphs {

QImage Pause()
{
    return DrawGlyph([](QPainter& p) {
        // The bars keep about a fifth of the disc's opacity.
        p.setBrush(QColor(0, 0, 0, 204));
        p.drawRect(QRectF(3, 2, 2, 7));
        p.drawRect(QRectF(6, 2, 2, 7));
    });
}

QImage Cancel()
{
    return DrawGlyph([](QPainter& p) {
        p.setPen(QPen(Qt::black, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3.4, 3.4), QPointF(7.6, 7.6));
        p.drawLine(QPointF(7.6, 3.4), QPointF(3.4, 7.6));
    });
}

QImage Resume()
{
    return DrawGlyph([](QPainter& p) {
        QPainterPath triangle;
        triangle.moveTo(4, 3);
        triangle.lineTo(8.3, 5.5);
        triangle.lineTo(4, 8);
        triangle.closeSubpath();
        p.setBrush(Qt::black);
        p.drawPath(triangle);
    });
}

QImage Reveal()
{
    return DrawGlyph([](QPainter& p) {
        // The painter arrives with a black brush, which would cut out the whole lens instead of a
        // ring.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::black, 1.2));
        p.drawEllipse(QPointF(4.7, 4.7), 1.9, 1.9);
        p.setPen(QPen(Qt::black, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(6.2, 6.2), QPointF(8.1, 8.1));
    });
}

QImage Tinted(const QImage& glyph, const QColor& colour)
{
    if (glyph.isNull())
        return {};
    QImage image(glyph.size(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(glyph.devicePixelRatio());
    image.fill(colour);
    QPainter painter(&image);
    // Scales the flat colour by the glyph's alpha, so the cut symbol stays see-through.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(QPointF(0, 0), glyph);
    return image;
}

} // namespace ActivityGlyphs
