#pragma once

// JPEG 2000 pictures built by hand, marker by marker, so that a test can declare what no encoder
// would write: sizes of billions of pixels, thousands of colour channels or tiles, precincts of
// one pixel, lengths past the end. Only the main header is real; the tile data is a few bytes.
#include <QByteArray>
#include <QList>
#include <QtEndian>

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
    QByteArray tilePartHeader;  // marker segments of the tile-part's own header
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
    if (c.tilePart) {
        const QByteArray data(4, '\0');
        QByteArray sot("\xff\x90", 2);
        put16(sot, 10);
        put16(sot, 0); // tile 0
        const quint32 length = static_cast<quint32>(12 + c.tilePartHeader.size() + 2 + data.size());
        put32(sot, c.tilePartLength ? c.tilePartLength : length); // SOT, its header, SOD and the data
        sot += char(0);
        sot += char(1);
        out += sot + c.tilePartHeader + QByteArray("\xff\x93", 2) + data;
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

} // namespace Jpeg2000Forge
