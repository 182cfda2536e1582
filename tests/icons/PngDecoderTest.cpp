/*
 * Checks a PNG decoder against Qt's own reader, on pictures that libpng writes in memory. writePng
 * turns a colour type, a bit depth and a set of optional chunks into PNG bytes; the first test
 * hands the same bytes to PngDecoder::Decode and to readWithQt and compares pixels and metadata.
 * Where Qt's pixels cannot serve as the reference, a second PNG without transparency supplies the
 * colours. The second test damages one written PNG by hand, expects the structure check and the
 * decoder to give the same reason, and tries the pixel limit from both sides.
 */
#include "icons/PngDecoder.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QtEndian>

#include <png.h>

#include <gtest/gtest.h>

#include <csetjmp>
#include <vector>

namespace {

// What a test PNG holds besides its pixels.
struct Extras
{
    // Adds a tRNS chunk: alphas for part of a palette, or, in grey and RGB pictures, the one
    // colour that counts as transparent.
    bool transparency = false;
    bool srgb = false;
    bool gamma = false;
    bool chromaticities = false;
    bool iccProfile = false;
    // Also adds an oFFs chunk, so the image's offset is tested along with its texts.
    bool texts = false;
    bool resolution = false;
    bool interlaced = false;
    int paletteSize = 0; // 0: as many colours as the bit depth holds
};

// libpng hands over its output piece by piece; the io pointer is the QByteArray that writePng
// registers with png_set_write_fn.
void appendBytes(png_structp png, png_bytep data, std::size_t length)
{
    static_cast<QByteArray*>(png_get_io_ptr(png))
        ->append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
}

// Must exist although it does nothing: given a null flush function, libpng falls back to its own,
// which treats the io pointer as a FILE.
void flushNothing(png_structp) {}

void quiet(png_structp, png_const_charp) {}

// Writes a PNG of 13 × 7 pixels of the given kind whose samples run through every value the bit
// depth holds, written by libpng itself, so that every colour type and depth can be made.
QByteArray writePng(int colourType, int bitDepth, const Extras& x)
{
    QByteArray out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, so a kind it refuses to write comes out as empty
    // bytes, which the tests assert against.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    constexpr int width = 13, height = 7;
    png_set_write_fn(png, &out, appendBytes, flushNothing);
    // Only warnings are silenced; the null error function keeps libpng's default, which ends in
    // the jump above.
    png_set_error_fn(png, nullptr, nullptr, quiet);
    // With a palette cut short, the samples below hold indices past its end, and libpng would
    // complain of them when it finishes the file.
    if (x.paletteSize)
        png_set_check_for_invalid_index(png, 0);
    png_set_IHDR(png, info, width, height, bitDepth, colourType,
                 x.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    const int levels = 1 << bitDepth;
    png_color palette[256];
    png_byte alphas[256];
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        const int count = x.paletteSize ? x.paletteSize : levels;
        // The casts wrap at 256, and as 37 is odd, no two of up to 256 entries share a red value:
        // a wrong index shows as a wrong colour.
        for (int i = 0; i < count; ++i) {
            palette[i] = {png_byte(i * 37), png_byte(255 - i * 11), png_byte(i * 5 + 3)};
            alphas[i] = png_byte(i * 29 + 7);
        }
        png_set_PLTE(png, info, palette, count);
        // Only the first count / 2 + 1 entries get an alpha, 129 of 256 or 3 of 4, so a decoder
        // must also treat the entries that tRNS leaves out as opaque.
        if (x.transparency)
            png_set_tRNS(png, info, alphas, count / 2 + 1, nullptr);
    } else if (x.transparency) {
        // The colour is given in samples of the picture's own depth: at 8 bits grey 85 or RGB 85,
        // 51, 36; at 1 bit grey 2 / 3 = 0, which is black.
        png_color_16 colour{};
        colour.gray = static_cast<png_uint_16>(levels / 3);
        colour.red = static_cast<png_uint_16>(levels / 3);
        colour.green = static_cast<png_uint_16>(levels / 5);
        colour.blue = static_cast<png_uint_16>(levels / 7);
        png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    if (x.srgb)
        png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    if (x.gamma)
        png_set_gAMA(png, info, 1.0 / 1.8);
    if (x.chromaticities)
        png_set_cHRM(png, info, 0.3127, 0.3290, 0.64, 0.33, 0.21, 0.71, 0.15, 0.06);
    QByteArray profile;
    if (x.iccProfile) {
        profile = QColorSpace(QColorSpace::AdobeRgb).iccProfile();
        png_set_iCCP(png, info, "Adobe", 0, reinterpret_cast<png_const_bytep>(profile.constData()),
                     static_cast<png_uint_32>(profile.size()));
    }
    // The two axes differ, about 144 and 72 dots an inch, so that swapping them would be noticed.
    if (x.resolution)
        png_set_pHYs(png, info, 5669, 2835, PNG_RESOLUTION_METER);
    // One text for each way PNG stores them: plain, compressed, and international, which is UTF-8
    // and so can hold the ë.
    if (x.texts) {
        png_text texts[3] = {};
        texts[0].compression = PNG_TEXT_COMPRESSION_NONE;
        texts[0].key = const_cast<char*>("Title");
        texts[0].text = const_cast<char*>("An icon");
        texts[1].compression = PNG_TEXT_COMPRESSION_zTXt;
        texts[1].key = const_cast<char*>("Comment");
        texts[1].text = const_cast<char*>("Written by the test, compressed, and long enough to be worth it.");
        texts[2].compression = PNG_ITXT_COMPRESSION_NONE;
        texts[2].key = const_cast<char*>("Author");
        texts[2].text = const_cast<char*>("Zoë");
        png_set_text(png, info, texts, 3);
        png_set_oFFs(png, info, 3, -2, PNG_OFFSET_PIXEL);
    }
    // This writes the chunks that come before the pixels, so whatever is set on info has to be set
    // by now.
    png_write_info(png, info);
    const int channels = png_get_channels(png, info);
    // Rounded up to whole bytes: 13 grey pixels of 1 bit take (13 + 7) / 8 = 2 bytes, the last 3
    // bits being padding.
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * channels * bitDepth + 7) / 8;
    std::vector<png_byte> row(rowBytes);
    png_set_interlace_handling(png);
    std::vector<std::vector<png_byte>> rows(height, std::vector<png_byte>(rowBytes));
    std::vector<png_bytep> pointers;
    unsigned sample = 0;
    for (auto& r : rows) {
        // The bytes go 13, 110, 207, 48 and on; 97 is odd, so none repeats within 256 bytes, and
        // the count runs on from row to row, so that rows differ too.
        for (std::size_t i = 0; i < rowBytes; ++i)
            r[i] = static_cast<png_byte>((sample++ * 97u + 13u) & 0xffu);
        pointers.push_back(r.data());
    }
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The reference picture. Qt's reader picks an image format to suit the PNG, so the result is
// converted to the ARGB32 that PngDecoder gives; a failed read stays a null image, which the
// caller can test for.
QImage readWithQt(const QByteArray& bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    return reader.read().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// Every colour type and bit depth, with and without transparency and interlacing, and the chunks
// that carry a resolution, texts and a colour space: the same picture as Qt's own reader gives,
// converted to ARGB32, down to the colour of transparent pixels and the metadata.
TEST(PngDecoder, GivesWhatQtsReaderGives)
{
    const struct
    {
        int colourType;
        std::vector<int> depths;
        bool transparency;
    } kinds[] = {
        {PNG_COLOR_TYPE_GRAY, {1, 2, 4, 8, 16}, true}, {PNG_COLOR_TYPE_RGB, {8, 16}, true},
        {PNG_COLOR_TYPE_PALETTE, {1, 2, 4, 8}, true},  {PNG_COLOR_TYPE_GRAY_ALPHA, {8, 16}, false},
        {PNG_COLOR_TYPE_RGB_ALPHA, {8, 16}, false},
    };
    std::vector<std::pair<std::string, Extras>> extras = {
        {"plain", {}},
        {"interlaced", {.interlaced = true}},
        {"resolution, texts", {.texts = true, .resolution = true}},
        {"sRGB", {.srgb = true}},
        {"gamma", {.gamma = true}},
        {"gamma and chromaticities", {.gamma = true, .chromaticities = true}},
        {"ICC profile over sRGB", {.srgb = true, .iccProfile = true}},
    };
    int compared = 0;
    for (const auto& kind : kinds)
        for (const int depth : kind.depths)
            for (const bool transparency : {false, true}) {
                // PNG allows no tRNS chunk beside a full alpha channel.
                if (transparency && !kind.transparency)
                    continue;
                // The binding copies each pair, so setting x.transparency below leaves the list
                // unchanged for the next round.
                for (auto [name, x] : extras) {
                    // An RGB profile is no grey picture's; libpng refuses to write one.
                    if (x.iccProfile && !(kind.colourType & PNG_COLOR_MASK_COLOR))
                        continue;
                    x.transparency = transparency;
                    const QByteArray png = writePng(kind.colourType, depth, x);
                    const std::string what = name + ", colour type " + std::to_string(kind.colourType) + ", " +
                                             std::to_string(depth) + " bits" + (transparency ? ", tRNS" : "");
                    ASSERT_FALSE(png.isEmpty()) << what;
                    const QImage expected = readWithQt(png);
                    ASSERT_FALSE(expected.isNull()) << what;
                    // The second argument is the most pixels the caller takes; 13 × 7 = 91 is well
                    // within 1000.
                    const Result<QImage> ours = PngDecoder::Decode(png, 1000);
                    ASSERT_TRUE(ours) << what << ": " << qPrintable(ours.error());
                    EXPECT_EQ(ours->format(), QImage::Format_ARGB32) << what;
                    if (depth == 16 && transparency) {
                        // Qt's reader leaves these pixels undefined: ours are the colours the
                        // picture has without its transparent colour, that colour transparent.
                        Extras opaque = x;
                        opaque.transparency = false;
                        const QImage colours = readWithQt(writePng(kind.colourType, depth, opaque));
                        int transparent = 0;
                        for (int py = 0; py < colours.height(); ++py)
                            for (int px = 0; px < colours.width(); ++px) {
                                const QRgb p = ours->pixel(px, py);
                                EXPECT_EQ(qRgb(qRed(p), qGreen(p), qBlue(p)), colours.pixel(px, py)) << what;
                                EXPECT_TRUE(qAlpha(p) == 255 || qAlpha(p) == 0) << what;
                                transparent += qAlpha(p) == 0;
                            }
                        // A decoder that made the whole picture transparent would pass the checks
                        // on each pixel, but not this one.
                        EXPECT_LT(transparent, colours.width() * colours.height()) << what;
                    } else {
                        EXPECT_EQ(*ours, expected) << what;
                    }
                    EXPECT_EQ(ours->dotsPerMeterX(), expected.dotsPerMeterX()) << what;
                    EXPECT_EQ(ours->dotsPerMeterY(), expected.dotsPerMeterY()) << what;
                    EXPECT_EQ(ours->offset(), expected.offset()) << what;
                    EXPECT_EQ(ours->textKeys(), expected.textKeys()) << what;
                    for (const QString& key : expected.textKeys())
                        EXPECT_EQ(ours->text(key), expected.text(key)) << what;
                    EXPECT_EQ(ours->colorSpace(), expected.colorSpace()) << what;
                    ++compared;
                }
            }
    // Guards against combinations dropped by the skips above. The terms are depths × transparency
    // × extras for grey, RGB and palette, then depths × extras for the two kinds with alpha; the
    // grey kinds have 6 extras, without the ICC profile: 60 + 28 + 56 + 12 + 14 = 170.
    EXPECT_EQ(compared, 5 * 2 * 6 + 2 * 2 * 7 + 4 * 2 * 7 + 2 * 6 + 2 * 7);

    // Palettes that do not cover every index the pixels use.
    for (const int depth : {1, 8}) {
        // The single entry is index 0, while the samples at 8 bits begin with 13 and 110, and
        // those at 1 bit use index 1 as well.
        const QByteArray png = writePng(PNG_COLOR_TYPE_PALETTE, depth, {.transparency = true, .paletteSize = 1});
        const Result<QImage> ours = PngDecoder::Decode(png, 1000);
        ASSERT_TRUE(ours) << depth << ": " << qPrintable(ours.error());
        EXPECT_EQ(*ours, readWithQt(png)) << depth;
    }
}

// Damage is found before libpng reads a byte: a chunk that runs past the end, a picture cut inside
// a chunk or before its last one, and a picture larger than the caller takes.
TEST(PngDecoder, RefusesDamageAndLargePicturesBeforeDecoding)
{
    const QByteArray whole = writePng(PNG_COLOR_TYPE_RGB_ALPHA, 8, {});
    ASSERT_FALSE(whole.isEmpty());
    EXPECT_TRUE(PngDecoder::StructureDamage(whole).isEmpty());
    EXPECT_EQ(PngDecoder::HeaderSize(whole), QSize(13, 7));
    QByteArray longChunk = whole;
    // Byte 33 follows the 8 bytes of the signature and the 25 of the IHDR chunk, so this
    // overwrites the length of the next chunk; 0x56000025 is the 1442840613 expected below.
    qToBigEndian<quint32>(0x56000025u, longChunk.data() + 33);
    // The closing IEND chunk is 12 bytes long: taking off 5 leaves a piece of it, taking off 12
    // ends the file cleanly between two chunks, and the two get different messages.
    const struct
    {
        const char* name;
        QByteArray bytes;
        const char* says;
    } cases[] = {
        {"chunk past the end", longChunk, "gives a length of 1442840613 bytes, where"},
        {"cut inside a chunk", whole.left(whole.size() - 5), "ends inside the chunk at byte"},
        {"without its last chunk", whole.left(whole.size() - 12), "ends before its last chunk"},
        {"not a PNG", QByteArray("GIF89a"), "does not start with the PNG signature"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(PngDecoder::StructureDamage(c.bytes).contains(QLatin1String(c.says)))
            << c.name << ": " << qPrintable(PngDecoder::StructureDamage(c.bytes));
        const Result<QImage> r = PngDecoder::Decode(c.bytes, 1000);
        ASSERT_FALSE(r) << c.name;
        EXPECT_TRUE(r.error().contains(QLatin1String(c.says))) << c.name << ": " << qPrintable(r.error());
    }
    // The limit is inclusive: 90 refuses the 91 pixels, and 91, at the end, takes them.
    const Result<QImage> large = PngDecoder::Decode(whole, 13 * 7 - 1);
    ASSERT_FALSE(large);
    // The × is two bytes in UTF-8, which QLatin1String would read as two characters.
    EXPECT_TRUE(large.error().contains(QString::fromUtf8("13 × 7 pixels is too large"))) << qPrintable(large.error());
    EXPECT_TRUE(PngDecoder::Decode(whole, 13 * 7));
}
