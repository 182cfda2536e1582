/*
 * Installs the menu bar when an App exists, then sets a fixed-size central widget and has the
 * layout hold the window to its size hint.
 */
#include "windows/widgets/FixedSizeContent.h"

#include "app/widgets/App.h"
#include "app/widgets/MenuBar1.h"

#include <QLayout>
#include <QMainWindow>

QWidget* FixedSizeContent(QMainWindow* window, const QSize& size)
{
    if (App* app = TheApp())
        app->MenuBar()->Install(window);
    auto* content = new QWidget(window);
    content->setFixedSize(size);
    window->setCentralWidget(content);
    window->layout()->setSizeConstraint(QLayout::SetFixedSize);
    return content;
}
