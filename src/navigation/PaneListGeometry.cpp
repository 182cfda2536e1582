/*
 * Maps between rows and heights in the pane list and eases the selection band, keeping no state
 * between calls.
 */
#include "navigation/PaneListGeometry.h"

#include <cmath>

namespace PaneListGeometry {

double LabelCentre(int row, int itemHeight)
{
    return row * itemHeight + itemHeight / 2.0;
}

int BandCentre(int row, int itemHeight)
{
    return static_cast<int>(std::trunc(LabelCentre(row, itemHeight)));
}

int RowAt(double y, int scrollY, int itemHeight, int rowCount)
{
    if (itemHeight <= 0)
        return -1;
    const double exact = (y + scrollY) / itemHeight;
    // Tested before the fraction is dropped, since -0.5 would otherwise become row 0.
    if (exact < 0)
        return -1;
    const int row = static_cast<int>(std::trunc(exact));
    return row < rowCount ? row : -1;
}

BandTick StepBand(double y, int c)
{
    // Steps of a third alone would approach c without landing on it, so Stop would stay false.
    if (c - 1 < y && y < c + 1)
        return {static_cast<double>(c), true};
    return {y + (c - y) / 3.0, false};
}

} // namespace PaneListGeometry
