/*
 * Computes the row and label colours and measures how well two colours stand apart. A selected row
 * differs from the others only in being darker.
 */
#include "icons/IconRowColours.h"

#include <algorithm>
#include <cmath>

namespace IconRowColours {

namespace {

double Linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& c)
{
    return 0.2126 * Linear(c.redF()) + 0.7152 * Linear(c.greenF()) + 0.0722 * Linear(c.blueF());
}

} // namespace

QColor Background(double hue, bool selected)
{
    return QColor::fromHsvF(static_cast<float>(hue), 0.4f, selected ? 0.3f : 0.4f);
}

QColor PresentLabel()
{
    return QColor(0xFF, 0xFF, 0xFF);
}

QColor MissingLabel()
{
    return QColor(0xFF, 0xE0, 0xE0);
}

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    // The lighter colour goes on top, so the order of arguments does not matter; white on black
    // gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace IconRowColours
