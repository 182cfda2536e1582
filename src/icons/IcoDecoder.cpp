/*
 * Reads the first picture of an icon or cursor file into a QImage. Decode checks the directory and
 * the place of each entry, then hands the first entry's bytes either to PngDecoder or to
 * decodeBitmap, which reads the uncompressed bitmap itself. Sizes come from the picture's own
 * header, not from the directory entry. Nothing is shared between calls, and each failure comes
 * back as a clause that says why. The byte readers check no bounds, so each length test has to
 * stay ahead of the reads it covers.
 */
#include "icons/IcoDecoder.h"

#include "icons/PngDecoder.h"

#include <QtEndian>

namespace {

constexpr qsizetype kDirectoryHeader = 6;
constexpr qsizetype kEntrySize = 16;
constexpr qsizetype kBitmapHeader = 40; // BITMAPINFOHEADER; later versions only add to it

// The caller must have made sure that the two bytes at `at` exist.
quint16 u16(QByteArrayView bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.data() + at);
}

quint32 u32(QByteArrayView bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.data() + at);
}

Result<QImage> failure(const QString& why)
{
    return Result<QImage>::failure(why);
}

QString tooLarge(qint64 width, qint64 height)
{
    return QStringLiteral("its picture of %1 × %2 pixels is too large").arg(width).arg(height);
}

// Bit n of a row of packed pixels, the first pixel in the highest bits of its byte.
int packed(const uchar* row, int x, int bits)
{
    const int bit = x * bits;
    // With 4 bits, pixel 3 starts at bit 12, so the shift is 0 and it is the low half of byte 1.
    // This holds for 1, 4 and 8 bits, where no pixel straddles two bytes.
    const int shift = 8 - bits - bit % 8;
    return (row[bit / 8] >> shift) & ((1 << bits) - 1);
}

// A bitmap as icons store it: its header, a palette for 8 bits or fewer, the colours bottom-up,
// then a one-bit mask of the transparent pixels, which 32-bit pictures do without (their own
// alpha counts), as Qt's reader does.
Result<QImage> decodeBitmap(QByteArrayView dib, int maxEdge, qint64 maxPixels)
{
    if (dib.size() < kBitmapHeader)
        return failure(QStringLiteral("its bitmap ends inside its header"));
    const quint32 headerSize = u32(dib, 0);
    if (headerSize < kBitmapHeader || headerSize > static_cast<quint64>(dib.size()))
        return failure(QStringLiteral("its bitmap header gives a length of %1 bytes, where %2 remain")
                           .arg(headerSize)
                           .arg(dib.size()));
    const qint64 width = static_cast<qint32>(u32(dib, 4));
    // A picture of 32 rows gives 64 here. Read as signed, so a negative height fails the test
    // below, as does a height of 1, which halves to 0.
    const qint64 doubledHeight = static_cast<qint32>(u32(dib, 8)); // colours and mask
    const int bits = u16(dib, 14);
    const quint32 compression = u32(dib, 16);
    const quint32 coloursUsed = u32(dib, 32);
    const qint64 height = doubledHeight / 2;
    if (width <= 0 || height <= 0)
        return failure(QStringLiteral("its bitmap gives a size of %1 × %2 pixels").arg(width).arg(doubledHeight));
    // The edges are tested first, which keeps the product and the byte counts further down well
    // within 64 bits.
    if (width > maxEdge || height > maxEdge || width * height > maxPixels)
        return failure(tooLarge(width, height));
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return failure(QStringLiteral("its bitmap of %1 bits a pixel is not one this program reads").arg(bits));
    if (compression != 0)
        return failure(QStringLiteral("its bitmap's compression %1 is not one this program reads").arg(compression));

    // A count of 0 means the full palette, such as 16 colours for 4 bits.
    const qint64 paletteSize = bits > 8 ? 0 : coloursUsed ? coloursUsed : 1 << bits;
    // Keeps the fill loop below within the 256 entries of the palette array.
    if (bits <= 8 && paletteSize > (1 << bits))
        return failure(QStringLiteral("its palette gives %1 colours for %2 bits a pixel").arg(paletteSize).arg(bits));
    // Rows are padded to whole 4-byte units: 5 pixels of 24 bits are 120 bits, which take 16
    // bytes.
    const qint64 colourStride = (width * bits + 31) / 32 * 4;
    const qint64 maskStride = (width + 31) / 32 * 4;
    const qint64 colourAt = headerSize + paletteSize * 4;
    const qint64 maskAt = colourAt + colourStride * height;
    const qint64 end = bits == 32 ? maskAt : maskAt + maskStride * height;
    // This one test covers the palette, colour and mask reads that follow; nothing after it checks
    // the length again.
    if (end > dib.size())
        return failure(QStringLiteral("its bitmap of %1 × %2 pixels needs %3 bytes, where %4 remain")
                           .arg(width)
                           .arg(height)
                           .arg(end)
                           .arg(dib.size()));

    // Zeroed, so a pixel whose index lies past a short palette comes out as transparent black.
    QRgb palette[256] = {};
    for (qint64 i = 0; i < paletteSize; ++i) {
        const auto* p = reinterpret_cast<const uchar*>(dib.data() + headerSize + i * 4);
        palette[i] = qRgb(p[2], p[1], p[0]);
    }
    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32);
    if (image.isNull())
        return failure(QStringLiteral("there is not enough memory to decode it"));
    const auto* data = reinterpret_cast<const uchar*>(dib.data());
    for (int y = 0; y < image.height(); ++y) {
        // The top row of the image is the last one stored.
        const qint64 fromBottom = image.height() - 1 - y;
        const uchar* colours = data + colourAt + fromBottom * colourStride;
        const uchar* mask = data + maskAt + fromBottom * maskStride;
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Finished before the mask is read, since the length test did not ask for a mask at 32
            // bits.
            if (bits == 32) {
                const uchar* p = colours + x * 4;
                line[x] = qRgba(p[2], p[1], p[0], p[3]);
                continue;
            }
            QRgb colour = 0;
            if (bits == 24) {
                const uchar* p = colours + x * 3;
                colour = qRgb(p[2], p[1], p[0]);
            } else {
                colour = palette[packed(colours, x, bits)];
            }
            // A set mask bit makes the pixel transparent but keeps its colour.
            line[x] = packed(mask, x, 1) ? qRgba(qRed(colour), qGreen(colour), qBlue(colour), 0) : colour;
        }
    }
    return image;
}

} // namespace

namespace IcoDecoder {

// Needs a zero first word, type 1 or 2 and at least one entry; Decode relies on the last of these
// when it takes entry 1.
bool IsIco(QByteArrayView bytes)
{
    if (bytes.size() < kDirectoryHeader || u16(bytes, 0) != 0)
        return false;
    const quint16 type = u16(bytes, 2);
    return (type == 1 || type == 2) && u16(bytes, 4) > 0;
}

Result<QImage> Decode(QByteArrayView bytes, int maxEdge, qint64 maxPixels)
{
    if (!IsIco(bytes))
        return failure(QStringLiteral("it is no icon or cursor file"));
    const qsizetype count = u16(bytes, 4);
    // Two entries end at byte 38; no picture may start before this.
    const qsizetype directoryEnd = kDirectoryHeader + count * kEntrySize;
    if (directoryEnd > bytes.size())
        return failure(
            QStringLiteral("its directory of %1 entries runs past its end, at byte %2").arg(count).arg(bytes.size()));
    // Every entry's place is checked, not only the one decoded: a file that lies about one is damaged.
    for (qsizetype n = 0; n < count; ++n) {
        const qsizetype entry = kDirectoryHeader + n * kEntrySize;
        const quint32 length = u32(bytes, entry + 8);
        const quint32 offset = u32(bytes, entry + 12);
        // The offset is tested before it is subtracted, as the unsigned difference would otherwise
        // wrap round to a huge value.
        if (length == 0 || offset < directoryEnd || offset > static_cast<quint64>(bytes.size()) ||
            length > static_cast<quint64>(bytes.size()) - offset)
            return failure(QStringLiteral("its entry %1 gives %2 bytes at byte %3, where its pictures lie between "
                                          "bytes %4 and %5")
                               .arg(n + 1)
                               .arg(length)
                               .arg(offset)
                               .arg(directoryEnd)
                               .arg(bytes.size()));
    }
    // The loop above has proved that this slice lies inside the file.
    const QByteArrayView first = bytes.sliced(u32(bytes, kDirectoryHeader + 12), u32(bytes, kDirectoryHeader + 8));
    if (!PngDecoder::IsPng(first))
        return decodeBitmap(first, maxEdge, maxPixels);
    const QString where =
        QStringLiteral("the PNG picture of its entry 1 at byte %1").arg(u32(bytes, kDirectoryHeader + 12));
    // Comes before the header is read and the data decoded, so that a damaged file is reported as
    // such.
    if (const QString damage = PngDecoder::StructureDamage(first); !damage.isEmpty())
        return failure(where + QStringLiteral(" is damaged: ") + damage);
    const QSize size = PngDecoder::HeaderSize(first);
    // A size that could not be read passes on to Decode, which also gets the pixel limit.
    if (size.isValid() && (size.width() > maxEdge || size.height() > maxEdge))
        return failure(tooLarge(size.width(), size.height()));
    const Result<QImage> image = PngDecoder::Decode(first, maxPixels);
    return image ? image : failure(where + QStringLiteral(": ") + image.error());
}

} // namespace IcoDecoder
