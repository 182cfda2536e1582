/*
 * Takes the furthest right edge among the items as the bar's width, so a window narrower than that
 * gives a negative left.
 */
#include "navigation/FontBarFit.h"

#include <algorithm>

FontBarFit FitFontBar(const QList<QRect>& items, int windowWidth)
{
    FontBarFit fit;
    for (const QRect& item : items)
        fit.width = std::max(fit.width, item.x() + item.width());
    fit.left = windowWidth / 2.0 - fit.width / 2.0;
    fit.minimumWindowWidth = fit.width + 1;
    return fit;
}
