#pragma once

#include "support/Result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QSize>
#include <QString>

// Our own reading of the JPEG and BMP pictures PictureReader lets Qt's readers decode: what those
// readers allocate by (the size, the components) and every length they would follow, checked
// against the bytes before they see them. A picture that passes is described as those readers
// will find it. The failures are clauses ("its segment FFE1 at byte 2 gives a length of …").
namespace RasterHeaders {

bool IsJpeg(QByteArrayView bytes);

// What a JPEG picture's headers say the decoder will hold and do.
struct JpegLayout
{
    QSize size;
    int components = 0;
    int scans = 0;
    // The samples of every component at full size, padded to whole blocks as the decoder keeps
    // them; over all scans, the blocks each visits (those of the components it holds) and the
    // coefficients it decodes in them (those of its band).
    qint64 samples = 0;
    qint64 scanBlocks = 0;
    qint64 scanCoefficients = 0;
    // A kind of JPEG that Qt's reader cannot decode ("lossless JPEG"); empty for one it decodes.
    QString unreadKind;
};
// Its layout, once every segment up to the end of its scans lies inside the bytes; refused beyond
// 4 components or kMaxJpegScans scans.
Result<JpegLayout> ReadJpeg(QByteArrayView bytes);
// More scans than any writer makes: the cost of each is counted besides (PictureReader), this
// bounds only the walk over their headers.
constexpr int kMaxJpegScans = 1000;

bool IsBmp(QByteArrayView bytes);
// The size its header gives, once its header, palette and, uncompressed, its rows lie inside the bytes.
Result<QSize> BmpSize(QByteArrayView bytes);
// The same picture with a header Qt's reader reads, for headers of 52 or 56 bytes (the colour
// masks, without or with alpha, after the 40 of the common header) that it does not: those become
// the 108 of the later header, whose first 56 bytes they are. Empty for any other.
QByteArray BmpWithReadableHeader(QByteArrayView bytes);

} // namespace RasterHeaders
