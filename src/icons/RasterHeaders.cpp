/*
 * Works out from the bytes of a JPEG or BMP picture its size, and for JPEG the work of decoding
 * it, without decoding a pixel. ReadJpeg walks from marker to marker: the frame header fills a
 * table of components in which each scan header then looks up its own, so the frame must come
 * first. BmpSize reads the fields in the order they depend on each other. BmpWithReadableHeader
 * builds a new array and leaves its input alone. No state is kept between calls.
 */
#include "icons/RasterHeaders.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <limits>

namespace {

Result<QSize> failure(const QString& why)
{
    return Result<QSize>::failure(why);
}

// char may be signed, and a raw FF would then compare as -1, not 0xFF. The index is not checked
// here: callers test the size first.
uchar byteAt(QByteArrayView bytes, qsizetype at)
{
    return static_cast<uchar>(bytes[at]);
}

bool isFrameHeader(uchar marker)
{
    // SOF0 to SOF15, less DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Where the entropy-coded data starting at `at` end: the next marker that is neither a stuffed
// byte (FF 00), a restart (FF D0 to D7) nor a fill byte. The end of the bytes when there is none.
qsizetype endOfScanData(QByteArrayView bytes, qsizetype at)
{
    // Stopping one byte short of the end keeps the pair readable. The position returned is that of
    // the FF itself, so that the caller reads the marker from there: 12 FF 00 34 FF D9 gives 4.
    for (; at + 1 < bytes.size(); ++at) {
        if (byteAt(bytes, at) != 0xFF)
            continue;
        const uchar next = byteAt(bytes, at + 1);
        if (next != 0x00 && next != 0xFF && !(next >= 0xD0 && next <= 0xD7))
            return at;
    }
    return bytes.size();
}

struct FrameComponent
{
    uchar id = 0;
    int horizontal = 1;
    int vertical = 1;
    qint64 samples = 0;
};

// The kinds of frame libjpeg, and so Qt's reader, does not decode: its samples are of 8 bits, its
// coding sequential or progressive (either entropy coding), never lossless or hierarchical.
QString unreadKind(uchar frameMarker, int precision)
{
    // The low four bits number the process: C2 gives 2, progressive, which passes. The process is
    // tested before the precision, so a lossless picture of 16 bits is named lossless.
    const int process = frameMarker & 0x0F;
    if (process == 3 || process == 7 || process == 11 || process == 15)
        return QStringLiteral("lossless JPEG");
    if (process == 5 || process == 6 || process == 13 || process == 14)
        return QStringLiteral("hierarchical JPEG");
    if (precision != 8)
        return QStringLiteral("JPEG of %1 bits a sample").arg(precision);
    return {};
}

} // namespace

namespace RasterHeaders {

bool IsJpeg(QByteArrayView bytes)
{
    return bytes.size() >= 3 && byteAt(bytes, 0) == 0xFF && byteAt(bytes, 1) == 0xD8 && byteAt(bytes, 2) == 0xFF;
}

Result<JpegLayout> ReadJpeg(QByteArrayView bytes)
{
    const auto failure = [](const QString& why) { return Result<JpegLayout>::failure(why); };
    if (!IsJpeg(bytes))
        return failure(QStringLiteral("it does not start as a JPEG picture does"));
    JpegLayout layout;
    std::array<FrameComponent, 4> components{};
    bool inScan = false;
    // Each turn starts on the FF of a marker, or in scan data that is skipped first. The loop ends
    // only by a return.
    for (qsizetype at = 2;;) {
        if (inScan) {
            at = endOfScanData(bytes, at);
            inScan = false;
        }
        // A picture cut short in its last scan is shown as far as it goes, as Qt's reader does.
        if (at + 2 > bytes.size()) {
            if (layout.scans > 0)
                return layout;
            return failure(QStringLiteral("it ends at byte %1, before its first scan").arg(bytes.size()));
        }
        if (byteAt(bytes, at) != 0xFF)
            return failure(QStringLiteral("its byte %1 is no marker").arg(at));
        // Extra FFs may stand before a marker, and the walk moves to the last of them. If the
        // bytes end in FFs, the marker read below is FF, which is refused.
        while (at + 2 < bytes.size() && byteAt(bytes, at + 1) == 0xFF)
            ++at;
        const uchar marker = byteAt(bytes, at + 1);
        at += 2;
        if (marker == 0xD9) {
            if (layout.scans == 0)
                return failure(QStringLiteral("it ends at byte %1, before its first scan").arg(at));
            return layout;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // no length
        if (marker == 0xD8 || marker == 0xFF)
            return failure(QStringLiteral("its marker FF%1 at byte %2 is out of place")
                               .arg(QString::number(marker, 16).toUpper())
                               .arg(at - 2));
        const qsizetype left = bytes.size() - at;
        // The length counts its own two bytes, so 2 means an empty segment and 16 means 14 bytes
        // of content. With fewer than two bytes left it is taken as 0 and refused by the same
        // test.
        const quint16 length = left >= 2 ? qFromBigEndian<quint16>(bytes.data() + at) : 0;
        if (length < 2 || length > left)
            return failure(QStringLiteral("its segment FF%1 at byte %2 gives a length of %3 bytes, where %4 remain")
                               .arg(QString::number(marker, 16).toUpper())
                               .arg(at - 2)
                               .arg(length)
                               .arg(left));
        const QByteArrayView segment = bytes.sliced(at + 2, length - 2);
        if (isFrameHeader(marker)) {
            if (layout.size.isValid())
                return failure(QStringLiteral("it has a second frame header, at byte %1").arg(at - 2));
            const int count = segment.size() >= 6 ? byteAt(segment, 5) : 0;
            if (count < 1 || count > 4)
                return failure(QStringLiteral("its frame has %1 components, where a picture has 1 to 4").arg(count));
            // This exact length is what keeps the reads of each component's three bytes inside the
            // segment.
            if (segment.size() != 6 + 3 * count)
                return failure(QStringLiteral("its frame header of %1 components gives a length of %2 bytes")
                                   .arg(count)
                                   .arg(length));
            const int height = qFromBigEndian<quint16>(segment.data() + 1);
            const int width = qFromBigEndian<quint16>(segment.data() + 3);
            if (width == 0 || height == 0)
                return failure(QStringLiteral("its frame gives a size of %1 × %2 pixels").arg(width).arg(height));
            layout.size = QSize(width, height);
            layout.components = count;
            // An unread kind is no failure here: the walk goes on and the caller finds the kind in
            // the layout.
            layout.unreadKind = unreadKind(marker, byteAt(segment, 0));
            int maxH = 1, maxV = 1;
            for (int c = 0; c < count; ++c) {
                const uchar sampling = byteAt(segment, 7 + 3 * c);
                // One byte holds both factors: 0x21 is 2 across and 1 down. A factor of 0 is
                // raised to 1, as the rounding below divides by it.
                components[c] = {byteAt(segment, 6 + 3 * c), std::max(1, sampling >> 4), std::max(1, sampling & 15)};
                maxH = std::max(maxH, components[c].horizontal);
                maxV = std::max(maxV, components[c].vertical);
            }
            for (int c = 0; c < count; ++c) {
                FrameComponent& component = components[c];
                // As the decoder keeps them: whole blocks, rounded up to whole units of the interleaved scan.
                const auto blocks = [](qint64 pixels, int factor, int maxFactor) {
                    // For 100 pixels and a largest factor of 2, a component of factor 2 has 100
                    // samples, so 13 blocks, rounded up to 14; one of factor 1 has 50 samples, so
                    // 7 blocks.
                    const qint64 sampled = (pixels * factor + maxFactor - 1) / maxFactor;
                    const qint64 blockCount = (sampled + 7) / 8;
                    return (blockCount + factor - 1) / factor * factor;
                };
                component.samples =
                    blocks(width, component.horizontal, maxH) * blocks(height, component.vertical, maxV) * 64;
                layout.samples += component.samples;
            }
        } else if (marker == 0xDA) {
            if (!layout.size.isValid())
                return failure(QStringLiteral("its scan at byte %1 comes before its frame header").arg(at - 2));
            if (++layout.scans > kMaxJpegScans)
                return failure(QStringLiteral("it has more than %1 scans").arg(kMaxJpegScans));
            const int count = segment.isEmpty() ? 0 : byteAt(segment, 0);
            // A count byte, two bytes for each component and three closing bytes: with the size
            // exact, the band's bytes read next exist.
            if (count < 1 || count > 4 || segment.size() != 4 + 2 * count)
                return failure(QStringLiteral("its scan header at byte %1 is damaged").arg(at - 2));
            const int bandStart = byteAt(segment, 1 + 2 * count), bandEnd = byteAt(segment, 2 + 2 * count);
            // The coefficients of a block that the scan codes: 0 to 0 is 1, 1 to 5 is 5, 0 to 63
            // is 64. A band that is reversed or out of range counts as the full 64, so the cost is
            // not set too low.
            const int band = bandEnd >= bandStart && bandEnd < 64 ? bandEnd - bandStart + 1 : 64;
            for (int s = 0; s < count; ++s) {
                const uchar id = byteAt(segment, 1 + 2 * s);
                // Only the slots the frame filled are searched: the unused ones have the id 0 and
                // would match a scan that names 0.
                const auto component = std::find_if(components.begin(), components.begin() + layout.components,
                                                    [id](const FrameComponent& c) { return c.id == id; });
                if (component == components.begin() + layout.components)
                    return failure(
                        QStringLiteral("its scan at byte %1 names a component its frame has not").arg(at - 2));
                layout.scanBlocks += component->samples / 64;
                layout.scanCoefficients += component->samples / 64 * band;
            }
            // The scan's data start after this header, so they are skipped at the next turn, once
            // the length has been added.
            inScan = true;
        }
        at += length;
    }
}

bool IsBmp(QByteArrayView bytes)
{
    return bytes.startsWith("BM");
}

Result<QSize> BmpSize(QByteArrayView bytes)
{
    constexpr qsizetype kFileHeader = 14;
    if (!IsBmp(bytes) || bytes.size() < kFileHeader + 4)
        return failure(QStringLiteral("it ends inside its header"));
    const auto u16 = [bytes](qsizetype at) { return qFromLittleEndian<quint16>(bytes.data() + at); };
    const auto u32 = [bytes](qsizetype at) { return qFromLittleEndian<quint32>(bytes.data() + at); };
    const quint32 pixelsAt = u32(10);
    const quint32 headerSize = u32(kFileHeader);
    const bool core = headerSize == 12; // the oldest header: 16-bit sizes, no compression
    if (!core && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 64 && headerSize != 108 &&
        headerSize != 124)
        return failure(QStringLiteral("its header of %1 bytes is not one this program reads").arg(headerSize));
    const qsizetype headerEnd = kFileHeader + headerSize;
    // The fixed offsets read from here on lie before this end: up to byte 26 for the oldest
    // header, up to byte 50 for the others.
    if (headerEnd > bytes.size())
        return failure(QStringLiteral("it ends inside its header"));
    const qint64 width = core ? u16(18) : static_cast<qint32>(u32(18));
    const qint64 signedHeight = core ? u16(20) : static_cast<qint32>(u32(22)); // below 0: top-down
    const int bits = core ? u16(24) : u16(28);
    const quint32 compression = core ? 0 : u32(30);
    const quint32 coloursUsed = core ? 0 : u32(46);
    // Negated in 64 bits, since -2147483648 has no positive counterpart in 32; the range test then
    // refuses it.
    const qint64 height = signedHeight < 0 ? -signedHeight : signedHeight;
    if (width <= 0 || height == 0 || width > std::numeric_limits<int>::max() ||
        height > std::numeric_limits<int>::max())
        return failure(QStringLiteral("it gives a size of %1 × %2 pixels").arg(width).arg(signedHeight));
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return failure(QStringLiteral("its %1 bits a pixel are not a depth this program reads").arg(bits));
    // Uncompressed, run-lengths of 8 or 4 bits, or bit fields.
    const bool known = compression == 0 || (compression == 1 && bits == 8) || (compression == 2 && bits == 4) ||
                       (compression == 3 && (bits == 16 || bits == 32));
    if (!known || (compression != 0 && compression != 3 && signedHeight < 0))
        return failure(QStringLiteral("its compression %1 at %2 bits a pixel is not one this program reads")
                           .arg(compression)
                           .arg(bits));
    // No count given means the full palette: 256 colours at 8 bits. Above 8 bits a palette is not
    // counted, whatever the header gives.
    const qint64 paletteSize = bits > 8 ? 0 : coloursUsed ? coloursUsed : 1 << bits;
    if (bits <= 8 && paletteSize > (1 << bits))
        return failure(QStringLiteral("its palette gives %1 colours for %2 bits a pixel").arg(paletteSize).arg(bits));
    // After a 40-byte header the three colour masks stand on their own, before the palette.
    const qint64 masks = compression == 3 && headerSize == 40 ? 12 : 0;
    const qint64 paletteEnd = headerEnd + masks + paletteSize * (core ? 3 : 4);
    if (paletteEnd > bytes.size())
        return failure(QStringLiteral("its palette runs past its end, at byte %1").arg(bytes.size()));
    if (pixelsAt < headerEnd || pixelsAt > static_cast<quint64>(bytes.size()))
        return failure(
            QStringLiteral("its pixels start at byte %1, where the file has %2").arg(pixelsAt).arg(bytes.size()));
    if (compression == 0 || compression == 3) {
        // Rows are padded to four bytes: 5 pixels at 24 bits take 15 bytes and are stored in 16.
        // The stride is at least 4, so the division below is never by zero.
        const qint64 stride = (width * bits + 31) / 32 * 4;
        const qint64 left = bytes.size() - pixelsAt;
        // Dividing what is left, rather than multiplying the height, cannot overflow. With 100
        // bytes left and rows of 16, 6 rows fit and a seventh is refused.
        if (height > left / stride)
            return failure(QStringLiteral("its %1 × %2 pixels need %3 bytes a row, where %4 bytes remain")
                               .arg(width)
                               .arg(height)
                               .arg(stride)
                               .arg(left));
    }
    return QSize(static_cast<int>(width), static_cast<int>(height));
}

QByteArray BmpWithReadableHeader(QByteArrayView bytes)
{
    constexpr qsizetype kFileHeader = 14;
    constexpr quint32 kLaterHeader = 108;
    if (!IsBmp(bytes) || bytes.size() < kFileHeader + 4)
        return {};
    const quint32 headerSize = qFromLittleEndian<quint32>(bytes.data() + kFileHeader);
    if ((headerSize != 52 && headerSize != 56) || bytes.size() < kFileHeader + headerSize)
        return {};
    // The later header's fields past these (the colour space, its end points and gammas) left 0 say
    // calibrated RGB with nothing calibrated, which Qt's reader passes over.
    const qsizetype added = kLaterHeader - headerSize;
    QByteArray rewritten;
    rewritten.reserve(bytes.size() + added);
    rewritten.append(bytes.first(kFileHeader + headerSize));
    // The zeros go between the old header and what follows it. For a header of 52 bytes the first
    // four fall on the alpha mask, which then says there is none.
    rewritten.append(added, '\0');
    rewritten.append(bytes.sliced(kFileHeader + headerSize));
    const auto addTo = [&rewritten, added](qsizetype at) {
        qToLittleEndian<quint32>(qFromLittleEndian<quint32>(rewritten.constData() + at) + added, rewritten.data() + at);
    };
    // Everything after the old header has moved by the same count, so both fields grow with it:
    // pixels at byte 66, after a 52-byte header, move to 122.
    addTo(2);  // the file's size
    addTo(10); // where the pixels start
    qToLittleEndian<quint32>(kLaterHeader, rewritten.data() + kFileHeader);
    return rewritten;
}

} // namespace RasterHeaders
