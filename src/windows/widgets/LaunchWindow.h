#pragma once

#include <QWidget>

// The start window: the program's logo, and a drop target for application bundles.
class LaunchWindow : public QWidget
{
    Q_OBJECT

public:
    explicit LaunchWindow(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    static QStringList acceptedPaths(const class QMimeData* mime);
};
