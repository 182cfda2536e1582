#pragma once

#include "support/Result.h"

#include <QByteArrayView>
#include <QImage>

// Decodes Windows icon and cursor files (ICO, CUR) read from outside (PictureReader). The
// directory is read here and every entry's place checked against the bytes before any picture is
// looked at; the first picture is decoded: a PNG through PngDecoder, a bitmap by the small bounded
// code here (1, 4, 8, 24 and 32 bits, uncompressed, as icons store them), both refused beyond
// maxEdge a side or maxPixels before any pixel is decoded. Qt's own reader is never used: it hands
// an embedded PNG to libpng unchecked. Pictures come out as Format_ARGB32. Reentrant.
namespace IcoDecoder {

bool IsIco(QByteArrayView bytes);

// The failure is a clause, such as "its entry 1 gives 4000 bytes at byte 22, where the file has 130".
Result<QImage> Decode(QByteArrayView bytes, int maxEdge, qint64 maxPixels);

} // namespace IcoDecoder
