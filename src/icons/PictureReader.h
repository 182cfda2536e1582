#pragma once

#include "support/Result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QList>
#include <QString>

class QMimeData;

// Pictures from outside the program (a dropped or pasted picture, the installer's background):
// one bounded road for all. A file is read only up to kMaxBytes; the format is decided from the
// bytes, and only formats whose headers are read here are taken: PNG and JPEG 2000 (chunks and
// boxes checked against the bytes, PngDecoder, Jpeg2000Decoder), ICO and CUR (their directory
// read and their pictures decoded here, IcoDecoder), JPEG and BMP (every segment or the rows
// checked, RasterHeaders, then Qt's readers). The size is refused beyond kMaxEdge a side or
// kMaxPixels before any decoder allocates for it. Every other format (GIF, TIFF, WebP, SVG …) is
// refused: Qt's readers for those would allocate and work by what the bytes declare, unchecked.
// PNG, JPEG 2000, ICO and CUR pictures come out as Format_ARGB32, others as Qt's reader gives
// them. Reentrant.
namespace PictureReader {

constexpr qint64 kMaxBytes = 64 * 1024 * 1024;
constexpr int kMaxEdge = 16384;
constexpr qint64 kMaxPixels = 32 * 1024 * 1024;

Result<QImage> FromBytes(QByteArrayView bytes);
Result<QImage> FromFile(const QString& path);

// What dragged or pasted data offers as a picture, taken out of it on the window's thread without
// decoding anything: the bytes of each image type (from another program, whose picture Qt would
// otherwise decode unbounded), else a picture this program put there itself.
struct OfferedPicture
{
    QList<QByteArray> encoded;
    QImage picture;

    bool IsEmpty() const { return encoded.isEmpty() && picture.isNull(); }
};
OfferedPicture Offered(const QMimeData* data);
// The picture an offer holds: the first of its bytes read as above, else the picture itself. Null
// when there is none. Meant for a worker thread: it may decode a large picture.
QImage Decode(const OfferedPicture& offered);
// Both at once (files the data names are the caller's to read).
QImage FromMimeData(const QMimeData* data);

} // namespace PictureReader
