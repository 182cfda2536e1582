#pragma once

#include <QSize>

class QMainWindow;
class QWidget;

// Gives a window that is not resizable the program's menu bar and a content area of the given
// size below it, and returns the content area. The window takes the size of both.
QWidget* FixedSizeContent(QMainWindow* window, const QSize& size);
