#pragma once

#include <QImage>
#include <QWidget>

// The 4-pixel splitter at the pane list's right edge. It draws its two edge lines and reports the
// drag; the navigator decides where the list ends.
class SplitterCanvas final : public QWidget
{
    Q_OBJECT

public:
    explicit SplitterCanvas(QWidget* parent = nullptr);

    // The widget whose coordinates MouseDrag reports; an ancestor (the window by default).
    void SetDragReference(QWidget* reference) { mReference = reference; }

Q_SIGNALS:
    // x inside the splitter where the press began.
    void MouseDown(int x);
    // The pointer's position in the drag reference's coordinates while the button is held.
    void MouseDrag(QPoint pointer);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QWidget* mReference = nullptr;
    QImage mLines;
};
