#pragma once

#include "support/Result.h"

#include <QByteArrayView>
#include <QImage>

// Decodes a JPEG 2000 picture (a JP2 file or a bare codestream), as older icon files store their
// large sizes. Pictures wider or taller than maxEdge, or of more pixels than the budget holds, are
// refused before any pixel is decoded; a picture that is decoded is taken off the budget, also
// when its data then turn out damaged.
namespace Jpeg2000Decoder {

bool IsJpeg2000(QByteArrayView bytes);
// What is wrong with the layout, checked before OpenJPEG sees the bytes: a box, a marker segment or
// a tile-part whose declared length runs past the end. Empty when none does (the decoder finds
// any other damage).
QString StructureDamage(QByteArrayView bytes);
Result<QImage> Decode(QByteArrayView bytes, int maxEdge, qint64& pixelBudget);

} // namespace Jpeg2000Decoder
