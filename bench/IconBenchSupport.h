#pragma once

// Shared by the icon benchmarks: the picture they encode and read.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QRadialGradient>

namespace IconBench {

// A picture with soft gradients and hard edges, as icons have, so that PNG has real work to do.
inline QImage DrawIcon(int edge)
{
    QImage image(edge, edge, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(edge * 0.4, edge * 0.35, edge * 0.6);
    g.setColorAt(0, QColor(250, 220, 120));
    g.setColorAt(0.6, QColor(200, 60, 40));
    g.setColorAt(1, QColor(60, 20, 90));
    p.setBrush(g);
    p.setPen(QPen(QColor(20, 20, 20, 200), edge / 32.0 + 1));
    p.drawRoundedRect(QRectF(edge * 0.06, edge * 0.06, edge * 0.88, edge * 0.88), edge * 0.2, edge * 0.2);
    p.setBrush(QColor(255, 255, 255, 160));
    p.drawEllipse(QPointF(edge * 0.62, edge * 0.6), edge * 0.18, edge * 0.12);
    return image;
}

} // namespace IconBench
