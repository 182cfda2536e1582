#pragma once

#include "support/Result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QList>
#include <QStringList>

// The .icns container: a list of typed elements, each one picture of the icon family (PNG,
// JPEG 2000, run-length RGB with an 8-bit mask, or run-length ARGB). A picture's resolution is
// the one its element type stands for (72 or 144 dpi), kept in the QImage's dots per metre.
namespace IcnsCodec {

struct Contents
{
    QList<QImage> images; // in file order
    QStringList skipped;  // one line per picture element that could not be decoded, saying why
};

// Damage to the container itself (header, element lengths) fails the whole read; a picture
// element that cannot be decoded is left out and noted in `skipped`.
Result<Contents> Read(QByteArrayView bytes);

// One PNG element per picture, in the given order, typed by pixel size and resolution. A 1 × 1
// picture has no type and is left out; any other picture without a type fails the write.
Result<QByteArray> Write(const QList<QImage>& pictures);

// The element type written for a square picture of `pixels` at `dpi`, or empty when there is none.
QByteArray TypeFor(int pixels, int dpi);

// A picture's resolution in whole dots per inch, and setting it on both axes.
int Resolution(const QImage& picture);
void SetResolution(QImage& picture, int dpi);

} // namespace IcnsCodec
