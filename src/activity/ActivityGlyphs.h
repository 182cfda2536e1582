#pragma once

#include <QColor>
#include <QImage>

// The activity rows' button glyphs, drawn by the program: 11 x 11 (device-independent) black
// discs with a soft rim, out of which the symbol is cut. They serve as masks that the rows tint.
namespace ActivityGlyphs {

// Drawn at this many device pixels per glyph pixel, so the buttons stay sharp on dense screens.
constexpr int PixelRatio = 2;
constexpr int Size = 11;

QImage Pause();  // two vertical bars, left faintly opaque
QImage Cancel(); // a diagonal cross
QImage Resume(); // a triangle pointing right
QImage Reveal(); // a magnifying glass, lens upper left

// The glyph in the colour: a disc of that colour through whose symbol the background shows.
QImage Tinted(const QImage& glyph, const QColor& colour);

} // namespace ActivityGlyphs
