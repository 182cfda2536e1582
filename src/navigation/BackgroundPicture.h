#pragma once

#include <QImage>

#include <QString>

// The soft background of the pane area: slate blue towards the bottom and the corners, fading into
// a light glow around the upper middle. Pure image work, so it is tested without a window.
//
// Its blurred mask takes long to make (a large blur), so kestrel-pictures makes it when the program
// is built and puts it in the bundle's Resources; a start only reads it and colours it.
namespace BackgroundPicture {

inline constexpr int Side = 1200;
inline constexpr double BlurRadius = 600;
inline constexpr QLatin1String MaskFileName{"PaneBackgroundMask.png"};

// A smooth (three-pass box, close to Gaussian) blur of an 8-bit grey image; pixels past the edges
// repeat the edge. Returns a Format_Grayscale8 image of the same size.
QImage Blur(const QImage& grey, double radius);

// The 1200 x 1200 blurred mask, Format_Grayscale8: black where the picture is opaque, white where
// it is transparent, with a light ellipse centred at (600, 480) that overhangs both sides.
QImage MakeMask();
// The picture: (136, 153, 170) under the mask.
QImage FromMask(const QImage& mask);
// FromMask(MakeMask()).
QImage Make();

// The picture from the mask file in resourcesFolder; made afresh when the file is missing or is
// not a mask of the right size.
QImage Load(const QString& resourcesFolder);

} // namespace BackgroundPicture
