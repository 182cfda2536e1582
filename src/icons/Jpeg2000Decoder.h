#pragma once

#include "support/Result.h"

#include <QByteArrayView>
#include <QImage>

// Decodes a JPEG 2000 picture (a JP2 file or a bare codestream), as older icon files store their
// large sizes. Pictures wider or taller than maxEdge are refused before any pixel is decoded.
namespace Jpeg2000Decoder {

bool IsJpeg2000(QByteArrayView bytes);
Result<QImage> Decode(QByteArrayView bytes, int maxEdge);

} // namespace Jpeg2000Decoder
