#include "icons/Jpeg2000Decoder.h"

#include "icons/DecodeCost.h"

#include <QThread>
#include <QtEndian>

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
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

// What a picture's headers may declare. OpenJPEG sets up much of what they declare before it
// decodes a byte (a record per channel of every tile, per precinct and code-block, per packet it
// walks, a plane per palette channel), so a header of a few bytes could cost gigabytes and
// minutes: the headers are read here first and refused beyond these.

// Grey, grey and alpha, RGB, RGBA.
constexpr int kMaxChannels = 4;
// The precincts and code-blocks over all tiles and channels, and the packets of a tile ((layers
// + 1) × resolutions × channels × the most precincts of a resolution, what OpenJPEG walks and
// allocates a flag for): this many, or one for each 32 × 32 samples of a larger picture. Encoders
// write 64 × 64 code-blocks, or 32 × 32, and a few layers: some thousands. OpenJPEG takes about a
// microsecond for each even when the tile holds no data; precincts of one pixel ask for millions.
constexpr quint64 kCodingAllowance = 1 << 16;
// Icon encoders write one tile, or a few; more than this is damage, not an icon. What the tiles
// cost is estimated besides, with the rest of the picture.
constexpr quint64 kMaxTiles = 256;
// Resolutions a channel may be decomposed into; OpenJPEG refuses more.
constexpr int kMaxResolutions = 33;

// What OpenJPEG 2.5 spends, on one core of the machine this was written on (8 cores, 2026), as
// bench_hostile_jpeg2000 --calibrate measures it: OpenJPEG alone, on one thread, processor time
// over five rounds, taken near the worst where the first round (fresh pages) is far above the rest.
//   - Each sample of the resolution decoded costs 18 to 27 ns even when its tile holds no data
//     (allocating and clearing the planes, the inverse wavelet transform, the level shift), and our
//     copy into the picture about 2 more.
constexpr double kNanosecondsPerSample = 25;
//   - Decoding code-block data costs about 5 ns a sample for each coding pass: pictures of noise
//     coded without loss (every pass of every code-block present) take 150 to 200 ns a sample at 8
//     bits. A pass needs no bytes of its own, so a code-block a packet names costs all its passes;
//     the bytes bound how many code-blocks the packets can name.
constexpr double kNanosecondsPerSamplePass = 5;
//   - Each channel of each tile costs up to about 30 µs and 4 KB of records whether or not the tile
//     holds data (4096 empty tiles of four channels: 0.1 to 0.5 s and 50 MB).
constexpr double kNanosecondsPerTileChannel = 40'000;
constexpr qint64 kBytesPerTileChannel = 4096;
//   - Each precinct, code-block and packet costs up to about 1 µs and 128 bytes (a quarter of a
//     million code-blocks of 4 × 4 samples: 0.05 to 0.3 s and 110 MB).
constexpr double kNanosecondsPerRecord = 1000;
constexpr qint64 kBytesPerRecord = 128;
// Decoding on several threads costs OpenJPEG about 8 ms of processor time for each tile, whatever
// its size (256 tiles of 64 × 64: 2.3 s where one thread takes 0.1 s), so only a picture of large
// tiles is decoded on several.
constexpr quint64 kThreadedTilePixels = 512 * 512;

// How a channel is coded, as COD or COC gives it (the parts that decide what is set up).
struct CodingStyle
{
    int levels = 0;     // decomposition levels: resolutions − 1
    int blockWidth = 6; // code-block size, as exponents of 2
    int blockHeight = 6;
    int layers = 1;                             // from COD only
    quint8 precinctWidth[kMaxResolutions] = {}; // per resolution, lowest first; 15 when none are given
    quint8 precinctHeight[kMaxResolutions] = {};
};

// A marker segment's body, read with bounds checks.
struct Reader
{
    QByteArrayView bytes;
    qsizetype at = 0;
    bool ok = true;

    quint32 take(int size)
    {
        if (!ok || bytes.size() - at < size) {
            ok = false;
            return 0;
        }
        quint32 v = 0;
        for (int i = 0; i < size; ++i)
            v = (v << 8) | static_cast<uchar>(bytes[at + i]);
        at += size;
        return v;
    }
};

// SPcod or SPcoc: false when the values are out of the standard's range.
bool readStyle(Reader& in, bool precinctsGiven, CodingStyle& style)
{
    style.levels = static_cast<int>(in.take(1));
    style.blockWidth = static_cast<int>(in.take(1)) + 2;
    style.blockHeight = static_cast<int>(in.take(1)) + 2;
    in.take(2); // code-block style, transform
    if (!in.ok || style.levels >= kMaxResolutions || style.blockWidth > 10 || style.blockHeight > 10 ||
        style.blockWidth + style.blockHeight > 12)
        return false;
    for (int r = 0; r < kMaxResolutions; ++r) {
        style.precinctWidth[r] = 15;
        style.precinctHeight[r] = 15;
    }
    for (int r = 0; precinctsGiven && r <= style.levels; ++r) {
        const quint32 sizes = in.take(1);
        style.precinctWidth[r] = static_cast<quint8>(sizes & 0xf);
        style.precinctHeight[r] = static_cast<quint8>(sizes >> 4);
        // Only the lowest resolution may have precincts of one sample.
        if (r > 0 && (style.precinctWidth[r] == 0 || style.precinctHeight[r] == 0))
            return false;
    }
    return in.ok;
}

qint64 ceilShift(qint64 a, int n)
{
    return a >= 0 ? (a + (qint64(1) << n) - 1) >> n : -((-a) >> n);
}

// The records set up for one channel of one tile (its rectangle in the picture's coordinates)
// coded in this style: precincts and code-blocks, and the packets walked.
struct Cost
{
    quint64 records = 0;
    quint64 packets = 0;
};

Cost costOf(const CodingStyle& s, qint64 x0, qint64 y0, qint64 x1, qint64 y1)
{
    Cost cost;
    quint64 mostPrecincts = 0;
    // The cells of a grid of 2^w × 2^h that a rectangle touches.
    const auto cells = [](qint64 ax0, qint64 ay0, qint64 ax1, qint64 ay1, int w, int h) -> quint64 {
        if (ax0 >= ax1 || ay0 >= ay1)
            return 0;
        return static_cast<quint64>(ceilShift(ax1, w) - (ax0 >> w)) *
               static_cast<quint64>(ceilShift(ay1, h) - (ay0 >> h));
    };
    for (int r = 0; r <= s.levels; ++r) {
        const int level = s.levels - r;
        const qint64 rx0 = ceilShift(x0, level), ry0 = ceilShift(y0, level);
        const qint64 rx1 = ceilShift(x1, level), ry1 = ceilShift(y1, level);
        const quint64 precincts = cells(rx0, ry0, rx1, ry1, s.precinctWidth[r], s.precinctHeight[r]);
        cost.records += precincts;
        mostPrecincts = std::max(mostPrecincts, precincts);
        // Above the lowest resolution a precinct covers half as many samples of each sub-band.
        const int blockWidth = std::min(s.blockWidth, s.precinctWidth[r] - (r > 0 ? 1 : 0));
        const int blockHeight = std::min(s.blockHeight, s.precinctHeight[r] - (r > 0 ? 1 : 0));
        if (r == 0) {
            cost.records += cells(rx0, ry0, rx1, ry1, blockWidth, blockHeight);
            continue;
        }
        const qint64 half = qint64(1) << level; // 2^(band level − 1)
        for (const auto& [bx, by] : {std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}})
            cost.records += cells(ceilShift(x0 - bx * half, level + 1), ceilShift(y0 - by * half, level + 1),
                                  ceilShift(x1 - bx * half, level + 1), ceilShift(y1 - by * half, level + 1),
                                  blockWidth, blockHeight);
    }
    cost.packets = static_cast<quint64>(s.layers + 1) * static_cast<quint64>(s.levels + 1) * mostPrecincts;
    return cost;
}

// What the headers declare, read without OpenJPEG: why the picture is refused (empty when it is
// not), and its pixels.
struct Declared
{
    QString refusal;
    quint64 pixels = 0; // at the resolution decoded
    int reduction = 0;  // resolution levels left out: each halves both sides
    bool threaded = false;
};

QString damagedHeader()
{
    return QStringLiteral("its header is damaged.");
}

QString tooManyChannels(quint64 channels)
{
    return QStringLiteral("it has %1 colour channels.").arg(channels);
}

QString tooLarge(quint64 width, quint64 height, int maxEdge)
{
    return QStringLiteral("it is %1 × %2 pixels, larger than %3.").arg(width).arg(height).arg(maxEdge);
}

QString costsTooMuch(double nanoseconds, qint64 bytes)
{
    const QString refusal = DecodeCost::Refusal(bytes, nanoseconds / 1e6);
    return refusal.isEmpty() ? refusal : refusal + QLatin1Char('.');
}

// The most bit-planes a QCD or QCC body (from its Sqcx) gives a sub-band: guard bits plus the
// largest exponent, less one. 0 when it is damaged.
int bitPlanes(Reader& in)
{
    const quint32 style = in.take(1);
    const int guard = static_cast<int>(style >> 5);
    const bool bytes = (style & 0x1f) == 0;
    int exponent = 0;
    while (in.ok && in.at < in.bytes.size())
        exponent = std::max(exponent, static_cast<int>(bytes ? in.take(1) >> 3 : in.take(2) >> 11));
    return in.ok ? guard + exponent - 1 : 0;
}

// The codestream's main header (SIZ first, then COD, COC, QCD and QCC up to the first tile-part)
// and those of each tile-part's header; neededEdge and codeBytes as Decode takes them.
Declared readCodestream(QByteArrayView code, int maxEdge, qint64 pixelBudget, int neededEdge, qint64 codeBytes)
{
    constexpr quint16 kSiz = 0xff51, kCod = 0xff52, kCoc = 0xff53, kQcd = 0xff5c, kQcc = 0xff5d, kSot = 0xff90,
                      kSod = 0xff93, kEoc = 0xffd9;
    Declared d;
    if (code.size() < 4 || !code.startsWith(QByteArrayView(kCodestreamSignature, 4)))
        return {damagedHeader()};
    const auto segment = [&code](qsizetype at) -> QByteArrayView {
        if (code.size() - at < 4)
            return {};
        const quint16 length = qFromBigEndian<quint16>(code.data() + at + 2);
        if (length < 2 || code.size() - at - 2 < length)
            return {};
        return code.sliced(at + 4, length - 2);
    };

    if (qFromBigEndian<quint16>(code.data() + 2) != kSiz)
        return {damagedHeader()};
    Reader siz{segment(2)};
    siz.take(2); // capabilities
    const quint64 right = siz.take(4), bottom = siz.take(4), left = siz.take(4), top = siz.take(4);
    const quint64 tileWidth = siz.take(4), tileHeight = siz.take(4), tileLeft = siz.take(4), tileTop = siz.take(4);
    const quint32 channels = siz.take(2);
    if (!siz.ok)
        return {damagedHeader()};
    if (channels < 1 || channels > kMaxChannels)
        return {tooManyChannels(channels)};
    int bitPlanesMost = 0;
    for (quint32 c = 0; c < channels; ++c) {
        const quint32 precision = (siz.take(1) & 0x7f) + 1;
        // Without quantisation given, the wavelet adds up to two bits and the colour transform one.
        bitPlanesMost = std::max(bitPlanesMost, static_cast<int>(precision) + 4);
        const quint32 across = siz.take(1), down = siz.take(1);
        // Each channel is decoded into a full plane of up to 16 bits a sample.
        if (siz.ok && (precision > 16 || across != 1 || down != 1))
            return {QStringLiteral("its colour channels are laid out in a way icons do not use.")};
    }
    if (!siz.ok)
        return {damagedHeader()};
    if (right <= left || bottom <= top)
        return {QStringLiteral("it has no pixels.")};
    const quint64 width = right - left, height = bottom - top;
    if (width > static_cast<quint64>(maxEdge) || height > static_cast<quint64>(maxEdge))
        return {tooLarge(width, height, maxEdge)};
    if (width * height > static_cast<quint64>(pixelBudget))
        return {QStringLiteral("the file holds more pictures than an icon family.")};
    if (tileWidth == 0 || tileHeight == 0 || tileLeft > left || tileTop > top || tileLeft + tileWidth <= left ||
        tileTop + tileHeight <= top)
        return {damagedHeader()};
    const quint64 across = (right - tileLeft + tileWidth - 1) / tileWidth;
    const quint64 down = (bottom - tileTop + tileHeight - 1) / tileHeight;
    if (across * down > kMaxTiles)
        return {QStringLiteral("it is cut into %1 tiles.").arg(across * down)};
    const int tiles = static_cast<int>(across * down);
    const quint64 tileChannels = across * down * channels;

    // The main header's styles, then each tile's; a header that gives one twice is refused, so that
    // at most four styles may apply to a channel of a tile and the costliest of them is counted.
    struct Styles
    {
        std::optional<CodingStyle> all;
        std::optional<CodingStyle> channel[kMaxChannels];
    };
    Styles main;
    std::vector<Styles> tile(static_cast<std::size_t>(tiles));
    const QString givenTwice = QStringLiteral("its coding style is given twice in one header.");
    const auto readStyleMarker = [&](quint16 marker, QByteArrayView body, Styles& into) -> QString {
        Reader in{body};
        if (marker == kCod) {
            const bool precincts = in.take(1) & 1;
            in.take(1); // progression order
            const int layers = static_cast<int>(in.take(2));
            in.take(1); // colour transform
            CodingStyle style;
            if (!readStyle(in, precincts, style) || layers < 1)
                return damagedHeader();
            style.layers = layers;
            if (into.all)
                return givenTwice;
            into.all = style;
            return {};
        }
        const quint32 c = in.take(1);
        const bool precincts = in.take(1) & 1;
        CodingStyle style;
        if (c >= channels || !readStyle(in, precincts, style))
            return damagedHeader();
        if (into.channel[c])
            return givenTwice;
        into.channel[c] = style;
        return {};
    };

    // The segments from `at` up to `end` or the marker `stop`, their coding styles taken into
    // `into`: where the walk stopped, or −1 with the refusal when a segment is damaged.
    QString refusal;
    const auto walk = [&](qsizetype at, qsizetype end, quint16 stop, Styles& into) -> qsizetype {
        while (end - at >= 2) {
            const quint16 marker = qFromBigEndian<quint16>(code.data() + at);
            if (marker == stop || marker == kEoc)
                return at;
            const QByteArrayView body = segment(at);
            if ((marker & 0xff00) != 0xff00 || body.data() == nullptr) {
                refusal = damagedHeader();
                return -1;
            }
            if (marker == kCod || marker == kCoc)
                if (refusal = readStyleMarker(marker, body, into); !refusal.isEmpty())
                    return -1;
            if (marker == kQcd || marker == kQcc) {
                Reader in{body};
                if (marker == kQcc)
                    in.take(1); // the channel: at most four
                bitPlanesMost = std::max(bitPlanesMost, bitPlanes(in));
            }
            at += 2 + 2 + body.size();
        }
        return end;
    };
    qsizetype at = walk(2 + 2 + 2 + siz.bytes.size(), code.size(), kSot, main);
    // Each tile-part: its own header, then its data up to where the next starts (Psot; 0 is the
    // last, to the end). One of 12 bytes is its SOT alone and the walk goes on past it, as
    // codestreamDamage's does.
    while (at >= 0 && code.size() - at >= 2 && qFromBigEndian<quint16>(code.data() + at) == kSot) {
        const QByteArrayView body = segment(at);
        Reader sot{body};
        const quint32 index = sot.take(2);
        const quint32 length = sot.take(4);
        if (!sot.ok || index >= static_cast<quint32>(tiles))
            return {damagedHeader()};
        const bool last =
            length < static_cast<quint64>(2 + 2 + body.size()) || length > static_cast<quint64>(code.size() - at);
        const qsizetype next = last ? code.size() : at + static_cast<qsizetype>(length);
        if (walk(at + 2 + 2 + body.size(), next, kSod, tile[index]) < 0 || last)
            break;
        at = next;
    }
    if (!refusal.isEmpty())
        return {refusal};
    if (!main.all)
        return {damagedHeader()};

    const quint64 allowance = std::max(kCodingAllowance, width * height * channels / (32 * 32));
    quint64 records = 0, packetsAll = 0;
    for (int t = 0; t < tiles; ++t) {
        const quint64 p = static_cast<quint64>(t) % across, q = static_cast<quint64>(t) / across;
        const qint64 x0 = static_cast<qint64>(std::max(tileLeft + p * tileWidth, left));
        const qint64 y0 = static_cast<qint64>(std::max(tileTop + q * tileHeight, top));
        const qint64 x1 = static_cast<qint64>(std::min(tileLeft + (p + 1) * tileWidth, right));
        const qint64 y1 = static_cast<qint64>(std::min(tileTop + (q + 1) * tileHeight, bottom));
        const Styles& own = tile[static_cast<std::size_t>(t)];
        quint64 packets = 0;
        for (quint32 c = 0; c < channels; ++c) {
            Cost worst;
            const std::optional<CodingStyle>* styles[] = {&main.all, &main.channel[c], &own.all, &own.channel[c]};
            for (const std::optional<CodingStyle>* style : styles)
                if (*style) {
                    const Cost cost = costOf(**style, x0, y0, x1, y1);
                    worst.records = std::max(worst.records, cost.records);
                    worst.packets = std::max(worst.packets, cost.packets);
                }
            records += worst.records;
            packets += worst.packets;
        }
        packetsAll += packets;
        if (records > allowance)
            return {QStringLiteral("it is cut into more than %1 precincts and code-blocks.").arg(allowance)};
        if (packets > allowance)
            return {QStringLiteral("it is cut into %1 packets in one tile, more than %2.").arg(packets).arg(allowance)};
    }

    // The lowest resolution that still gives neededEdge a side, if every style a header gives
    // allows leaving that many out (OpenJPEG refuses the picture otherwise).
    const auto fewestIn = [](const Styles& styles, int fewest) {
        for (const std::optional<CodingStyle>* style :
             {&styles.all, &styles.channel[0], &styles.channel[1], &styles.channel[2], &styles.channel[3]})
            if (*style)
                fewest = std::min(fewest, (*style)->levels);
        return fewest;
    };
    int fewestLevels = fewestIn(main, kMaxResolutions);
    for (const Styles& own : tile)
        fewestLevels = fewestIn(own, fewestLevels);
    const auto reducedSide = [](quint64 from, quint64 to, int r) {
        return static_cast<quint64>(ceilShift(static_cast<qint64>(to), r) - ceilShift(static_cast<qint64>(from), r));
    };
    while (neededEdge > 0 && d.reduction < fewestLevels &&
           reducedSide(left, right, d.reduction + 1) >= static_cast<quint64>(neededEdge) &&
           reducedSide(top, bottom, d.reduction + 1) >= static_cast<quint64>(neededEdge))
        ++d.reduction;
    d.pixels = reducedSide(left, right, d.reduction) * reducedSide(top, bottom, d.reduction);

    // What OpenJPEG holds at once: the planes of the picture, those of the tile it decodes when
    // there are several, its records and the bytes; then our picture. And the work of one core.
    const quint64 samples = d.pixels * channels;
    const quint64 tileSamples = tiles > 1 ? reducedSide(0, std::min(tileWidth, width), d.reduction) *
                                                reducedSide(0, std::min(tileHeight, height), d.reduction) * channels
                                          : 0;
    const qint64 bytes = static_cast<qint64>(4 * (samples + tileSamples) + 4 * d.pixels) +
                         static_cast<qint64>(records + packetsAll) * kBytesPerRecord +
                         static_cast<qint64>(tileChannels) * kBytesPerTileChannel + codeBytes;
    const quint64 codedSamples = std::min(samples, static_cast<quint64>(codeBytes) * 4096);
    const int passes = 3 * std::max(bitPlanesMost, 1) - 2;
    const double nanoseconds = static_cast<double>(samples) * kNanosecondsPerSample +
                               static_cast<double>(codedSamples) * passes * kNanosecondsPerSamplePass +
                               static_cast<double>(tileChannels) * kNanosecondsPerTileChannel +
                               static_cast<double>(records + packetsAll) * kNanosecondsPerRecord;
    if (const QString refusal = costsTooMuch(nanoseconds, bytes); !refusal.isEmpty())
        return {refusal};
    d.threaded = tiles == 1 ? d.pixels >= 256 * 256
                            : std::min(tileWidth, width) * std::min(tileHeight, height) >= kThreadedTilePixels;
    return d;
}

// The JP2 boxes up to the codestream: the image header's channels and size, the palette's
// channels (each becomes a full plane once decoded), then the codestream itself.
Declared readHeaders(QByteArrayView bytes, int maxEdge, qint64 pixelBudget, int neededEdge)
{
    if (!bytes.startsWith(QByteArrayView(kJp2Signature, sizeof kJp2Signature - 1)))
        return readCodestream(bytes, maxEdge, pixelBudget, neededEdge, bytes.size());
    // The boxes of one level: (type, contents), up to the first that does not fit.
    const auto boxes = [](QByteArrayView level) {
        QList<std::pair<QByteArrayView, QByteArrayView>> found;
        for (qsizetype at = 0; level.size() - at >= 8;) {
            quint64 length = qFromBigEndian<quint32>(level.data() + at);
            qsizetype header = 8;
            if (length == 1) {
                if (level.size() - at < 16)
                    break;
                length = qFromBigEndian<quint64>(level.data() + at + 8);
                header = 16;
            } else if (length == 0) { // the last box, to the end
                length = static_cast<quint64>(level.size() - at);
            }
            if (length < static_cast<quint64>(header) || length > static_cast<quint64>(level.size() - at))
                break;
            found.append({level.sliced(at + 4, 4), level.sliced(at + header, static_cast<qsizetype>(length) - header)});
            at += static_cast<qsizetype>(length);
        }
        return found;
    };
    for (const auto& [type, contents] : boxes(bytes)) {
        if (type == "jp2h") {
            for (const auto& [inner, body] : boxes(contents)) {
                Reader in{body};
                if (inner == "ihdr") {
                    const quint64 height = in.take(4), width = in.take(4);
                    const quint32 channels = in.take(2);
                    if (!in.ok)
                        return {damagedHeader()};
                    if (channels < 1 || channels > kMaxChannels)
                        return {tooManyChannels(channels)};
                    if (width > static_cast<quint64>(maxEdge) || height > static_cast<quint64>(maxEdge))
                        return {tooLarge(width, height, maxEdge)};
                } else if (inner == "pclr") {
                    in.take(2); // entries
                    const quint32 channels = in.take(1);
                    if (!in.ok)
                        return {damagedHeader()};
                    if (channels > kMaxChannels)
                        return {QStringLiteral("its palette has %1 colour channels.").arg(channels)};
                }
            }
        } else if (type == "jp2c") {
            return readCodestream(contents, maxEdge, pixelBudget, neededEdge, bytes.size());
        }
    }
    return {damagedHeader()};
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

// Scales one channel's samples to eight bits.
struct EightBits
{
    explicit EightBits(const opj_image_comp_t& comp)
        : offset(comp.sgnd ? 1LL << (comp.prec - 1) : 0), shift(comp.prec > 8 ? static_cast<int>(comp.prec) - 8 : 0),
          max(comp.prec < 8 ? (1LL << comp.prec) - 1 : 255)
    {}
    uchar operator()(int sample) const
    {
        long long v = (sample + offset) >> shift;
        if (max != 255)
            v = v * 255 / max;
        return static_cast<uchar>(std::clamp(v, 0LL, 255LL));
    }

    long long offset;
    int shift;
    long long max;
};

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

Result<QImage> Decode(QByteArrayView bytes, int maxEdge, qint64& pixelBudget, int neededEdge)
{
    if (!IsJpeg2000(bytes))
        return failure(QStringLiteral("it does not start with a JPEG 2000 signature."));
    if (const QString damage = StructureDamage(bytes); !damage.isEmpty())
        return failure(QStringLiteral("it is damaged: %1.").arg(damage));
    const bool boxed = bytes.startsWith(QByteArrayView(kJp2Signature, sizeof kJp2Signature - 1));
    const Declared declared = readHeaders(bytes, maxEdge, pixelBudget, neededEdge);
    if (!declared.refusal.isEmpty())
        return failure(declared.refusal);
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
        // fraction of the time it takes on one core. Small ones, or small tiles, are not worth it.
#ifndef KESTREL_DECODE_ON_ONE_THREAD // the fuzz build times each input's work on its own thread
    if (declared.threaded)
        opj_codec_set_threads(codec.get(), std::max(1, QThread::idealThreadCount()));
#endif

    opj_image_t* rawImage = nullptr;
    const OPJ_BOOL headerRead = opj_read_header(stream.get(), codec.get(), &rawImage);
    std::unique_ptr<opj_image_t, ImageDeleter> image(rawImage);
    if (!headerRead || !image)
        return failure(QStringLiteral("its header is damaged."));
    if (image->x1 <= image->x0 || image->y1 <= image->y0)
        return failure(QStringLiteral("it has no pixels."));
    const long long fullWidth = static_cast<long long>(image->x1) - image->x0;
    const long long fullHeight = static_cast<long long>(image->y1) - image->y0;
    if (fullWidth > maxEdge || fullHeight > maxEdge)
        return failure(tooLarge(fullWidth, fullHeight, maxEdge));
    // Each channel is decoded into a full plane; icons have four at most.
    if (image->numcomps < 1 || image->numcomps > 4)
        return failure(tooManyChannels(image->numcomps));
    if (declared.reduction > 0 &&
        !opj_set_decoded_resolution_factor(codec.get(), static_cast<OPJ_UINT32>(declared.reduction)))
        return failure(QStringLiteral("its header is damaged."));
    const int r = declared.reduction;
    const long long width = ceilShift(image->x1, r) - ceilShift(image->x0, r);
    const long long height = ceilShift(image->y1, r) - ceilShift(image->y0, r);
    if (fullWidth * fullHeight > pixelBudget)
        return failure(QStringLiteral("the file holds more pictures than an icon family."));

    pixelBudget -= fullWidth * fullHeight;
    if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()))
        return failure(QStringLiteral("its data is damaged."));
    // What OpenJPEG still holds beside the picture's planes goes before our picture is made.
    codec.reset();
    stream.reset();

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
    // Grey, grey with alpha, RGB or RGBA, each scaled as it is copied.
    const opj_image_comp_t* comps = image->comps;
    const opj_image_comp_t& red = comps[0];
    const opj_image_comp_t& green = comps[channels >= 3 ? 1 : 0];
    const opj_image_comp_t& blue = comps[channels >= 3 ? 2 : 0];
    const opj_image_comp_t* alpha = channels == 2 ? &comps[1] : channels == 4 ? &comps[3] : nullptr;
    const EightBits redBits(red), greenBits(green), blueBits(blue);
    const EightBits alphaBits(alpha ? *alpha : red);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x) {
            const std::size_t i = row + x;
            line[x] = qRgba(redBits(red.data[i]), greenBits(green.data[i]), blueBits(blue.data[i]),
                            alpha ? alphaBits(alpha->data[i]) : 255);
        }
    }
    return out;
}

} // namespace Jpeg2000Decoder
