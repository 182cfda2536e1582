#pragma once

#include <QString>
#include <QWidget>

#include <functional>

// A canvas: a control with no background of its own that draws through its paint handler and
// takes no keyboard focus. The handler runs under the catch-all with the canvas's location text.
class PaintCanvas final : public QWidget
{
    Q_OBJECT

public:
    using PaintHandler = std::function<void(QPainter& painter, const QSize& size)>;

    PaintCanvas(const QString& name, const QString& location, PaintHandler paint, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString mLocation;
    PaintHandler mPaint;
};
