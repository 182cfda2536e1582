#pragma once

#include "support/Result.h"

#include <QByteArrayView>
#include <QImage>

// Decodes a JPEG 2000 picture (a JP2 file or a bare codestream), as older icon files store their
// large sizes. OpenJPEG sets up what a header declares before it decodes a byte, so the headers are
// read here first (the JP2 image header and palette; the codestream's SIZ, and its COD, COC, QCD and
// QCC in the main and tile-part headers) and the picture is refused, before OpenJPEG sees it, when a
// box or segment runs past the bytes (StructureDamage), when it is wider or taller than maxEdge or
// of more pixels than the budget holds, has more than four channels or channels of over 16 bits or
// not sampled at every pixel, more than 256 tiles, or more precincts, code-blocks or packets than a
// picture of its size needs, or when reading it would take more memory or time than DecodeCost
// allows (estimated from its size, channels, bit-planes, tiles, resolution levels and code-blocks).
// A picture that is decoded is taken off the budget, also when its data then turn out damaged.
namespace Jpeg2000Decoder {

bool IsJpeg2000(QByteArrayView bytes);
// What is wrong with the layout, checked before OpenJPEG sees the bytes: a box, a marker segment or
// a tile-part whose declared length runs past the end. Empty when none does (the decoder finds
// any other damage).
QString StructureDamage(QByteArrayView bytes);
// neededEdge: the shorter side the caller will use at most, 0 for the whole picture; a larger picture
// may then be decoded at a lower resolution level, never below neededEdge a side.
Result<QImage> Decode(QByteArrayView bytes, int maxEdge, qint64& pixelBudget, int neededEdge = 0);

} // namespace Jpeg2000Decoder
