// Draws the program's built-in pictures into a Resources folder at build time.
#include "navigation/BackgroundPicture.h"

#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>

#include <cstdio>

namespace {

// A new QImage holds undefined pixels, so the fill is needed: the drawings leave parts of the
// square uncovered, and those must stay transparent.
QImage canvas(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// A falcon-like bird in flight, drawn from a few curves, centred in a square of side s.
void drawBird(QPainter& p, qreal s, const QColor& body, const QColor& wing)
{
    p.save();
    // Everything below is laid out on a grid of 100 by 100 units, so a bird of side 50 is drawn at
    // half scale. The save and restore around it keep this scale from reaching the caller's later
    // drawing.
    p.scale(s / 100.0, s / 100.0);
    QPainterPath wings;
    wings.moveTo(50, 46);
    wings.cubicTo(36, 30, 18, 24, 4, 28);
    wings.cubicTo(20, 36, 30, 46, 44, 56);
    // The right wing mirrors the left about x = 50, each x becoming 100 - x (36 to 64, 4 to 96),
    // so a change to one needs the same change to the other.
    wings.moveTo(50, 46);
    wings.cubicTo(64, 30, 82, 24, 96, 28);
    wings.cubicTo(80, 36, 70, 46, 56, 56);
    p.setPen(Qt::NoPen);
    p.setBrush(wing);
    p.drawPath(wings);
    // The body is painted after the wings to cover the place where they meet, and the pale spot
    // after the body for the same reason.
    QPainterPath bodyPath;
    bodyPath.moveTo(50, 34);
    bodyPath.cubicTo(57, 38, 58, 56, 54, 72);
    bodyPath.lineTo(60, 86);
    bodyPath.lineTo(50, 80);
    bodyPath.lineTo(40, 86);
    bodyPath.lineTo(46, 72);
    bodyPath.cubicTo(42, 56, 43, 38, 50, 34);
    p.setBrush(body);
    p.drawPath(bodyPath);
    p.setBrush(QColor(250, 240, 220));
    p.drawEllipse(QPointF(50, 40), 3.2, 3.2);
    p.restore();
}

QImage logo(int size, bool withRing)
{
    QImage img = canvas(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    if (withRing) {
        QRadialGradient g(size * 0.5, size * 0.4, size * 0.6);
        g.setColorAt(0, QColor(255, 214, 150));
        g.setColorAt(1, QColor(196, 96, 40));
        p.setBrush(g);
        p.setPen(QPen(QColor(120, 60, 20), size / 60.0));
        // The inset of 4 percent leaves room for the outline, half of which falls outside the
        // ellipse: at size 256 the inset is about 10 pixels and half the pen about 2.
        p.drawEllipse(QRectF(size * 0.04, size * 0.04, size * 0.92, size * 0.92));
    }
    // A margin of a tenth on each side centres the bird, which takes eight tenths of the size.
    p.translate(size * 0.1, size * 0.1);
    drawBird(p, size * 0.8, QColor(110, 58, 28), QColor(70, 40, 24));
    return img;
}

QImage carpet(int w, int h)
{
    // No alpha channel is needed: the loop sets every pixel, and the picture is saved as JPEG,
    // which has no transparency.
    QImage img(w, h, QImage::Format_RGB32);
    auto* rng = QRandomGenerator::global();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Blocks of 2 by 2 pixels alternate like a chessboard: pixels (0,0) and (1,1) get -6,
            // pixel (2,0) gets 6.
            const int weave = ((x / 2 + y / 2) % 2) ? 6 : -6;
            // The noise runs from -14 to 13, so v stays between 98 and 137 and fits a colour byte
            // without clamping, also with the 2 added to blue. The global generator is seeded
            // afresh in each run, so the picture's bytes differ between builds.
            const int v = 118 + weave + static_cast<int>(rng->bounded(28)) - 14;
            img.setPixel(x, y, qRgb(v, v, v + 2));
        }
    return img;
}

QImage appIcon(int size)
{
    QImage img = canvas(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(size * 0.1, size * 0.1, size * 0.8, size * 0.8);
    // Both ends lie on the left side, so the colour changes only from top to bottom.
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(120, 170, 240));
    g.setColorAt(1, QColor(40, 90, 190));
    p.setBrush(g);
    p.setPen(QPen(QColor(20, 50, 120), size / 48.0));
    p.drawRoundedRect(r, size * 0.16, size * 0.16);
    p.setPen(QPen(QColor(255, 255, 255, 220), size / 14.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(size * 0.5, size * 0.28), QPointF(size * 0.34, size * 0.7));
    p.drawLine(QPointF(size * 0.5, size * 0.28), QPointF(size * 0.66, size * 0.7));
    // At this height the two slanted strokes are at about 0.39 and 0.61 of the size, so the bar
    // sticks out on both sides.
    p.drawLine(QPointF(size * 0.3, size * 0.56), QPointF(size * 0.7, size * 0.56));
    return img;
}

QImage package(int size)
{
    QImage img = canvas(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // The three faces meet at (.5, .48) and share their edges' corner points; moving a corner in
    // one polygon means moving it in its neighbours, or a gap opens.
    QPolygonF top{{s * .5, s * .12}, {s * .9, s * .3}, {s * .5, s * .48}, {s * .1, s * .3}};
    QPolygonF left{{s * .1, s * .3}, {s * .5, s * .48}, {s * .5, s * .9}, {s * .1, s * .72}};
    QPolygonF right{{s * .9, s * .3}, {s * .5, s * .48}, {s * .5, s * .9}, {s * .9, s * .72}};
    p.setPen(QPen(QColor(110, 70, 30), s / 64.0));
    p.setBrush(QColor(236, 196, 130));
    p.drawPolygon(top);
    p.setBrush(QColor(206, 160, 96));
    p.drawPolygon(left);
    p.setBrush(QColor(180, 134, 76));
    p.drawPolygon(right);
    p.setPen(QPen(QColor(150, 40, 40), s / 22.0));
    // The band joins the midpoints of two opposite edges of the top face: (.3, .21) lies halfway
    // between (.5, .12) and (.1, .3).
    p.drawLine(QPointF(s * .3, s * .21), QPointF(s * .7, s * .39));
    return img;
}

QImage certificates(int size)
{
    QImage img = canvas(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // Counts down so that the rearmost sheet, shifted furthest right and down, is painted first
    // and the front sheet covers the others. Only the front one gets lines and a seal.
    for (int i = 2; i >= 0; --i) {
        const QRectF r(s * (0.12 + 0.06 * i), s * (0.16 + 0.06 * i), s * 0.62, s * 0.5);
        p.setPen(QPen(QColor(120, 110, 90), s / 64.0));
        p.setBrush(i == 0 ? QColor(252, 248, 236) : QColor(232, 226, 210));
        p.drawRect(r);
        if (i == 0) {
            p.setPen(QPen(QColor(160, 150, 130), s / 48.0));
            for (int l = 0; l < 3; ++l)
                p.drawLine(QPointF(r.left() + s * .06, r.top() + s * (.12 + .09 * l)),
                           QPointF(r.right() - s * .18, r.top() + s * (.12 + .09 * l)));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(190, 40, 40));
            p.drawEllipse(QPointF(r.right() - s * .08, r.bottom() - s * .06), s * .09, s * .09);
        }
    }
    return img;
}

} // namespace

int main(int argc, char** argv)
{
    // Must be set before the application object is made, which is when Qt picks its platform;
    // offscreen lets the build run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: kestrel-pictures <Resources folder>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    bool ok = true;
    // The &= evaluates its right side even when ok is already false, so one failed save does not
    // keep the remaining pictures from being written.
    ok &= carpet(256, 256).save(
        out + QStringLiteral("hard-wearing-grey-carpet-texture-textures-and-patterns-image-1789.jpg"), "JPG", 90);
    ok &= package(64).save(out + QStringLiteral("pkg.png"));
    ok &= logo(162, false).save(out + QStringLiteral("KestrelSmall162.png"));
    ok &= logo(256, true).save(out + QStringLiteral("KestrelImg.png"));
    ok &= certificates(64).save(out + QStringLiteral("CertStack.png"));
    ok &= appIcon(64).save(out + QStringLiteral("GenericApp.png"));
    ok &= appIcon(256).save(out + QStringLiteral("GenericAppLarge.png"));
    ok &= BackgroundPicture::MakeMask().save(out + BackgroundPicture::MaskFileName);
    if (!ok)
        std::fprintf(stderr, "kestrel-pictures: could not write every picture to %s\n", qPrintable(out));
    // The status lets a build step tell a failed write (1) from a missing argument (2).
    return ok ? 0 : 1;
}
