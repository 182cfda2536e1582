#pragma once

#include <QColor>
#include <QList>
#include <QRect>

// The activity list's geometry as plain arithmetic: where rows, bars and buttons go for given
// sizes. The list and its rows call these; tests check them as tables.
namespace ActivityListLayout {

// An ended row is exactly this high, and a running row never is: the layout tells them apart so.
constexpr int EndedRowHeight = 20;
constexpr int RowHeight = 60;
constexpr int MiniRowHeight = 50;
constexpr int ScrollerWidth = 16;
constexpr int ClearButtonHeight = 15;
constexpr int ClearButtonWidth = 97;
// Pixels the rows move per wheel step.
constexpr int WheelStep = 5;

// The scroll range: how far the stacked rows overflow the canvas, never below 0.
int ScrollMaximum(int totalHeight, int canvasHeight);
// The tops of rows stacked from the canvas top, scrolled up by scrollValue.
QList<int> StackTops(const QList<int>& heights, int scrollValue);
// A row touching an edge still counts as in view (its bar is shown, it is painted).
bool InView(int top, int height, int canvasHeight);
// Even indexes (0 = top) take itemBGColor2, odd ones itemBGColor1.
QColor StripeColor(int index, const QColor& itemBGColor1, const QColor& itemBGColor2);

// A row's bar in canvas coordinates, for an icon iconWidth wide (0 without one).
int BarTop(int rowTop, bool miniProgressBar);
int BarLeft(int iconWidth);
int BarWidth(int rowWidth, int iconWidth, bool pauseable, bool cancelable);
// The bar's value for a progress: below 0 indeterminate (maximum 0), else a fraction of 1000.
int BarValue(double progress);
int BarMaximum(double progress);

// A row's buttons, row-local, for a row w wide and h high. Cancel and reveal share one place.
QRect PauseRect(int width, int height);
QRect CancelRect(int width, int height);
QRect RevealRect(int width, int height);
QPointF PauseGlyphCenter(int width, int height);
QPointF CancelGlyphCenter(int width, int height);

// How wide a row's title may be drawn from its left edge titleLeft. While the status stands
// beside the title (an ended row), the title stops a gap before the status's left edge
// statusLeft; otherwise it stops a margin before the row's right edge. Never below 0.
double TitleRoom(double titleLeft, int rowWidth, bool statusBeside, double statusLeft);

// Whether a wheel turn of steps (positive towards the last row) scrolls at all.
bool WheelScrolls(int steps, int scrollValue, int scrollMaximum);

} // namespace ActivityListLayout
