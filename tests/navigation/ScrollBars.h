#pragma once

#include <QScrollBar>
#include <QWidget>

// The scroll bar of one direction somewhere under root, or null.
inline QScrollBar* FindScrollBar(const QWidget* root, Qt::Orientation orientation)
{
    for (QScrollBar* bar : root->findChildren<QScrollBar*>())
        if (bar->orientation() == orientation)
            return bar;
    return nullptr;
}
