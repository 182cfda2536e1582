#pragma once

#include <QPixmap>
#include <QWidget>

// The pane area of the navigator: paints the soft background behind the transparent panes and
// holds ScrollBase, the canvas over which the navigator lays its scroll view.
class ContentView final : public QWidget
{
    Q_OBJECT

public:
    explicit ContentView(QWidget* parent = nullptr);

    QWidget* ScrollBase() const { return mScrollBase; }

    // The background rendered for the current size (null until the first paint).
    const QPixmap& BGScaled() const { return mBGScaled; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* mScrollBase;
    QPixmap mBGScaled;
};
