/*
 * Runs the stored handler on each paint event, with a fresh painter and the widget's current size.
 */
#include "windows/widgets/PaintCanvas.h"

#include "support/Failure.h"

#include <QPainter>

PaintCanvas::PaintCanvas(const QString& name, const QString& location, PaintHandler paint, QWidget* parent)
    : QWidget(parent), mLocation(location), mPaint(std::move(paint))
{
    setObjectName(name);
    setFocusPolicy(Qt::NoFocus);
}

void PaintCanvas::paintEvent(QPaintEvent*)
{
    CatchAll(mLocation, [this] {
        // Local to the lambda, so painting ends with it, also when the handler throws.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        mPaint(painter, size());
    });
}
