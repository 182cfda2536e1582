#pragma once

#include "common/HangCeiling.h"
#include "icons/IcnsCodec.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>

// Pictures we draw and .icns bytes we build by hand for the icon tests.
namespace IcnsTestSupport {

// A square picture in four quadrants: a colour that depends on `seed`, green, half-transparent
// blue and white. Distinct enough that a mix-up of sizes or channels shows.
inline QImage DrawPicture(int edge, int dpi, int seed = 0)
{
    QImage image(edge, edge, QImage::Format_ARGB32);
    image.fill(QColor(200, (30 + seed * 40) % 256, 40));
    const int half = edge / 2;
    for (int y = 0; y < edge; ++y)
        for (int x = 0; x < edge; ++x) {
            if (x < half && y < half)
                image.setPixel(x, y, qRgba(20, 180, 60, 255));
            else if (x >= half && y >= half)
                image.setPixel(x, y, qRgba(10, 20, 220, 128));
            else if (x >= half && y < half)
                image.setPixel(x, y, qRgba(255, 255, 255, 255));
        }
    IcnsCodec::SetResolution(image, dpi);
    return image;
}

// The colour at the centre of each quadrant (top left, top right, bottom left, bottom right).
inline QList<QRgb> QuadrantColours(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const int q = image.width() / 4;
    const int r = image.width() - 1 - q;
    return {argb.pixel(q, q), argb.pixel(r, q), argb.pixel(q, r), argb.pixel(r, r)};
}

inline bool Near(QRgb a, QRgb b, int tolerance)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance &&
           qAbs(qBlue(a) - qBlue(b)) <= tolerance && qAbs(qAlpha(a) - qAlpha(b)) <= tolerance;
}

inline QByteArray Element(const char* type, const QByteArray& data)
{
    QByteArray e(type, 4);
    char length[4];
    qToBigEndian<quint32>(static_cast<quint32>(data.size() + 8), length);
    e.append(length, 4);
    return e + data;
}

inline QByteArray Family(const QList<QByteArray>& elements)
{
    QByteArray body;
    for (const QByteArray& e : elements)
        body += e;
    return Element("icns", body);
}

// The run-length packing of RGB and ARGB elements: runs of three or more as repeats, the rest
// as literals.
inline QByteArray Pack(const QByteArray& plane)
{
    QByteArray out;
    qsizetype i = 0;
    while (i < plane.size()) {
        qsizetype run = 1;
        while (i + run < plane.size() && run < 130 && plane[i + run] == plane[i])
            ++run;
        if (run >= 3) {
            out += char(run + 125);
            out += plane[i];
            i += run;
            continue;
        }
        qsizetype start = i, n = 0;
        while (i < plane.size() && n < 128 &&
               !(i + 2 < plane.size() && plane[i] == plane[i + 1] && plane[i] == plane[i + 2])) {
            ++i;
            ++n;
        }
        out += char(n - 1);
        out += plane.mid(start, n);
    }
    return out;
}

// One byte plane per channel of the picture: 0 alpha, 1 red, 2 green, 3 blue.
inline QByteArray Plane(const QImage& image, int channel)
{
    QByteArray plane;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = argb.pixel(x, y);
            const int v = channel == 0 ? qAlpha(p) : channel == 1 ? qRed(p) : channel == 2 ? qGreen(p) : qBlue(p);
            plane += char(v);
        }
    return plane;
}

// The picture as a run-length RGB element body (no mask) and as an 8-bit mask.
inline QByteArray PackedRgb(const QImage& image)
{
    return Pack(Plane(image, 1)) + Pack(Plane(image, 2)) + Pack(Plane(image, 3));
}
inline QByteArray PackedArgb(const QImage& image)
{
    return "ARGB" + Pack(Plane(image, 0)) + PackedRgb(image);
}

inline QByteArray Png(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Runs a tool to its end; ok when it exited with 0.
struct ToolRun
{
    bool ok = false;
    QString output;
};

inline ToolRun run(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    ToolRun r;
    if (!p.waitForStarted(HangCeilingMs) || !p.waitForFinished(HangCeilingMs)) {
        r.output = program + QStringLiteral(" did not run: ") + p.errorString();
        return r;
    }
    r.output = QString::fromUtf8(p.readAll());
    r.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return r;
}

// Debian's own interpreter, which is the one python3-pil is installed for.
inline QString pythonWithPillow()
{
    for (const QString& candidate :
         {QStringLiteral("/usr/bin/python3"), QStandardPaths::findExecutable(QStringLiteral("python3"))}) {
        if (!candidate.isEmpty() && run(candidate, {QStringLiteral("-c"), QStringLiteral("import PIL")}).ok)
            return candidate;
    }
    return {};
}

// The pixel sizes of the images of an .icns file as Pillow reads them, sorted ("[16, 32, 64]").
inline ToolRun pillowPixelSizes(const QString& python, const QString& icns)
{
    return run(python, {QStringLiteral("-c"),
                        QStringLiteral("import sys; from PIL import Image\n"
                                       "print(sorted(w * s for (w, h, s) in Image.open(sys.argv[1]).info['sizes']))"),
                        icns});
}

} // namespace IcnsTestSupport
