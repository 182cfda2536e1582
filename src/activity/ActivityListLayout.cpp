/*
 * Computes the activity list's positions, sizes and ranges from its arguments alone and keeps no
 * state. Places that must agree share one formula: BarWidth starts from BarLeft, and RevealRect is
 * CancelRect.
 */
#include "activity/ActivityListLayout.h"

#include <QPointF>

#include <algorithm>
#include <cmath>

namespace ActivityListLayout {

int ScrollMaximum(int totalHeight, int canvasHeight)
{
    return qMax(totalHeight - canvasHeight, 0);
}

QList<int> StackTops(const QList<int>& heights, int scrollValue)
{
    QList<int> tops;
    tops.reserve(heights.size());
    int sum = 0;
    for (int height : heights) {
        // Heights 60, 20, 60 scrolled by 30 give the tops -30, 30 and 50.
        tops.append(sum - scrollValue);
        sum += height;
    }
    return tops;
}

bool InView(int top, int height, int canvasHeight)
{
    return !(canvasHeight < top || top + height < 0);
}

QColor StripeColor(int index, const QColor& itemBGColor1, const QColor& itemBGColor2)
{
    return index % 2 == 0 ? itemBGColor2 : itemBGColor1;
}

int BarTop(int rowTop, bool miniProgressBar)
{
    return rowTop + (miniProgressBar ? 13 : 20);
}

int BarLeft(int iconWidth)
{
    return iconWidth + 15;
}

int BarWidth(int rowWidth, int iconWidth, bool pauseable, bool cancelable)
{
    // Pauseable is tested first because its button stands further left, at width - 30; the bar
    // ends 5 pixels before it. A pauseable row 287 wide with a 32-pixel icon gets 287 - 47 - 35 =
    // 205.
    const int rightMargin = pauseable ? 35 : cancelable ? 20 : 15;
    return rowWidth - BarLeft(iconWidth) - rightMargin;
}

int BarValue(double progress)
{
    // 0.3456 becomes 346, and -1 becomes -1000, which BarMaximum pairs with a maximum of 0.
    return static_cast<int>(std::lround(progress * 1000));
}

int BarMaximum(double progress)
{
    return progress < 0 ? 0 : 1000;
}

QRect PauseRect(int width, int height)
{
    return QRect(width - 30, height / 2 - 6, 12, 12);
}

QRect CancelRect(int width, int height)
{
    return QRect(width - 15, height / 2 - 6, 12, 12);
}

QRect RevealRect(int width, int height)
{
    return CancelRect(width, height);
}

QPointF PauseGlyphCenter(int width, int height)
{
    return QPointF(width - 25, height / 2.0);
}

QPointF CancelGlyphCenter(int width, int height)
{
    return QPointF(width - 10, height / 2.0);
}

bool WheelScrolls(int steps, int scrollValue, int scrollMaximum)
{
    if (scrollMaximum <= 0)
        return false;
    return (steps < 0 && scrollValue > 0) || (steps > 0 && scrollValue < scrollMaximum);
}

double TitleRoom(double titleLeft, int rowWidth, bool statusBeside, double statusLeft)
{
    constexpr double gap = 10;
    constexpr double margin = 15;
    const double right = statusBeside ? statusLeft - gap : rowWidth - margin;
    // With titleLeft 50 and a status at 55 the difference is 55 - 10 - 50 = -5, so the room is 0.
    return std::max(0.0, right - titleLeft);
}

} // namespace ActivityListLayout
