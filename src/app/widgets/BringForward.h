#pragma once

class QWidget;

// Shows a window in front of the others and gives it the keyboard. A minimised one is restored
// first: shown as it is, it would stay an icon and the command that asked for it would seem to do
// nothing. A maximised one stays maximised.
void BringForward(QWidget* window);
