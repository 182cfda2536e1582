#pragma once

#include "activity/ActivityListLayout.h"

#include <QRect>
#include <QSize>

// The activity list's controls as its layout leaves them; the list's view applies these to the
// real canvas, scroll bar and button. Starts at the design values.
struct ActivityListControls
{
    QSize List = QSize(300, 133);
    // The canvas the rows are drawn on; it stays at the list's origin.
    QRect ViewContainer = QRect(0, 0, 287, 133);
    // The vertical scroll bar at the list's right edge; its value is the scroll offset in pixels.
    bool ScrollerVisible = false;
    int ScrollerValue = 0;
    int ScrollerMaximum = 1;
    int ScrollerHeight = 133;
    // "Clean Up List" at the list's bottom left.
    bool ClearButtonVisible = false;

    QRect ScrollerGeometry() const
    {
        return QRect(List.width() - ActivityListLayout::ScrollerWidth, 0, ActivityListLayout::ScrollerWidth,
                     ScrollerHeight);
    }
    QRect ClearButtonGeometry() const
    {
        return QRect(0, List.height() - ActivityListLayout::ClearButtonHeight, ActivityListLayout::ClearButtonWidth,
                     ActivityListLayout::ClearButtonHeight);
    }
};
