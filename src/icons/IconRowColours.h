#pragma once

#include <QColor>

// The colours of the Icons pane's size rows. The row background follows the hue of the
// background cycle; the labels stay legible on every background the cycle gives.
namespace IconRowColours {

// Hue between 0 and 1.
QColor Background(double hue, bool selected);
// The label of a size that has a picture.
QColor PresentLabel();
// The label of a missing size: a pale red, light enough for every row background.
QColor MissingLabel();

// The contrast ratio of two opaque colours, from 1 (none) to 21 (black on white), by their
// relative luminance.
double ContrastRatio(const QColor& a, const QColor& b);

} // namespace IconRowColours
