/*
 * Draws a thin vertical divider and turns mouse input on it into signals. It does not move itself:
 * MouseDown gives the grab point within the canvas, MouseDrag the pointer in the reference
 * widget's coordinates, and the listener does the layout.
 */
#include "navigation/widgets/SplitterCanvas.h"

#include <QMouseEvent>
#include <QPainter>

SplitterCanvas::SplitterCanvas(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Splitter"));
    setCursor(Qt::SplitHCursor);
}

void SplitterCanvas::paintEvent(QPaintEvent*)
{
    // The two lines are kept as one picture: blending it costs one call per row, where two
    // translucent lines cost two.
    if (mLines.height() != height()) {
        mLines = QImage(2, height(), QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < mLines.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(mLines.scanLine(y));
            // The image format needs premultiplied pixels. The alphas make the left line about 13%
            // black and the right one a third.
            row[0] = qPremultiply(qRgba(0, 0, 0, 0x22));
            row[1] = qPremultiply(qRgba(0, 0, 0, 0x55));
        }
    }
    QPainter p(this);
    p.drawImage(width() - 2, 0, mLines);
}

void SplitterCanvas::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    Q_EMIT MouseDown(static_cast<int>(event->position().x()));
}

void SplitterCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // Local coordinates would shift as the canvas moves with the drag. The reference must be an
    // ancestor of the canvas, as mapTo requires.
    QWidget* reference = mReference ? mReference : window();
    Q_EMIT MouseDrag(mapTo(reference, event->position().toPoint()));
}
