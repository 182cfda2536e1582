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
    // For each image, the bytes of the elements it was read from, headers included (a run-length
    // picture with its mask), so that an unchanged picture can be written back as it was.
    QList<QByteArray> elements;
    // One line for each of the first kNamed picture elements that could not be decoded, saying
    // why, and how many were left out in all.
    QStringList skipped;
    qsizetype skippedCount = 0;
    // Why the file is damaged (cut short, a length that runs past the end of the file or of its
    // element), each place separated by "; ", the first kNamed damaged elements by name and then
    // how many more; empty when the file is whole.
    QString damage;
    bool tableOfContents = false; // the file lists its elements in a "TOC " element
};

// How many left-out or damaged elements a read names; the others are counted.
constexpr int kNamed = 5;
// The picture elements a read decodes: twice one of every type. Those after them are left out
// without a look (a small file may hold thousands).
constexpr int kMaxPictures = 34;

// A file that is no icon file fails the read. Damage further on (a file cut short, an element
// whose length runs past the end) ends the walk: the elements before it are read and `damage`
// says what is wrong. A PNG or JPEG 2000 element whose chunks, boxes or tile-parts run past its
// end is damage too, found before any decoder sees it: that element is left out, the others are
// read, and `damage` says so. A picture element that cannot be decoded is left out and noted in
// `skipped`; so is every picture element after the first kMaxPictures.
Result<Contents> Read(QByteArrayView bytes);

// One element per picture, in the given order, typed by pixel size and resolution: the bytes of
// kept[i] as they are when they are given (the elements the picture was read from), else a new
// PNG element. A 1 × 1 picture has no type and is left out; any other picture without a type
// fails the write. With tableOfContents the family starts with a "TOC " element listing the others.
Result<QByteArray> Write(const QList<QImage>& pictures, const QList<QByteArray>& kept = {},
                         bool tableOfContents = false);

// The element type written for a square picture of `pixels` at `dpi`, or empty when there is none.
QByteArray TypeFor(int pixels, int dpi);

// A picture's resolution in whole dots per inch, and setting it on both axes.
int Resolution(const QImage& picture);
void SetResolution(QImage& picture, int dpi);

} // namespace IcnsCodec
