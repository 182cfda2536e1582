/*
 * Clears just the minimised bit, so other window states survive, before showing and activating.
 */
#include "app/widgets/BringForward.h"

#include <QWidget>

void BringForward(QWidget* window)
{
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}
