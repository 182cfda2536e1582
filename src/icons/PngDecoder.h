#pragma once

#include "support/Result.h"

#include <QByteArrayView>
#include <QImage>
#include <QSize>
#include <QString>

// Decodes PNG pictures: the codec's elements and every picture read from outside (PictureReader).
// The bytes are walked chunk by chunk before any decoder sees them: a chunk whose declared length
// runs past their end is damage, refused at once (libpng would try to read, or allocate, what the
// length claims, which for a few bytes can mean gigabytes and seconds). Pictures come out as
// Format_ARGB32, the format the Icons pane, the codec and the canvas's picture start from,
// decoded straight into it: their pixels (and resolution and colour space) are those Qt's own PNG
// reader gives once converted to ARGB32. Reentrant: pictures may be decoded on any thread.
namespace PngDecoder {

bool IsPng(QByteArrayView bytes);

// What is wrong with the chunk layout: empty when every chunk up to IEND lies inside the bytes,
// else a clause such as "its chunk “tEXt” at byte 60 gives a length of …" (bytes start with the
// signature).
QString StructureDamage(QByteArrayView bytes);

// The picture's size as its header (IHDR, the first chunk) gives it; invalid when there is none.
QSize HeaderSize(QByteArrayView bytes);

// Decodes the picture, refusing damage (StructureDamage), a picture of more than maxPixels and one
// whose decoding would cost more than DecodeCost allows (estimated from its header: the picture,
// the 16-bit samples of an interlaced picture, the data to inflate) before any pixel is decoded.
// The failure is a clause ("its PNG data is damaged").
Result<QImage> Decode(QByteArrayView bytes, qint64 maxPixels);

} // namespace PngDecoder
