#pragma once

#include <QList>
#include <QRect>

// Where the font bar goes in its window: exactly as wide as its items, centred, and the window
// never narrower than the bar plus one pixel.
struct FontBarFit final
{
    int width = 0;
    double left = 0.0;
    int minimumWindowWidth = 1;

    bool operator==(const FontBarFit& other) const = default;
};

// items: the frames of the bar's controls in bar coordinates.
FontBarFit FitFontBar(const QList<QRect>& items, int windowWidth);
