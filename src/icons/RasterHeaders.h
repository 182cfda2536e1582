#pragma once

#include "support/Result.h"

#include <QByteArrayView>
#include <QSize>

// Our own reading of the JPEG and BMP pictures PictureReader lets Qt's readers decode: what those
// readers allocate by (the size, the components) and every length they would follow, checked
// against the bytes before they see them. A picture that passes is described as those readers
// will find it. The failures are clauses ("its segment FFE1 at byte 2 gives a length of …").
namespace RasterHeaders {

bool IsJpeg(QByteArrayView bytes);
// The size its frame header gives, once every segment up to the end of its scans lies inside the
// bytes; refused beyond 4 components or kMaxJpegScans scans.
Result<QSize> JpegSize(QByteArrayView bytes);
// More scans than any writer makes: each is a pass over the whole picture.
constexpr int kMaxJpegScans = 100;

bool IsBmp(QByteArrayView bytes);
// The size its header gives, once its header, palette and, uncompressed, its rows lie inside the bytes.
Result<QSize> BmpSize(QByteArrayView bytes);

} // namespace RasterHeaders
