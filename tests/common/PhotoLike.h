#pragma once

#include <QImage>
#include <QtGlobal>

// A picture like a photo: smooth gradients with the grain of a sensor over them, which compress
// only so far. The same for the same size.
inline QImage PhotoLike(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    quint32 state = 2024;
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            const int grain = static_cast<int>(state >> 29) - 4;
            line[x] = qRgb(qBound(0, x * 255 / width + grain, 255), qBound(0, y * 255 / height + grain, 255),
                           qBound(0, (x + y) * 255 / (width + height) - grain, 255));
        }
    }
    return picture;
}
