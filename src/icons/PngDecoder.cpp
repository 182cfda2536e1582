#include "icons/PngDecoder.h"

#include "icons/DecodeCost.h"

#include <QColorSpace>
#include <QtEndian>

#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstring>
#include <vector>

namespace {

const char kSignature[] = "\x89PNG\r\n\x1a\n";
constexpr qsizetype kSignatureSize = 8;
constexpr qsizetype kChunkFrame = 12; // length, type and CRC

// Chunks that change nothing Qt's reader keeps: libpng passes over them without interpreting them.
const png_byte kIgnoredChunks[] = "bKGD\0eXIf\0hIST\0pCAL\0sBIT\0sCAL\0sPLT\0tIME";
// The chunks libpng keeps in memory (texts, an ICC profile) are bounded in number and size, so
// that a small file of compressed texts cannot cost much inflating.
constexpr png_uint_32 kMaxKeptChunks = 16;
constexpr png_alloc_size_t kMaxChunkBytes = 2 * 1024 * 1024;

QString printable(QByteArrayView code)
{
    QString s;
    for (char c : code)
        s += (c >= 0x20 && c < 0x7f) ? QChar::fromLatin1(c) : QChar(u'?');
    return s;
}

// What libpng reads from, and where it gives up. Plain data: a longjmp passes over it.
struct Decoding
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_infop endInfo = nullptr;
    const png_byte* data = nullptr;
    std::size_t size = 0;
    std::size_t pos = 0;
};

void readData(png_structp png, png_bytep out, std::size_t count)
{
    auto* d = static_cast<Decoding*>(png_get_io_ptr(png));
    if (d->size - d->pos < count)
        png_error(png, "cut short");
    std::memcpy(out, d->data + d->pos, count);
    d->pos += count;
}

[[noreturn]] void onError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// The functions that call libpng hold no object with a destructor: a failure longjmps out of them.
bool readHeader(Decoding& d)
{
    if (setjmp(png_jmpbuf(d.png)))
        return false;
    png_set_read_fn(d.png, &d, readData);
#if defined(PNG_SET_OPTION_SUPPORTED) && defined(PNG_MAXIMUM_INFLATE_WINDOW)
    // As Qt's reader: accepts the streams with a too small window that other writers make.
    png_set_option(d.png, PNG_MAXIMUM_INFLATE_WINDOW, PNG_OPTION_ON);
#endif
    png_set_keep_unknown_chunks(d.png, PNG_HANDLE_CHUNK_NEVER, kIgnoredChunks,
                                static_cast<int>(sizeof kIgnoredChunks / 5));
    png_set_chunk_cache_max(d.png, kMaxKeptChunks);
    png_set_chunk_malloc_max(d.png, kMaxChunkBytes);
    png_read_info(d.png, d.info);
    return true;
}

bool setUpTransforms(Decoding& d, bool direct, int colourType)
{
    if (setjmp(png_jmpbuf(d.png)))
        return false;
    if (direct) {
        // Colour and grey with alpha, or with a transparent colour: 8 bits per channel, expanded to
        // four channels in the byte order of ARGB32.
        png_set_expand(d.png);
        if (!(colourType & PNG_COLOR_MASK_COLOR))
            png_set_gray_to_rgb(d.png);
        const bool alpha = (colourType & PNG_COLOR_MASK_ALPHA) || png_get_valid(d.png, d.info, PNG_INFO_tRNS);
        if (!alpha)
            png_set_filler(d.png, 0xff, Q_BYTE_ORDER == Q_BIG_ENDIAN ? PNG_FILLER_BEFORE : PNG_FILLER_AFTER);
        if (Q_BYTE_ORDER == Q_BIG_ENDIAN)
            png_set_swap_alpha(d.png);
        else
            png_set_bgr(d.png);
    } else {
        // Palette indexes and grey levels, one byte each, looked up afterwards.
        png_set_packing(d.png);
    }
    png_read_update_info(d.png, d.info);
    return true;
}

// Sixteen bits per channel, four channels of native 16-bit samples.
bool setUpSixteenBits(Decoding& d, int colourType)
{
    if (setjmp(png_jmpbuf(d.png)))
        return false;
    png_set_expand(d.png);
    if (!(colourType & PNG_COLOR_MASK_COLOR))
        png_set_gray_to_rgb(d.png);
    if (!(colourType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(d.png, d.info, PNG_INFO_tRNS))
        png_set_filler(d.png, 0xffff, PNG_FILLER_AFTER);
    if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN)
        png_set_swap(d.png);
    png_read_update_info(d.png, d.info);
    return true;
}

// Down to eight bits as Qt rounds (qt_div_257).
uchar eightBits(quint16 v)
{
    return static_cast<uchar>((v - (v >> 8) + 0x80) >> 8);
}

void toEightBits(const quint16* samples, int width, uchar* line)
{
    auto* pixels = reinterpret_cast<QRgb*>(line);
    for (int x = 0; x < width; ++x, samples += 4)
        pixels[x] = qRgba(eightBits(samples[0]), eightBits(samples[1]), eightBits(samples[2]), eightBits(samples[3]));
}

bool readRows(Decoding& d, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(d.png)))
        return false;
    png_read_image(d.png, rows);
    png_read_end(d.png, d.endInfo);
    return true;
}

// A 16-bit picture that is not interlaced, one row at a time through `row`, each brought down to
// eight bits into the picture as it comes: the 16-bit samples are never held whole.
bool readSixteenBitRows(Decoding& d, png_bytep row, QImage& image)
{
    if (setjmp(png_jmpbuf(d.png)))
        return false;
    for (int y = 0; y < image.height(); ++y) {
        png_read_row(d.png, row, nullptr);
        toEightBits(reinterpret_cast<const quint16*>(row), image.width(), image.scanLine(y));
    }
    png_read_end(d.png, d.endInfo);
    return true;
}

// The colours Qt's reader gives each byte of a palette or grey picture read as indexes (an
// Indexed8 or Mono picture) once converted to ARGB32: a palette entry with its transparency, or a
// grey level, the transparent grey being 0 (transparent black).
std::array<QRgb, 256> lookupTable(const Decoding& d, int colourType, int bitDepth)
{
    std::array<QRgb, 256> table{};
    png_bytep transAlpha = nullptr;
    int transCount = 0;
    png_color_16p transColour = nullptr;
    const bool hasTrans = png_get_tRNS(d.png, d.info, &transAlpha, &transCount, &transColour) != 0;
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_colorp palette = nullptr;
        int count = 0;
        png_get_PLTE(d.png, d.info, &palette, &count);
        for (int i = 0; i < count && i < 256; ++i) {
            const int alpha = hasTrans && transAlpha && i < transCount ? transAlpha[i] : 0xff;
            table[static_cast<std::size_t>(i)] = qRgba(palette[i].red, palette[i].green, palette[i].blue, alpha);
        }
        // Qt reads an index without a colour as 0; a one-bit picture is Mono there instead, whose
        // conversion makes a missing second colour white.
        if (bitDepth == 1 && count < 2)
            table[1] = 0xffffffff;
        else
            std::fill(table.begin() + std::clamp(count, 0, 256), table.end(), table[0]);
        return table;
    }
    const int levels = 1 << std::min(bitDepth, 8);
    for (int i = 0; i < levels; ++i) {
        const int grey = i * 255 / (levels - 1);
        table[static_cast<std::size_t>(i)] = qRgb(grey, grey, grey);
    }
    if (hasTrans && transColour && transColour->gray < levels)
        table[transColour->gray] = bitDepth == 1 && transColour->gray == 1 ? qRgba(255, 255, 255, 0) : 0;
    return table;
}

void setTexts(QImage& image, const Decoding& d, png_infop info)
{
    png_textp texts = nullptr;
    int count = 0;
    png_get_text(d.png, info, &texts, &count);
    for (int i = 0; i < count; ++i) {
        const png_text& t = texts[i];
        const QString key = QString::fromLatin1(t.key);
#if defined(PNG_iTXt_SUPPORTED)
        if (t.itxt_length) {
            image.setText(key, QString::fromUtf8(t.text, static_cast<qsizetype>(t.itxt_length)));
            continue;
        }
#endif
        image.setText(key, QString::fromLatin1(t.text, static_cast<qsizetype>(t.text_length)));
    }
}

bool validChromaticity(double x, double y)
{
    return x >= 0.0 && x <= 1.0 && y > 0.0 && y <= 1.0 && x + y <= 1.0;
}

// As Qt's reader: an ICC profile first, then sRGB, then a gamma with its primaries (or sRGB's).
QColorSpace colourSpace(const Decoding& d)
{
    QColorSpace space;
    if (png_get_valid(d.png, d.info, PNG_INFO_iCCP)) {
        png_charp name = nullptr;
        int compression = 0;
        png_bytep profile = nullptr;
        png_uint_32 length = 0;
        png_get_iCCP(d.png, d.info, &name, &compression, &profile, &length);
        space = QColorSpace::fromIccProfile(
            QByteArray(reinterpret_cast<const char*>(profile), static_cast<qsizetype>(length)));
        if (space.isValid())
            return space;
    }
    if (png_get_valid(d.png, d.info, PNG_INFO_sRGB)) {
        int intent = -1;
        png_get_sRGB(d.png, d.info, &intent);
        if (intent >= 0 && intent <= 3)
            return QColorSpace(QColorSpace::SRgb);
    }
    if (png_get_valid(d.png, d.info, PNG_INFO_gAMA)) {
        double fileGamma = 0.0;
        png_get_gAMA(d.png, d.info, &fileGamma);
        const float gamma = static_cast<float>(fileGamma);
        if (gamma > 0.0f) {
            double wx = 0, wy = 0, rx = 0, ry = 0, gx = 0, gy = 0, bx = 0, by = 0;
            if (png_get_valid(d.png, d.info, PNG_INFO_cHRM))
                png_get_cHRM(d.png, d.info, &wx, &wy, &rx, &ry, &gx, &gy, &bx, &by);
            if (validChromaticity(wx, wy) && validChromaticity(rx, ry) && validChromaticity(gx, gy) &&
                validChromaticity(bx, by))
                return QColorSpace(QPointF(wx, wy), QPointF(rx, ry), QPointF(gx, gy), QPointF(bx, by),
                                   QColorSpace::TransferFunction::Gamma, 1.0f / gamma);
            return QColorSpace(QColorSpace::Primaries::SRgb, QColorSpace::TransferFunction::Gamma, 1.0f / gamma);
        }
    }
    return {};
}

// What decoding costs on one core, found with bench_hostile_pictures (its PNG pictures at the
// limits, of 8 and 16 bits, detailed and flat; median processor times). They were taken while
// other builds kept every core busy, which slows a core (shared caches, a shared core's other
// thread); they are scaled by 0.6 for an idle machine and rounded up: inflating and unfiltering
// each byte of the picture's data as stored, then each pixel brought to ARGB32.
constexpr double kInflateNsPerByte = 0.8;
constexpr double kPixelNs = 15.0;

// What decoding holds besides the bytes: the picture, and the 16-bit samples whole when the
// picture is interlaced (libpng fills them pass by pass), else one row of them.
QString costRefusal(QByteArrayView bytes, const Decoding& d)
{
    const qint64 width = png_get_image_width(d.png, d.info);
    const qint64 height = png_get_image_height(d.png, d.info);
    const int bitDepth = png_get_bit_depth(d.png, d.info);
    const qint64 storedRow = (width * png_get_channels(d.png, d.info) * bitDepth + 7) / 8 + 1;
    const bool interlaced = png_get_interlace_type(d.png, d.info) != PNG_INTERLACE_NONE;
    const qint64 sixteenBits = bitDepth > 8 ? (interlaced ? height : 1) * width * 8 : 0;
    const qint64 memory = bytes.size() + width * height * 4 + sixteenBits + height * qint64(sizeof(png_bytep));
    const double ms = (storedRow * height * kInflateNsPerByte + width * height * kPixelNs) / 1e6;
    return DecodeCost::Refusal(memory, ms);
}

struct DecodingCleanup
{
    Decoding& d;
    ~DecodingCleanup() { png_destroy_read_struct(&d.png, &d.info, &d.endInfo); }
};

} // namespace

namespace PngDecoder {

bool IsPng(QByteArrayView bytes)
{
    return bytes.startsWith(QByteArrayView(kSignature, kSignatureSize));
}

QString StructureDamage(QByteArrayView bytes)
{
    if (!IsPng(bytes))
        return QStringLiteral("it does not start with the PNG signature");
    for (qsizetype at = kSignatureSize;;) {
        const qsizetype left = bytes.size() - at;
        if (left == 0)
            return QStringLiteral("it ends before its last chunk");
        if (left < kChunkFrame)
            return QStringLiteral("it ends inside the chunk at byte %1").arg(at);
        const quint32 length = qFromBigEndian<quint32>(bytes.data() + at);
        const QByteArrayView type = bytes.sliced(at + 4, 4);
        if (length > static_cast<quint64>(left - kChunkFrame))
            return QStringLiteral("its chunk “%1” at byte %2 gives a length of %3 bytes, where %4 remain")
                .arg(printable(type))
                .arg(at)
                .arg(length)
                .arg(left - kChunkFrame);
        at += kChunkFrame + static_cast<qsizetype>(length);
        if (type == "IEND")
            return {};
    }
}

QSize HeaderSize(QByteArrayView bytes)
{
    // The signature, then IHDR: its length (13), its type, width and height.
    if (!IsPng(bytes) || bytes.size() < kSignatureSize + 16 ||
        qFromBigEndian<quint32>(bytes.data() + kSignatureSize) != 13 || bytes.sliced(kSignatureSize + 4, 4) != "IHDR")
        return {};
    const quint32 width = qFromBigEndian<quint32>(bytes.data() + kSignatureSize + 8);
    const quint32 height = qFromBigEndian<quint32>(bytes.data() + kSignatureSize + 12);
    // The largest a PNG may give (2^31 - 1) also fits an int.
    if (width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu)
        return {};
    return QSize(static_cast<int>(width), static_cast<int>(height));
}

Result<QImage> Decode(QByteArrayView bytes, qint64 maxPixels)
{
    if (const QString damage = StructureDamage(bytes); !damage.isEmpty())
        return Result<QImage>::failure(damage);
    const QSize size = HeaderSize(bytes);
    if (!size.isValid())
        return Result<QImage>::failure(QStringLiteral("its PNG header is damaged"));
    if (static_cast<qint64>(size.width()) * size.height() > maxPixels)
        return Result<QImage>::failure(
            QStringLiteral("its PNG picture of %1 × %2 pixels is too large").arg(size.width()).arg(size.height()));

    Decoding d;
    d.data = reinterpret_cast<const png_byte*>(bytes.data());
    d.size = static_cast<std::size_t>(bytes.size());
    d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &d, onError, onWarning);
    if (!d.png)
        return Result<QImage>::failure(QStringLiteral("there is not enough memory to decode it"));
    const DecodingCleanup cleanup{d};
    d.info = png_create_info_struct(d.png);
    d.endInfo = png_create_info_struct(d.png);
    if (!d.info || !d.endInfo)
        return Result<QImage>::failure(QStringLiteral("there is not enough memory to decode it"));
    if (!readHeader(d))
        return Result<QImage>::failure(QStringLiteral("its PNG header is damaged"));

    const int width = static_cast<int>(png_get_image_width(d.png, d.info));
    const int height = static_cast<int>(png_get_image_height(d.png, d.info));
    const int bitDepth = png_get_bit_depth(d.png, d.info);
    const int colourType = png_get_color_type(d.png, d.info);
    if (QSize(width, height) != size)
        return Result<QImage>::failure(QStringLiteral("its PNG header is damaged"));
    if (const QString cost = costRefusal(bytes, d); !cost.isEmpty())
        return Result<QImage>::failure(cost);
    // Sixteen bits are brought down to eight rounded as Qt's reader rounds (libpng's own reduction
    // differs from it for some values). Qt's reader leaves the pixels of a 16-bit picture with a
    // transparent colour undefined; here they are the picture's colours, that colour transparent.
    const bool sixteen = bitDepth > 8;
    const bool interlaced = png_get_interlace_type(d.png, d.info) != PNG_INTERLACE_NONE;
    // Palette and grey pictures are read as one byte per pixel and looked up, as Qt does.
    const bool direct = !sixteen && colourType != PNG_COLOR_TYPE_PALETTE && colourType != PNG_COLOR_TYPE_GRAY;
    if (sixteen ? !setUpSixteenBits(d, colourType) : !setUpTransforms(d, direct, colourType))
        return Result<QImage>::failure(QStringLiteral("its PNG header is damaged"));
    const std::size_t rowBytes = png_get_rowbytes(d.png, d.info);
    if (rowBytes != static_cast<std::size_t>(width) * (sixteen ? 8 : direct ? 4 : 1))
        return Result<QImage>::failure(QStringLiteral("its PNG header is damaged"));

    QImage image(width, height, QImage::Format_ARGB32);
    if (image.isNull())
        return Result<QImage>::failure(QStringLiteral("there is not enough memory to decode it"));
    if (sixteen && !interlaced) {
        std::vector<quint16> row(static_cast<std::size_t>(width) * 4);
        if (!readSixteenBitRows(d, reinterpret_cast<png_bytep>(row.data()), image))
            return Result<QImage>::failure(QStringLiteral("its PNG data is damaged"));
    } else {
        std::vector<png_bytep> rows(static_cast<std::size_t>(height));
        std::vector<quint16> samples;
        if (sixteen) {
            samples.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
            for (int y = 0; y < height; ++y)
                rows[static_cast<std::size_t>(y)] =
                    reinterpret_cast<png_bytep>(samples.data() + static_cast<std::size_t>(y) * width * 4);
        } else {
            for (int y = 0; y < height; ++y)
                rows[static_cast<std::size_t>(y)] = image.scanLine(y);
        }
        if (!readRows(d, rows.data()))
            return Result<QImage>::failure(QStringLiteral("its PNG data is damaged"));
        for (int y = 0; sixteen && y < height; ++y)
            toEightBits(samples.data() + static_cast<std::size_t>(y) * width * 4, width, image.scanLine(y));
    }
    if (!direct && !sixteen) {
        // Each line holds its indexes at its start; widened from the end, none is overwritten
        // before it is read.
        const std::array<QRgb, 256> table = lookupTable(d, colourType, bitDepth);
        for (int y = 0; y < height; ++y) {
            uchar* line = image.scanLine(y);
            auto* pixels = reinterpret_cast<QRgb*>(line);
            for (int x = width - 1; x >= 0; --x)
                pixels[x] = table[line[x]];
        }
    }

    png_uint_32 xResolution = 0, yResolution = 0;
    int unit = 0;
    if (png_get_pHYs(d.png, d.info, &xResolution, &yResolution, &unit) && unit == PNG_RESOLUTION_METER) {
        image.setDotsPerMeterX(static_cast<int>(xResolution));
        image.setDotsPerMeterY(static_cast<int>(yResolution));
    }
    png_int_32 xOffset = 0, yOffset = 0;
    if (png_get_oFFs(d.png, d.info, &xOffset, &yOffset, &unit) && unit == PNG_OFFSET_PIXEL)
        image.setOffset(QPoint(xOffset, yOffset));
    setTexts(image, d, d.info);
    setTexts(image, d, d.endInfo);
    if (const QColorSpace space = colourSpace(d); space.isValid())
        image.setColorSpace(space);
    return image;
}

} // namespace PngDecoder
