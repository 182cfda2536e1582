#include "icons/PictureReader.h"

#include "icons/DecodeCost.h"
#include "icons/IcoDecoder.h"
#include "icons/Jpeg2000Decoder.h"
#include "icons/PngDecoder.h"
#include "icons/RasterHeaders.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QtEndian>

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

// The decoder's failure is a sentence of its own ("The JPEG 2000 picture cannot be decoded: it …."):
// here it is the clause after ours.
QString jpeg2000Clause(QString sentence)
{
    const QString lead = QStringLiteral("The JPEG 2000 picture cannot be decoded: ");
    if (sentence.startsWith(lead))
        sentence.remove(0, lead.size());
    if (sentence.endsWith(QLatin1Char('.')))
        sentence.chop(1);
    return sentence;
}

QString tooManyBytes(qint64 maxBytes = PictureReader::kMaxBytes)
{
    return QStringLiteral("it is larger than %1 MB").arg(maxBytes / (1024 * 1024));
}

QString notRead(const QString& what)
{
    return QStringLiteral("pictures %1 are not read; PNG, JPEG, JPEG 2000, BMP and ICO pictures are").arg(what);
}

QString notReadFormat(const QString& format)
{
    return notRead(QStringLiteral("in the format “%1”").arg(format));
}

quint16 littleEndian16(QByteArrayView bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.data() + at);
}

// TGA has no magic number at its start: a file of the second version ends with its signature,
// an older one is known by a header whose every field holds what a TGA picture's may.
bool isTga(QByteArrayView bytes)
{
    constexpr qsizetype kHeader = 18;
    constexpr qsizetype kFooter = 26;
    if (bytes.size() < kHeader)
        return false;
    if (bytes.size() >= kHeader + kFooter && bytes.last(18) == QByteArrayView("TRUEVISION-XFILE.\0", 18))
        return true;
    const auto byte = [bytes](qsizetype at) { return static_cast<uchar>(bytes[at]); };
    const int mapType = byte(1), type = byte(2), mapEntryBits = byte(7), depth = byte(16), descriptor = byte(17);
    const int mapLength = littleEndian16(bytes, 5);
    const bool mapped = type == 1 || type == 9, trueColour = type == 2 || type == 10, grey = type == 3 || type == 11;
    if (!mapped && !trueColour && !grey)
        return false;
    if (mapType == 1
            ? mapLength == 0 || (mapEntryBits != 15 && mapEntryBits != 16 && mapEntryBits != 24 && mapEntryBits != 32)
            : mapType != 0 || mapped || mapLength != 0 || mapEntryBits != 0)
        return false;
    const bool depthFits =
        trueColour ? depth == 15 || depth == 16 || depth == 24 || depth == 32 : depth == 8 || depth == 16;
    const int alphaBits = descriptor & 0x0F;
    const bool interleaved = (descriptor & 0xC0) != 0;
    return depthFits && alphaBits <= 8 && !interleaved && littleEndian16(bytes, 12) > 0 &&
           littleEndian16(bytes, 14) > 0 &&
           bytes.size() >= kHeader + byte(0) + qint64(mapLength) * ((mapEntryBits + 7) / 8);
}

// An SVG picture (or any XML) past the white space, byte order mark and comments it may start with.
bool isSvg(QByteArrayView bytes)
{
    const auto skipSpace = [&bytes] {
        qsizetype at = 0;
        while (at < bytes.size() && QByteArrayView(" \t\r\n").contains(bytes[at]))
            ++at;
        bytes = bytes.sliced(at);
    };
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    for (skipSpace(); bytes.startsWith("<!--"); skipSpace()) {
        const qsizetype end = bytes.indexOf("-->", 4);
        if (end < 0)
            return false;
        bytes = bytes.sliced(end + 3);
    }
    return bytes.startsWith("<?xml") || bytes.startsWith("<svg") || bytes.startsWith("<!DOCTYPE svg");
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
    if (bytes.startsWith("%PDF"))
        return QStringLiteral("PDF");
    if (bytes.size() >= 3 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '6' &&
        QByteArrayView(" \t\r\n#").contains(bytes[2])) {
        static const char* const kinds[] = {"PBM", "PGM", "PPM"};
        return QString::fromLatin1(kinds[(bytes[1] - '1') % 3]);
    }
    if (isSvg(bytes))
        return QStringLiteral("SVG");
    if (isTga(bytes))
        return QStringLiteral("TGA");
    return {};
}

// What Qt's JPEG reader costs on one core, found with bench_hostile_pictures (its JPEG pictures
// at the limits, whole and reduced: baseline ones of three and four components, progressive ones
// of 10 and 96 scans). Its processor times were taken while other builds kept every core busy,
// which slows a core (shared caches, a shared core's other thread); they are scaled by 0.6 for an
// idle machine and rounded up. A picture of one scan decodes each coefficient once; one of more
// scans keeps them all and visits each block of a component again in each scan that holds it,
// decoding there the coefficients of the scan's band. Each pixel of the picture made is then
// transformed back from its blocks and converted to Qt's colours.
constexpr double kJpegNsPerCoefficient = 0.6;
constexpr double kJpegNsPerScanCoefficient = 2.4;
constexpr double kJpegNsPerScanBlock = 7.0;
constexpr double kJpegNsPerScan = 20000;
constexpr double kJpegNsPerPixelMade = 9.0;

// What Qt's reader needs at most for the picture it makes; it refuses a larger one.
QString beyondQtsLimit(qint64 pictureBytes)
{
    const qint64 limit = QImageReader::allocationLimit() * qint64(1024 * 1024);
    if (limit <= 0 || pictureBytes <= limit)
        return {};
    return QStringLiteral("the picture alone would take %1 MB, more than the %2 MB one may take here")
        .arg((pictureBytes + 1024 * 1024 - 1) / (1024 * 1024))
        .arg(QImageReader::allocationLimit());
}

// JPEG and BMP pictures go to Qt's readers once our reading of their headers has found every
// length inside the bytes and the size within limits: those readers allocate by that size.
// scaledSize, when valid, is the size asked of the reader.
Result<QImage> readChecked(QByteArrayView bytes, const char* format, QSize header, QSize scaledSize = {})
{
    const QString name = QString::fromLatin1(format).toUpper();
    QByteArray data = QByteArray::fromRawData(bytes.data(), bytes.size());
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // Only the reader of the format checked, never one that would guess another from the bytes.
    reader.setAutoDetectImageFormat(false);
    // Read as we read it, turned a quarter by its orientation, or (a BMP stored top-down) with
    // the height of its header, below 0.
    if (const QSize size = reader.size();
        size != header && size != header.transposed() && size != QSize(header.width(), -header.height()))
        return failure(QStringLiteral("its %1 header is damaged").arg(name));
    if (scaledSize.isValid())
        reader.setScaledSize(scaledSize);
    const QSize made = scaledSize.isValid() ? scaledSize : header;
    if (const QString limit = beyondQtsLimit(qint64(made.width()) * made.height() * 4); !limit.isEmpty())
        return failure(limit);
    QImage image = reader.read();
    if (image.isNull())
        return failure(QStringLiteral("its %1 data is damaged").arg(name));
    if (!withinLimits(image.size()))
        return failure(tooLarge(image.size()));
    return image;
}

// libjpeg reduces a picture by m/8 while it decodes (m from 1 to 8): the least m that keeps the
// shorter side at neededEdge or more. The size asked is rounded down, which has Qt's reader pick
// that m (it takes the least m whose picture is no smaller than asked), and then bring libjpeg's
// picture, rounded up, to it: a pixel less at most.
int jpegEighths(QSize size, int neededEdge)
{
    const int shorter = std::min(size.width(), size.height());
    if (neededEdge <= 0 || shorter <= 8)
        return 8;
    for (int m = 1; m < 8; ++m)
        if (qint64(shorter) * m / 8 >= neededEdge)
            return m;
    return 8;
}

Result<QImage> readJpeg(QByteArrayView bytes, int neededEdge)
{
    const Result<RasterHeaders::JpegLayout> layout = RasterHeaders::ReadJpeg(bytes);
    if (!layout)
        return failure(QStringLiteral("its JPEG data is damaged: %1").arg(layout.error()));
    if (!layout->unreadKind.isEmpty())
        return failure(notReadFormat(layout->unreadKind));
    const QSize size = layout->size;
    if (!withinLimits(size))
        return failure(tooLarge(size));
    const int m = jpegEighths(size, neededEdge);
    const QSize decoded((qint64(size.width()) * m + 7) / 8, (qint64(size.height()) * m + 7) / 8);
    const QSize asked = m < 8 ? QSize(qint64(size.width()) * m / 8, qint64(size.height()) * m / 8) : QSize();
    // A picture of more than one scan is decoded into the coefficients of every block, two bytes
    // each, kept whole whatever the reduction; the picture libjpeg makes, and Qt's copy of it at
    // the size asked when the two differ.
    const qint64 coefficients = layout->scans > 1 ? layout->samples * 2 : 0;
    const qint64 decodedBytes = qint64(decoded.width()) * decoded.height() * 4;
    const qint64 copied = asked.isValid() && asked != decoded ? qint64(asked.width()) * asked.height() * 4 : 0;
    const qint64 memory = bytes.size() + coefficients + decodedBytes + copied;
    const bool oneScan = layout->scans == 1;
    const double decoding =
        oneScan ? layout->scanCoefficients * kJpegNsPerCoefficient
                : layout->scanCoefficients * kJpegNsPerScanCoefficient + layout->scanBlocks * kJpegNsPerScanBlock;
    const double ms =
        (layout->scans * kJpegNsPerScan + decoding + double(decoded.width()) * decoded.height() * kJpegNsPerPixelMade) /
        1e6;
    if (const QString cost = DecodeCost::Refusal(memory, ms); !cost.isEmpty())
        return failure(cost);
    return readChecked(bytes, "jpeg", size, asked);
}

// A BMP within the limits holds at most its bytes, their copy with a header rewritten and the
// picture, together less than DecodeCost allows, and is read in one pass: no estimate is needed.
Result<QImage> readBmp(QByteArrayView bytes)
{
    const Result<QSize> size = RasterHeaders::BmpSize(bytes);
    if (!size)
        return failure(QStringLiteral("its BMP data is damaged: %1").arg(size.error()));
    if (!withinLimits(*size))
        return failure(tooLarge(*size));
    const QByteArray rewritten = RasterHeaders::BmpWithReadableHeader(bytes);
    return readChecked(rewritten.isEmpty() ? bytes : QByteArrayView(rewritten), "bmp", *size);
}

Result<QImage> readBytes(QByteArrayView bytes, int neededEdge, qint64 maxBytes = PictureReader::kMaxBytes)
{
    using PictureReader::kMaxEdge, PictureReader::kMaxPixels;
    if (bytes.size() > maxBytes)
        return failure(tooManyBytes(maxBytes));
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
        const Result<QImage> image = Jpeg2000Decoder::Decode(bytes, kMaxEdge, budget, neededEdge);
        return image ? image : failure(jpeg2000Clause(image.error()));
    }
    if (IcoDecoder::IsIco(bytes)) {
        const Result<QImage> image = IcoDecoder::Decode(bytes, kMaxEdge, kMaxPixels);
        return image ? image : failure(image.error());
    }
    if (RasterHeaders::IsJpeg(bytes))
        return readJpeg(bytes, neededEdge);
    if (RasterHeaders::IsBmp(bytes))
        return readBmp(bytes);
    if (const QString format = refusedFormat(bytes); !format.isEmpty())
        return failure(notReadFormat(format));
    return failure(QStringLiteral("it is no picture in a format this program reads"));
}

Result<QImage> readFile(const QString& path, int neededEdge)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(file.errorString());
    if (file.size() > PictureReader::kMaxBytes)
        return failure(tooManyBytes());
    return readBytes(file.read(PictureReader::kMaxBytes + 1), neededEdge);
}

PictureReader::Taken taken(const Result<QImage>& read)
{
    if (read)
        return {*read, {}};
    return {{}, read.error()};
}

} // namespace

namespace PictureReader {

Result<QImage> FromBytes(QByteArrayView bytes, int neededEdge, qint64 maxBytes)
{
    return readBytes(bytes, neededEdge, maxBytes);
}

Result<QImage> FromFile(const QString& path, int neededEdge)
{
    return readFile(path, neededEdge);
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

Taken Decode(const OfferedPicture& offered, int neededEdge)
{
    if (offered.encoded.isEmpty()) {
        if (offered.picture.isNull() && !offered.unreadType.isEmpty())
            return {{}, failure(notRead(QStringLiteral("of the type “%1”").arg(offered.unreadType))).error()};
        return {offered.picture, {}};
    }
    return taken(readBytes(offered.encoded, neededEdge));
}

Taken TakeFile(const QString& path, int neededEdge)
{
    return taken(readFile(path, neededEdge));
}

QImage FromMimeData(const QMimeData* data)
{
    return Decode(Offered(data)).picture;
}

} // namespace PictureReader
