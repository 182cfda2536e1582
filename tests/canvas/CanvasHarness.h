#pragma once

#include "canvas/CanvasInput.h"
#include "canvas/widgets/QuollScrollingCanvas.h"
#include "icons/widgets/IconEdit.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

// A manual clock and scripted pointer for the canvas; put back on destruction.
struct CanvasSeams
{
    double now = 1000000;
    bool buttonDown = false;
    QPoint pointer;

    CanvasSeams()
    {
        CanvasInput::SetClockForTesting([this] { return now; });
        CanvasInput::SetMouseButtonReaderForTesting([this] { return buttonDown; });
        CanvasInput::SetPointerReaderForTesting([this] { return pointer; });
    }
    ~CanvasSeams()
    {
        CanvasInput::SetClockForTesting({});
        CanvasInput::SetMouseButtonReaderForTesting({});
        CanvasInput::SetPointerReaderForTesting({});
    }
    CanvasSeams(const CanvasSeams&) = delete;
    CanvasSeams& operator=(const CanvasSeams&) = delete;
};

// A picture of two colours in quarters, so position and scale show in pixels.
inline QImage QuarteredPicture(QSize size, QColor a = QColor(200, 40, 40), QColor b = QColor(40, 40, 200))
{
    QImage picture(size, QImage::Format_ARGB32);
    picture.fill(a);
    QPainter p(&picture);
    p.fillRect(QRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height() / 2), b);
    p.fillRect(QRect(0, size.height() / 2, size.width() / 2, size.height() - size.height() / 2), b);
    return picture;
}

// The canvas as the Icons pane lays it out: 597 x 443 over the whole pane, its design values in
// the pane's order, a hint pill on the overlay layer and a frame while something is dragged.
struct IconsPaneCanvas
{
    QWidget pane;
    QuollScrollingCanvas* canvas = nullptr;
    bool dragInProgress = false;
    int drops = 0;

    IconsPaneCanvas()
    {
        pane.resize(597, 443);
        canvas = new QuollScrollingCanvas(&pane);
        canvas->setObjectName(QStringLiteral("Canvas1"));
        IconEdit::SetUpCanvas(*canvas, QSize(597, 443));
        canvas->PaintOverlayLayer = [this](QPainter& g, const QRect&, double, double x, double y) {
            IconEdit::PaintOverlay(g, canvas->size(), QPointF(x, y), dragInProgress);
            return false;
        };
        canvas->Open = [this] { canvas->setAcceptDrops(true); };
        canvas->DragEnter = [this](const QMimeData*, Qt::DropAction) {
            dragInProgress = true;
            canvas->Invalidate();
            return false;
        };
        canvas->DragExit = [this] {
            dragInProgress = false;
            canvas->Invalidate();
        };
        canvas->DragOver = [](int, int, const QMimeData*, Qt::DropAction) { return true; };
        canvas->DropObject = [this](const QMimeData*, Qt::DropAction) {
            dragInProgress = false;
            ++drops;
        };
    }

    // What the pane does when it opens: a two-tone 20 x 20 background tile.
    void SetTile()
    {
        QImage tile(20, 20, QImage::Format_ARGB32);
        tile.fill(QColor(150, 170, 190));
        QPainter p(&tile);
        p.fillRect(0, 0, 10, 10, QColor(120, 140, 160));
        p.fillRect(10, 10, 10, 10, QColor(120, 140, 160));
        p.end();
        canvas->SetBackgroundPattern(tile);
    }
};
