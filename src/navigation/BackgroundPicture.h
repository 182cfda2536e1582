#pragma once

#include <QImage>

// The soft background of the pane area: slate blue towards the bottom and the corners, fading into
// a light glow around the upper middle. Pure image work, so it is tested without a window.
namespace BackgroundPicture {

inline constexpr int Side = 1200;
inline constexpr double BlurRadius = 600;

// A smooth (three-pass box, close to Gaussian) blur of an 8-bit grey image; pixels past the edges
// repeat the edge. Returns a Format_Grayscale8 image of the same size.
QImage Blur(const QImage& grey, double radius);

// The 1200 x 1200 picture: (136, 153, 170) under a blurred mask in which black is opaque and white
// transparent, with a light ellipse centred at (600, 480) that overhangs both sides.
QImage Make();

// The picture made once for the whole run.
const QImage& Shared();

} // namespace BackgroundPicture
