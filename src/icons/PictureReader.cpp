#include "icons/PictureReader.h"

#include "icons/IcoDecoder.h"
#include "icons/Jpeg2000Decoder.h"
#include "icons/PngDecoder.h"
#include "icons/RasterHeaders.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>

#include <algorithm>

namespace {

Result<QImage> failure(const QString& why)
{
    return Result<QImage>::failure(QStringLiteral("The picture cannot be read: %1.").arg(why));
}

QString tooLarge(QSize size)
{
    return QStringLiteral("it is %1 × %2 pixels, more than a picture here may have")
        .arg(size.width())
        .arg(size.height());
}

bool withinLimits(QSize size)
{
    return size.isValid() && size.width() <= PictureReader::kMaxEdge && size.height() <= PictureReader::kMaxEdge &&
           static_cast<qint64>(size.width()) * size.height() <= PictureReader::kMaxPixels;
}

QString tooManyBytes()
{
    return QStringLiteral("it is larger than %1 MB").arg(PictureReader::kMaxBytes / (1024 * 1024));
}

QString notRead(const QString& what)
{
    return QStringLiteral("pictures %1 are not read; PNG, JPEG, JPEG 2000, BMP and ICO pictures are").arg(what);
}

// The formats refused by name, known from their first bytes: Qt may have a reader for each, but
// nothing here reads their headers, so nothing would bound what that reader allocates.
QString refusedFormat(QByteArrayView bytes)
{
    if (bytes.startsWith("GIF8"))
        return QStringLiteral("GIF");
    if (bytes.startsWith("II*") || bytes.startsWith(QByteArrayView("MM\0*", 4)))
        return QStringLiteral("TIFF");
    if (bytes.startsWith("RIFF") && bytes.size() >= 12 && bytes.sliced(8, 4) == "WEBP")
        return QStringLiteral("WebP");
    if (bytes.startsWith("/* XPM */"))
        return QStringLiteral("XPM");
    if (bytes.startsWith("<?xml") || bytes.startsWith("<svg"))
        return QStringLiteral("SVG");
    if (bytes.startsWith("%PDF"))
        return QStringLiteral("PDF");
    return {};
}

// JPEG and BMP pictures go to Qt's readers once our reading of their headers has found every
// length inside the bytes and the size within limits: those readers allocate by that size.
Result<QImage> readChecked(QByteArrayView bytes, const char* format, const Result<QSize>& header, bool& told)
{
    if (!header)
        return failure(
            QStringLiteral("its %1 data is damaged: %2").arg(QString::fromLatin1(format).toUpper(), header.error()));
    if (!withinLimits(*header)) {
        told = true;
        return failure(tooLarge(*header));
    }
    QByteArray data = QByteArray::fromRawData(bytes.data(), bytes.size());
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // Only the reader of the format checked, never one that would guess another from the bytes.
    reader.setAutoDetectImageFormat(false);
    // Read as we read it, or turned a quarter by its orientation.
    if (const QSize size = reader.size(); size != *header && size != header->transposed())
        return failure(QStringLiteral("its header is damaged"));
    QImage image = reader.read();
    if (image.isNull())
        return failure(reader.errorString());
    if (!withinLimits(image.size())) {
        told = true;
        return failure(tooLarge(image.size()));
    }
    return image;
}

// What FromBytes gives; told marks a refusal the user is told, for the picture's size or for a format
// not read, from bytes that hold no picture or a damaged one (a JPEG 2000 picture's size is checked by
// its decoder, whose refusal does not say why).
Result<QImage> readBytes(QByteArrayView bytes, bool& told)
{
    using PictureReader::kMaxBytes, PictureReader::kMaxEdge, PictureReader::kMaxPixels;
    told = false;
    if (bytes.size() > kMaxBytes) {
        told = true;
        return failure(tooManyBytes());
    }
    if (PngDecoder::IsPng(bytes)) {
        if (const QString damage = PngDecoder::StructureDamage(bytes); !damage.isEmpty())
            return failure(QStringLiteral("its PNG data is damaged: ") + damage);
        const QSize size = PngDecoder::HeaderSize(bytes);
        if (size.isValid() && !withinLimits(size)) {
            told = true;
            return failure(tooLarge(size));
        }
        const Result<QImage> image = PngDecoder::Decode(bytes, kMaxPixels);
        return image ? image : failure(image.error());
    }
    if (Jpeg2000Decoder::IsJpeg2000(bytes)) {
        if (const QString damage = Jpeg2000Decoder::StructureDamage(bytes); !damage.isEmpty())
            return failure(QStringLiteral("its JPEG 2000 data is damaged: ") + damage);
        qint64 budget = kMaxPixels;
        const Result<QImage> image = Jpeg2000Decoder::Decode(bytes, kMaxEdge, budget);
        return image ? image : failure(image.error());
    }
    if (IcoDecoder::IsIco(bytes)) {
        const Result<QImage> image = IcoDecoder::Decode(bytes, kMaxEdge, kMaxPixels);
        return image ? image : failure(image.error());
    }
    if (RasterHeaders::IsJpeg(bytes))
        return readChecked(bytes, "jpeg", RasterHeaders::JpegSize(bytes), told);
    if (RasterHeaders::IsBmp(bytes))
        return readChecked(bytes, "bmp", RasterHeaders::BmpSize(bytes), told);
    if (const QString format = refusedFormat(bytes); !format.isEmpty()) {
        told = true;
        return failure(notRead(QStringLiteral("in the format “%1”").arg(format)));
    }
    return failure(QStringLiteral("it is no picture in a format this program reads"));
}

Result<QImage> readFile(const QString& path, bool& told)
{
    told = false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(file.errorString());
    if (file.size() > PictureReader::kMaxBytes) {
        told = true;
        return failure(tooManyBytes());
    }
    return readBytes(file.read(PictureReader::kMaxBytes + 1), told);
}

PictureReader::Taken taken(const Result<QImage>& read, bool told)
{
    if (read)
        return {*read, {}};
    return {{}, told ? read.error() : QString()};
}

} // namespace

namespace PictureReader {

Result<QImage> FromBytes(QByteArrayView bytes, [[maybe_unused]] int neededEdge)
{
    bool told = false;
    return readBytes(bytes, told);
}

Result<QImage> FromFile(const QString& path, [[maybe_unused]] int neededEdge)
{
    bool told = false;
    return readFile(path, told);
}

OfferedPicture Offered(const QMimeData* data)
{
    OfferedPicture offered;
    if (!data)
        return offered;
    // Another program's picture comes as the bytes of an image type: those of the best type it
    // offers are read later, bounded. Only they are asked for: each type asked is a round trip.
    const QStringList types = data->formats();
    for (const char* wanted : kPictureTypes) {
        const auto type = std::find_if(types.begin(), types.end(), [wanted](const QString& t) {
            return t.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0;
        });
        if (type != types.end()) {
            offered.encoded = data->data(*type);
            return offered;
        }
    }
    // A picture this program put on the clipboard or a drag is a picture already. Another
    // program's, offered only in types not read here, is not: asking for the picture would have Qt
    // decode it here, unbounded. It is told instead.
    const auto outside = std::find_if(types.begin(), types.end(),
                                      [](const QString& type) { return type.startsWith(QLatin1String("image/")); });
    if (outside != types.end())
        offered.unreadType = *outside;
    else if (data->hasImage())
        offered.picture = qvariant_cast<QImage>(data->imageData());
    return offered;
}

Taken Decode(const OfferedPicture& offered, [[maybe_unused]] int neededEdge)
{
    if (offered.encoded.isEmpty()) {
        if (offered.picture.isNull() && !offered.unreadType.isEmpty())
            return {{}, failure(notRead(QStringLiteral("of the type “%1”").arg(offered.unreadType))).error()};
        return {offered.picture, {}};
    }
    bool told = false;
    const Result<QImage> read = readBytes(offered.encoded, told);
    return taken(read, told);
}

Taken TakeFile(const QString& path, [[maybe_unused]] int neededEdge)
{
    bool told = false;
    const Result<QImage> read = readFile(path, told);
    return taken(read, told);
}

QImage FromMimeData(const QMimeData* data)
{
    return Decode(Offered(data)).picture;
}

} // namespace PictureReader
