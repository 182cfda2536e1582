#include "icons/PictureReader.h"

#include "icons/IcoDecoder.h"
#include "icons/Jpeg2000Decoder.h"
#include "icons/PngDecoder.h"
#include "icons/RasterHeaders.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QMimeData>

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
Result<QImage> readChecked(QByteArrayView bytes, const char* format, const Result<QSize>& header)
{
    if (!header)
        return failure(
            QStringLiteral("its %1 data is damaged: %2").arg(QString::fromLatin1(format).toUpper(), header.error()));
    if (!withinLimits(*header))
        return failure(tooLarge(*header));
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
    if (!withinLimits(image.size()))
        return failure(tooLarge(image.size()));
    return image;
}

} // namespace

namespace PictureReader {

Result<QImage> FromBytes(QByteArrayView bytes)
{
    if (bytes.size() > kMaxBytes)
        return failure(QStringLiteral("it is larger than %1 MB").arg(kMaxBytes / (1024 * 1024)));
    if (PngDecoder::IsPng(bytes)) {
        if (const QString damage = PngDecoder::StructureDamage(bytes); !damage.isEmpty())
            return failure(QStringLiteral("its PNG data is damaged: ") + damage);
        const QSize size = PngDecoder::HeaderSize(bytes);
        if (size.isValid() && !withinLimits(size))
            return failure(tooLarge(size));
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
        return readChecked(bytes, "jpeg", RasterHeaders::JpegSize(bytes));
    if (RasterHeaders::IsBmp(bytes))
        return readChecked(bytes, "bmp", RasterHeaders::BmpSize(bytes));
    if (const QString format = refusedFormat(bytes); !format.isEmpty())
        return failure(QStringLiteral("pictures in the format “%1” are not read; PNG, JPEG, JPEG 2000, BMP and ICO "
                                      "pictures are")
                           .arg(format));
    return failure(QStringLiteral("it is no picture in a format this program reads"));
}

Result<QImage> FromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(file.errorString());
    if (file.size() > kMaxBytes)
        return failure(QStringLiteral("it is larger than %1 MB").arg(kMaxBytes / (1024 * 1024)));
    return FromBytes(file.read(kMaxBytes + 1));
}

OfferedPicture Offered(const QMimeData* data)
{
    OfferedPicture offered;
    if (!data)
        return offered;
    // Another program's picture comes as the bytes of an image type: they are read later, bounded.
    for (const QString& type : data->formats())
        if (type.startsWith(QLatin1String("image/")))
            offered.encoded.append(data->data(type));
    // A picture this program put on the clipboard or a drag is a picture already.
    if (offered.encoded.isEmpty() && data->hasImage())
        offered.picture = qvariant_cast<QImage>(data->imageData());
    return offered;
}

QImage Decode(const OfferedPicture& offered)
{
    for (const QByteArray& bytes : offered.encoded)
        if (const Result<QImage> image = FromBytes(bytes))
            return *image;
    return offered.encoded.isEmpty() ? offered.picture : QImage();
}

QImage FromMimeData(const QMimeData* data)
{
    return Decode(Offered(data));
}

} // namespace PictureReader
