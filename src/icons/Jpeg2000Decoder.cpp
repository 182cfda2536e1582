#include "icons/Jpeg2000Decoder.h"

#include <QThread>
#include <QtEndian>

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

const char kJp2Signature[] = "\x00\x00\x00\x0cjP  \r\n\x87\n";
const char kCodestreamSignature[] = "\xff\x4f\xff\x51";

// The bytes OpenJPEG reads from, with its read position.
struct MemorySource
{
    const char* data;
    OPJ_SIZE_T size;
    OPJ_SIZE_T pos;
};

OPJ_SIZE_T readBytes(void* buffer, OPJ_SIZE_T count, void* user)
{
    auto* src = static_cast<MemorySource*>(user);
    if (src->pos >= src->size)
        return static_cast<OPJ_SIZE_T>(-1);
    const OPJ_SIZE_T n = std::min(count, src->size - src->pos);
    std::memcpy(buffer, src->data + src->pos, n);
    src->pos += n;
    return n;
}

OPJ_OFF_T skipBytes(OPJ_OFF_T count, void* user)
{
    auto* src = static_cast<MemorySource*>(user);
    if (count < 0) {
        const OPJ_SIZE_T back = std::min(static_cast<OPJ_SIZE_T>(-count), src->pos);
        src->pos -= back;
        return -static_cast<OPJ_OFF_T>(back);
    }
    const OPJ_SIZE_T ahead = std::min(static_cast<OPJ_SIZE_T>(count), src->size - src->pos);
    src->pos += ahead;
    return static_cast<OPJ_OFF_T>(ahead);
}

OPJ_BOOL seekTo(OPJ_OFF_T offset, void* user)
{
    auto* src = static_cast<MemorySource*>(user);
    if (offset < 0 || static_cast<OPJ_SIZE_T>(offset) > src->size)
        return OPJ_FALSE;
    src->pos = static_cast<OPJ_SIZE_T>(offset);
    return OPJ_TRUE;
}

// Icon encoders write one tile, or a few; more than this is damage, not an icon.
constexpr unsigned long long kMaxTiles = 256;

// The number of tiles and of pixels the codestream's SIZ marker gives, 0 when there is no such
// marker. Read before OpenJPEG sees the header: it sets up every tile there, and a small file that
// asks for thousands of tiny tiles would cost far more than its size suggests.
struct Layout
{
    unsigned long long tiles = 0;
    unsigned long long pixels = 0;
};

Layout layoutOf(QByteArrayView bytes, bool boxed)
{
    QByteArrayView code = boxed ? QByteArrayView() : bytes;
    for (qsizetype at = 0; boxed && bytes.size() - at >= 8;) {
        quint64 length = qFromBigEndian<quint32>(bytes.data() + at);
        qsizetype header = 8;
        if (length == 1) {
            if (bytes.size() - at < 16)
                break;
            length = qFromBigEndian<quint64>(bytes.data() + at + 8);
            header = 16;
        } else if (length == 0) { // the last box, to the end
            length = static_cast<quint64>(bytes.size() - at);
        }
        if (length < static_cast<quint64>(header) || length > static_cast<quint64>(bytes.size() - at))
            break;
        if (bytes.sliced(at + 4, 4) == "jp2c") {
            code = bytes.sliced(at + header, static_cast<qsizetype>(length) - header);
            break;
        }
        at += static_cast<qsizetype>(length);
    }
    // The start of the codestream, then SIZ: its length, the capabilities and eight sizes.
    if (code.size() < 8 + 32 || !code.startsWith(QByteArrayView(kCodestreamSignature, 4)))
        return {};
    const auto size = [&code](int i) -> quint64 { return qFromBigEndian<quint32>(code.data() + 8 + 4 * i); };
    const quint64 width = size(0);
    const quint64 height = size(1);
    const quint64 tileWidth = size(4);
    const quint64 tileHeight = size(5);
    const quint64 tileLeft = size(6);
    const quint64 tileTop = size(7);
    if (tileWidth == 0 || tileHeight == 0 || tileLeft >= width || tileTop >= height)
        return {};
    return {((width - tileLeft + tileWidth - 1) / tileWidth) * ((height - tileTop + tileHeight - 1) / tileHeight),
            width * height};
}

QString pastTheEnd(const QString& what, qsizetype at, quint64 length, qsizetype left)
{
    return QStringLiteral("its %1 at byte %2 gives a length of %3 bytes, where %4 remain")
        .arg(what)
        .arg(at)
        .arg(length)
        .arg(left);
}

QString printable(QByteArrayView code)
{
    QString s;
    for (char c : code)
        s += (c >= 0x20 && c < 0x7f) ? QChar::fromLatin1(c) : QChar(u'?');
    return s;
}

// The codestream's marker segments up to the first tile-part, then the tile-parts by their lengths.
// `base` is where the codestream starts in the picture, for the message.
QString codestreamDamage(QByteArrayView code, qsizetype base)
{
    constexpr quint16 kEndOfCodestream = 0xffd9;
    constexpr quint16 kStartOfTile = 0xff90;
    if (!code.startsWith(QByteArrayView(kCodestreamSignature, 2)))
        return {};
    for (qsizetype at = 2; at < code.size();) {
        const qsizetype left = code.size() - at;
        if (left < 4)
            return code.size() - at >= 2 && qFromBigEndian<quint16>(code.data() + at) == kEndOfCodestream
                       ? QString()
                       : QStringLiteral("it ends inside the marker at byte %1").arg(base + at);
        const quint16 marker = qFromBigEndian<quint16>(code.data() + at);
        if ((marker & 0xff00) != 0xff00 || marker == kEndOfCodestream)
            return {};
        const quint16 length = qFromBigEndian<quint16>(code.data() + at + 2);
        if (length < 2)
            return {};
        if (length > left - 2)
            return pastTheEnd(QStringLiteral("marker segment %1").arg(marker, 4, 16), base + at, length, left - 2);
        if (marker != kStartOfTile) {
            at += 2 + length;
            continue;
        }
        // A tile-part's length counts from its SOT marker; 0 is the last one, up to the end.
        if (length < 10)
            return {};
        const quint32 tilePart = qFromBigEndian<quint32>(code.data() + at + 6);
        if (tilePart == 0)
            return {};
        if (tilePart > static_cast<quint64>(left))
            return pastTheEnd(QStringLiteral("tile-part"), base + at, tilePart, left);
        if (tilePart < static_cast<quint64>(2 + length))
            return {};
        at += static_cast<qsizetype>(tilePart);
    }
    return {};
}

// OpenJPEG prints to stderr by default; a damaged icon is reported through our result instead.
void quiet(const char*, void*) {}

struct CodecDeleter
{
    void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct StreamDeleter
{
    void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct ImageDeleter
{
    void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};

// One channel's samples scaled to eight bits.
std::vector<uchar> eightBits(const opj_image_comp_t& comp, std::size_t count)
{
    std::vector<uchar> out(count);
    if (comp.prec == 8 && !comp.sgnd) { // by far the most common: a plain clamp
        for (std::size_t i = 0; i < count; ++i)
            out[i] = static_cast<uchar>(std::clamp(comp.data[i], 0, 255));
        return out;
    }
    const long long offset = comp.sgnd ? 1LL << (comp.prec - 1) : 0;
    const int shift = comp.prec > 8 ? static_cast<int>(comp.prec) - 8 : 0;
    const long long max = comp.prec < 8 ? (1LL << comp.prec) - 1 : 255;
    for (std::size_t i = 0; i < count; ++i) {
        long long v = (comp.data[i] + offset) >> shift;
        if (max != 255)
            v = v * 255 / max;
        out[i] = static_cast<uchar>(std::clamp(v, 0LL, 255LL));
    }
    return out;
}

Result<QImage> failure(const QString& why)
{
    return Result<QImage>::failure(QStringLiteral("The JPEG 2000 picture cannot be decoded: %1").arg(why));
}

} // namespace

namespace Jpeg2000Decoder {

bool IsJpeg2000(QByteArrayView bytes)
{
    return bytes.startsWith(QByteArrayView(kJp2Signature, sizeof kJp2Signature - 1)) ||
           bytes.startsWith(QByteArrayView(kCodestreamSignature, sizeof kCodestreamSignature - 1));
}

QString StructureDamage(QByteArrayView bytes)
{
    if (!bytes.startsWith(QByteArrayView(kJp2Signature, sizeof kJp2Signature - 1)))
        return codestreamDamage(bytes, 0);
    QString damage;
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype left = bytes.size() - at;
        if (left < 8)
            return QStringLiteral("it ends inside the header of the box at byte %1").arg(at);
        quint64 length = qFromBigEndian<quint32>(bytes.data() + at);
        qsizetype header = 8;
        if (length == 1) {
            if (left < 16)
                return QStringLiteral("it ends inside the header of the box at byte %1").arg(at);
            length = qFromBigEndian<quint64>(bytes.data() + at + 8);
            header = 16;
        } else if (length == 0) { // the last box, to the end
            length = static_cast<quint64>(left);
        }
        const QByteArrayView type = bytes.sliced(at + 4, 4);
        if (length > static_cast<quint64>(left))
            return pastTheEnd(QStringLiteral("box “%1”").arg(printable(type)), at, length, left);
        if (length < static_cast<quint64>(header))
            return {}; // the decoder tells this
        if (type == "jp2c")
            damage = codestreamDamage(bytes.sliced(at + header, static_cast<qsizetype>(length) - header), at + header);
        if (!damage.isEmpty())
            return damage;
        at += static_cast<qsizetype>(length);
    }
    return {};
}

Result<QImage> Decode(QByteArrayView bytes, int maxEdge, qint64& pixelBudget)
{
    if (!IsJpeg2000(bytes))
        return failure(QStringLiteral("it does not start with a JPEG 2000 signature."));
    const bool boxed = bytes.startsWith(QByteArrayView(kJp2Signature, sizeof kJp2Signature - 1));
    const Layout layout = layoutOf(bytes, boxed);
    const unsigned long long tiles = layout.tiles;
    if (tiles == 0)
        return failure(QStringLiteral("its header is damaged."));
    if (tiles > kMaxTiles)
        return failure(QStringLiteral("it is cut into %1 tiles.").arg(tiles));
    MemorySource src{bytes.data(), static_cast<OPJ_SIZE_T>(bytes.size()), 0};

    std::unique_ptr<opj_stream_t, StreamDeleter> stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
    std::unique_ptr<opj_codec_t, CodecDeleter> codec(opj_create_decompress(boxed ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
    if (!stream || !codec)
        return failure(QStringLiteral("out of memory."));
    opj_stream_set_user_data(stream.get(), &src, nullptr);
    opj_stream_set_user_data_length(stream.get(), src.size);
    opj_stream_set_read_function(stream.get(), readBytes);
    opj_stream_set_skip_function(stream.get(), skipBytes);
    opj_stream_set_seek_function(stream.get(), seekTo);
    opj_set_error_handler(codec.get(), quiet, nullptr);
    opj_set_warning_handler(codec.get(), quiet, nullptr);
    opj_set_info_handler(codec.get(), quiet, nullptr);

    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec.get(), &parameters))
        return failure(QStringLiteral("the decoder could not be set up."));
        // The code-blocks of a large picture are decoded side by side: a 1024-pixel picture takes a
        // fraction of the time it takes on one core. Small ones are not worth starting threads for.
#ifndef KESTREL_DECODE_ON_ONE_THREAD // the fuzz build times each input's work on its own thread
    constexpr unsigned long long kThreadedPixels = 256 * 256;
    if (layout.pixels >= kThreadedPixels)
        opj_codec_set_threads(codec.get(), std::max(1, QThread::idealThreadCount()));
#endif

    opj_image_t* rawImage = nullptr;
    const OPJ_BOOL headerRead = opj_read_header(stream.get(), codec.get(), &rawImage);
    std::unique_ptr<opj_image_t, ImageDeleter> image(rawImage);
    if (!headerRead || !image)
        return failure(QStringLiteral("its header is damaged."));
    if (image->x1 <= image->x0 || image->y1 <= image->y0)
        return failure(QStringLiteral("it has no pixels."));
    const long long width = static_cast<long long>(image->x1) - image->x0;
    const long long height = static_cast<long long>(image->y1) - image->y0;
    if (width > maxEdge || height > maxEdge)
        return failure(QStringLiteral("it is %1 × %2 pixels, larger than %3.").arg(width).arg(height).arg(maxEdge));
    if (width * height > pixelBudget)
        return failure(QStringLiteral("the file holds more pictures than an icon family."));
    // Each channel is decoded into a full plane; icons have four at most.
    if (image->numcomps < 1 || image->numcomps > 4)
        return failure(QStringLiteral("it has %1 colour channels.").arg(image->numcomps));

    pixelBudget -= width * height;
    if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()))
        return failure(QStringLiteral("its data is damaged."));

    const OPJ_UINT32 channels = image->numcomps;
    for (OPJ_UINT32 c = 0; c < channels; ++c) {
        const opj_image_comp_t& comp = image->comps[c];
        if (!comp.data || comp.w != width || comp.h != height || comp.dx != 1 || comp.dy != 1 || comp.prec < 1 ||
            comp.prec > 16)
            return failure(QStringLiteral("its colour channels are laid out in a way icons do not use."));
    }

    QImage out(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32);
    if (out.isNull())
        return failure(QStringLiteral("out of memory."));
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<uchar> planes[4];
    for (OPJ_UINT32 c = 0; c < channels; ++c)
        planes[c] = eightBits(image->comps[c], count);
    // Grey, grey with alpha, RGB or RGBA.
    const uchar* red = planes[0].data();
    const uchar* green = planes[channels >= 3 ? 1 : 0].data();
    const uchar* blue = planes[channels >= 3 ? 2 : 0].data();
    const uchar* alpha = channels == 2 ? planes[1].data() : channels == 4 ? planes[3].data() : nullptr;
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x) {
            const std::size_t i = row + x;
            line[x] = qRgba(red[i], green[i], blue[i], alpha ? alpha[i] : 255);
        }
    }
    return out;
}

} // namespace Jpeg2000Decoder
