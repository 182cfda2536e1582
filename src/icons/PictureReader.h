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
// kMaxPixels, and the picture refused when what its decoder would hold or the time it would take
// exceed DecodeCost's bounds, before any decoder allocates for it. Every other format (GIF, TIFF,
// WebP, SVG, PPM, TGA …, lossless or 12-bit JPEG) is refused by name: Qt's readers for those would
// allocate and work by what the bytes declare, unchecked. PNG, JPEG 2000, ICO and CUR pictures come
// out as Format_ARGB32, others as Qt's reader gives them. Reentrant.
namespace PictureReader {

constexpr qint64 kMaxBytes = 64 * 1024 * 1024;
constexpr int kMaxEdge = 16384;
constexpr qint64 kMaxPixels = 32 * 1024 * 1024;

// neededEdge: the shorter side the caller will use at most (an icon row needs 1024 pixels at most),
// 0 for the whole picture. A larger picture may then come out smaller, never below neededEdge a side.
// maxBytes: the most bytes taken; only a file this program wrote itself may ask for more than
// kMaxBytes (the installer's saved background).
Result<QImage> FromBytes(QByteArrayView bytes, int neededEdge = 0, qint64 maxBytes = kMaxBytes);
Result<QImage> FromFile(const QString& path, int neededEdge = 0);

// The image types a dragged or pasted picture is taken from, best first. Only the first of them the
// data offers is asked for: each type asked of another program is a round trip in which it makes
// the whole picture in that type, and a program offers a dozen (XPM alone may take seconds). Only
// types FromBytes reads belong here. PNG and JPEG 2000 have their structure checked by our own
// reading before a decoder sees them; of the others, a type that keeps every pixel and the
// transparency comes before one that loses either, and icons (small pictures) come last.
inline constexpr const char* kPictureTypes[] = {"image/png",  "image/jp2",    "image/bmp",
                                                "image/jpeg", "image/x-icon", "image/vnd.microsoft.icon"};

// What dragged or pasted data offers as a picture, taken out of it on the window's thread without
// decoding anything: the bytes of its best image type (from another program, whose picture Qt would
// otherwise decode unbounded), else a picture this program put there itself.
struct OfferedPicture
{
    QByteArray encoded;
    QImage picture;
    // Another program's picture offered only in image types not read here: the first of them, told.
    QString unreadType;

    bool IsEmpty() const { return encoded.isEmpty() && picture.isNull() && unreadType.isEmpty(); }
};
OfferedPicture Offered(const QMimeData* data);

// A dropped or pasted picture as read: the picture, else what the user is told of why it was not
// read (its size or cost, its format, damage, or bytes or a file that hold no picture). Data that
// offers no picture at all gives neither.
struct Taken
{
    QImage picture;
    QString refusal;
};
// The picture an offer holds: its bytes read as above, else the picture itself. Meant for a worker
// thread: it may decode a large picture.
Taken Decode(const OfferedPicture& offered, int neededEdge = 0);
// A dropped file, read as FromFile does.
Taken TakeFile(const QString& path, int neededEdge = 0);
// Both at once (files the data names are the caller's to read); null when there is no picture.
QImage FromMimeData(const QMimeData* data);

} // namespace PictureReader
