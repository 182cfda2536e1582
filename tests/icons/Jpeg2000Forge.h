#pragma once

// JPEG 2000 pictures built by hand, marker by marker, so that a test can declare what no encoder
// would write: sizes of billions of pixels, thousands of colour channels or tiles, precincts of
// one pixel, lengths past the end. Only the main header is real; the tile data is a few bytes.
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QtEndian>

#include <openjpeg.h>

#include <algorithm>
#include <cstring>

namespace Jpeg2000Forge {

struct Codestream
{
    quint32 width = 16; // Xsiz − XOsiz
    quint32 height = 16;
    quint32 left = 0; // XOsiz, YOsiz
    quint32 top = 0;
    quint32 tileWidth = 0; // 0: one tile over the whole picture
    quint32 tileHeight = 0;
    int components = 3;
    int precision = 8;
    int subsampling = 1;
    int levels = 5;            // decomposition levels
    int blockExponent = 6;     // code-blocks of 2^n × 2^n
    int precinctExponent = -1; // precincts of 2^n × 2^n at every resolution; −1: none given
    int layers = 1;
    int codingStyles = 1;       // COD markers in the main header (one is the rule)
    bool tilePart = true;       // one tile-part of tile 0 with a few bytes of data
    bool everyTile = false;     // and one for each further tile, alike
    bool leadingEmpty = false;  // first, a tile-part of the last tile that is only its SOT (Psot 12)
    QByteArray tilePartHeader;  // marker segments of the tile-part's own header
    int headerTile = -1;        // the one tile whose tile-part has that header; −1: each
    quint32 tilePartLength = 0; // its Psot; 0: its true length
};

// 16,384 channels over 256 × 256 pixels in 16 × 16 tiles, without tile data: a 49 KB codestream.
inline Codestream ManyChannels()
{
    Codestream c;
    c.width = c.height = 256;
    c.tileWidth = c.tileHeight = 16;
    c.components = 16384;
    c.tilePart = false;
    return c;
}

// 2^32 − 1 pixels a side in one tile: about a hundred bytes.
inline Codestream HugeSides()
{
    Codestream c;
    c.width = c.height = 0xffffffffu;
    return c;
}

inline void put16(QByteArray& out, quint32 v)
{
    char b[2];
    qToBigEndian<quint16>(static_cast<quint16>(v), b);
    out.append(b, 2);
}

inline void put32(QByteArray& out, quint32 v)
{
    char b[4];
    qToBigEndian<quint32>(v, b);
    out.append(b, 4);
}

inline QByteArray Siz(const Codestream& c)
{
    QByteArray m("\xff\x51", 2);
    put16(m, static_cast<quint32>(38 + 3 * c.components));
    put16(m, 0); // capabilities
    put32(m, c.left + c.width);
    put32(m, c.top + c.height);
    put32(m, c.left);
    put32(m, c.top);
    put32(m, c.tileWidth ? c.tileWidth : c.left + c.width);
    put32(m, c.tileHeight ? c.tileHeight : c.top + c.height);
    put32(m, 0);
    put32(m, 0);
    put16(m, static_cast<quint32>(c.components));
    for (int i = 0; i < c.components; ++i) {
        m += char(c.precision - 1);
        m += char(c.subsampling);
        m += char(c.subsampling);
    }
    return m;
}

inline QByteArray Cod(const Codestream& c)
{
    const bool precincts = c.precinctExponent >= 0;
    QByteArray m("\xff\x52", 2);
    put16(m, static_cast<quint32>(12 + (precincts ? c.levels + 1 : 0)));
    m += char(precincts ? 1 : 0);
    m += char(0); // layer, resolution, component, position
    put16(m, static_cast<quint32>(c.layers));
    m += char(c.components == 3 ? 1 : 0);
    m += char(c.levels);
    m += char(c.blockExponent - 2);
    m += char(c.blockExponent - 2);
    m += char(0);
    m += char(1); // reversible 5-3
    for (int r = 0; precincts && r <= c.levels; ++r)
        m += char((c.precinctExponent << 4) | c.precinctExponent);
    return m;
}

// Reversible quantisation: one exponent per sub-band.
inline QByteArray Qcd(const Codestream& c)
{
    QByteArray m("\xff\x5c", 2);
    const int bands = 3 * c.levels + 1;
    put16(m, static_cast<quint32>(3 + bands));
    m += char(0x40); // two guard bits, no quantisation
    for (int i = 0; i < bands; ++i)
        m += char(9 << 3);
    return m;
}

inline QByteArray Build(const Codestream& c)
{
    QByteArray out("\xff\x4f", 2);
    out += Siz(c);
    for (int i = 0; i < c.codingStyles; ++i)
        out += Cod(c);
    out += Qcd(c);
    const quint32 across = c.tileWidth ? (c.left + c.width + c.tileWidth - 1) / c.tileWidth : 1;
    const quint32 down = c.tileHeight ? (c.top + c.height + c.tileHeight - 1) / c.tileHeight : 1;
    const quint32 tiles = !c.tilePart ? 0 : c.everyTile ? across * down : 1;
    if (c.leadingEmpty) {
        out += QByteArray("\xff\x90", 2);
        put16(out, 10);
        put16(out, across * down - 1);
        put32(out, 12);
        out += QByteArray(2, '\0');
    }
    for (quint32 t = 0; t < tiles; ++t) {
        const QByteArray data(4, '\0');
        QByteArray sot("\xff\x90", 2);
        put16(sot, 10);
        put16(sot, t);
        const QByteArray header = c.headerTile < 0 || t == static_cast<quint32>(c.headerTile) ? c.tilePartHeader : "";
        const quint32 length = static_cast<quint32>(12 + header.size() + 2 + data.size());
        put32(sot, c.tilePartLength ? c.tilePartLength : length); // SOT, its header, SOD and the data
        sot += char(0);
        sot += char(1);
        out += sot + header + QByteArray("\xff\x93", 2) + data;
    }
    return out + QByteArray("\xff\xd9", 2);
}

inline QByteArray Box(const char* type, const QByteArray& data)
{
    QByteArray b;
    put32(b, static_cast<quint32>(8 + data.size()));
    return b + QByteArray(type, 4) + data;
}

// The codestream in a JP2 file whose image header gives the size and the channels (which a
// hostile file may declare apart from the codestream's own), with an optional palette of
// `paletteChannels` channels.
inline QByteArray Jp2(const QByteArray& codestream, quint32 width, quint32 height, int channels,
                      int paletteChannels = 0)
{
    QByteArray ihdr;
    put32(ihdr, height);
    put32(ihdr, width);
    put16(ihdr, static_cast<quint32>(channels));
    ihdr += char(7); // eight bits
    ihdr += char(7); // wavelet compressed
    ihdr += char(0); // colour space known
    ihdr += char(0); // no intellectual property
    QByteArray colr("\x01\0\0", 3);
    put32(colr, channels >= 3 ? 16 : 17); // sRGB or grey
    QByteArray header = Box("ihdr", ihdr) + Box("colr", colr);
    if (paletteChannels > 0) {
        QByteArray pclr;
        put16(pclr, 2); // entries
        pclr += char(paletteChannels);
        pclr += QByteArray(paletteChannels, char(7));
        pclr += QByteArray(2 * paletteChannels, '\x80');
        QByteArray cmap;
        for (int i = 0; i < paletteChannels; ++i) {
            put16(cmap, 0);
            cmap += char(1);
            cmap += char(i);
        }
        header += Box("pclr", pclr) + Box("cmap", cmap);
    }
    QByteArray ftyp("jp2 ", 4);
    put32(ftyp, 0);
    ftyp += "jp2 ";
    return QByteArray("\0\0\0\x0cjP  \r\n\x87\n", 12) + Box("ftyp", ftyp) + Box("jp2h", header) +
           Box("jp2c", codestream);
}

// The same in JP2 with an image header that agrees with the codestream.
inline QByteArray Jp2(const Codestream& c)
{
    return Jp2(Build(c), c.width, c.height, c.components);
}

// A true picture, coded by OpenJPEG without loss as a bare codestream: `components` channels taken
// from red, green, blue and alpha (one: red), in tiles of tileEdge a side (0: one tile), with
// `levels` decomposition levels. Empty when OpenJPEG refuses it.
struct Encoding
{
    int components = 4;
    int tileEdge = 0;
    int levels = 5;
};

inline QByteArray Encode(const QImage& picture, const Encoding& how = {})
{
    struct Sink
    {
        QByteArray bytes;
        qsizetype at = 0;
    } sink;
    const int width = picture.width(), height = picture.height();
    opj_image_cmptparm_t parms[4] = {};
    for (int c = 0; c < how.components; ++c) {
        parms[c].dx = parms[c].dy = 1;
        parms[c].w = static_cast<OPJ_UINT32>(width);
        parms[c].h = static_cast<OPJ_UINT32>(height);
        parms[c].prec = 8;
    }
    opj_image_t* image = opj_image_create(static_cast<OPJ_UINT32>(how.components), parms,
                                          how.components >= 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY);
    if (!image)
        return {};
    image->x1 = static_cast<OPJ_UINT32>(width);
    image->y1 = static_cast<OPJ_UINT32>(height);
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const int values[] = {qRed(line[x]), qGreen(line[x]), qBlue(line[x]), qAlpha(line[x])};
            for (int c = 0; c < how.components; ++c)
                image->comps[c].data[y * width + x] = values[how.components == 2 && c == 1 ? 3 : c];
        }
    }
    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    parameters.tcp_numlayers = 1;
    parameters.tcp_rates[0] = 0;
    parameters.cp_disto_alloc = 1;
    parameters.numresolution = how.levels + 1;
    parameters.tcp_mct = how.components >= 3 ? 1 : 0;
    if (how.tileEdge > 0) {
        parameters.tile_size_on = OPJ_TRUE;
        parameters.cp_tdx = parameters.cp_tdy = how.tileEdge;
    }
    opj_codec_t* codec = opj_create_compress(OPJ_CODEC_J2K);
    opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
    opj_stream_set_user_data(stream, &sink, nullptr);
    opj_stream_set_write_function(stream, [](void* buffer, OPJ_SIZE_T count, void* user) -> OPJ_SIZE_T {
        auto* out = static_cast<Sink*>(user);
        const qsizetype end = out->at + static_cast<qsizetype>(count);
        if (end > out->bytes.size())
            out->bytes.resize(end);
        std::memcpy(out->bytes.data() + out->at, buffer, count);
        out->at = end;
        return count;
    });
    opj_stream_set_skip_function(stream, [](OPJ_OFF_T count, void* user) -> OPJ_OFF_T {
        auto* out = static_cast<Sink*>(user);
        out->at += static_cast<qsizetype>(count);
        if (out->at > out->bytes.size())
            out->bytes.resize(out->at);
        return count;
    });
    opj_stream_set_seek_function(stream, [](OPJ_OFF_T to, void* user) -> OPJ_BOOL {
        auto* out = static_cast<Sink*>(user);
        out->at = static_cast<qsizetype>(to);
        if (out->at > out->bytes.size())
            out->bytes.resize(out->at);
        return OPJ_TRUE;
    });
    const bool done = opj_setup_encoder(codec, &parameters, image) && opj_start_compress(codec, image, stream) &&
                      opj_encode(codec, stream) && opj_end_compress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    return done ? sink.bytes : QByteArray();
}

} // namespace Jpeg2000Forge
