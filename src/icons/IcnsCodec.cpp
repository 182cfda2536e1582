#include "icons/IcnsCodec.h"

#include "icons/Jpeg2000Decoder.h"
#include "icons/PngDecoder.h"

#include <QBuffer>
#include <QHash>
#include <QImageWriter>
#include <QtConcurrent/QtConcurrentMap>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

constexpr int kHeaderSize = 8;

enum class Kind { Payload, Rgb24, Argb };

struct ElementType
{
    const char* code;
    int pixels;
    int dpi;
    Kind kind;
    const char* mask; // the 8-bit mask element of a run-length RGB type
};

// What each picture element type stands for. Types not listed here (`TOC `, `icnV`, `name`,
// `info`, masks, and whatever a newer writer adds) carry no picture of their own.
constexpr ElementType kTypes[] = {
    {"icp4", 16, 72, Kind::Payload, nullptr},  {"ic11", 32, 144, Kind::Payload, nullptr},
    {"icp5", 32, 72, Kind::Payload, nullptr},  {"ic12", 64, 144, Kind::Payload, nullptr},
    {"ic07", 128, 72, Kind::Payload, nullptr}, {"ic13", 256, 144, Kind::Payload, nullptr},
    {"ic08", 256, 72, Kind::Payload, nullptr}, {"ic14", 512, 144, Kind::Payload, nullptr},
    {"ic09", 512, 72, Kind::Payload, nullptr}, {"ic10", 1024, 144, Kind::Payload, nullptr},
    {"icp6", 64, 72, Kind::Payload, nullptr},  {"ic04", 16, 72, Kind::Argb, nullptr},
    {"ic05", 32, 72, Kind::Argb, nullptr},     {"is32", 16, 72, Kind::Rgb24, "s8mk"},
    {"il32", 32, 72, Kind::Rgb24, "l8mk"},     {"ih32", 48, 72, Kind::Rgb24, "h8mk"},
    {"it32", 128, 72, Kind::Rgb24, "t8mk"},
};
// The first ten are the ones we write, one per (pixels, dpi).
constexpr int kWrittenTypes = 10;

// The pixels of one picture of every type: no icon family holds more. PNG and JPEG 2000 pictures
// beyond that are left out, or a small file could cost far more time than its size suggests (a
// run-length picture costs about as much as its bytes).
constexpr qint64 kFamilyPixels = [] {
    qint64 sum = 0;
    for (const ElementType& t : kTypes)
        sum += static_cast<qint64>(t.pixels) * t.pixels;
    return sum;
}();

static_assert(IcnsCodec::kMaxPictures == 2 * std::size(kTypes));

const ElementType* findType(QByteArrayView code)
{
    for (const ElementType& t : kTypes)
        if (code == QByteArrayView(t.code, 4))
            return &t;
    return nullptr;
}

QString printable(QByteArrayView code)
{
    QString s;
    for (char c : code)
        s += (c >= 0x20 && c < 0x7f) ? QChar::fromLatin1(c) : QChar(u'?');
    return s;
}

// The run-length scheme of the RGB and ARGB elements: a byte below 0x80 is followed by that
// many plus one literal bytes; a byte b from 0x80 repeats the next byte b − 125 times. Fills
// `count` bytes of one channel and fails when the data end early or a run passes the end.
bool unpackChannel(const uchar*& p, const uchar* end, uchar* out, int count)
{
    int i = 0;
    while (i < count) {
        if (p >= end)
            return false;
        const int control = *p++;
        if (control < 0x80) {
            const int n = control + 1;
            if (end - p < n || count - i < n)
                return false;
            std::memcpy(out + i, p, static_cast<std::size_t>(n));
            p += n;
            i += n;
        } else {
            const int n = control - 125;
            if (p >= end || count - i < n)
                return false;
            std::memset(out + i, *p++, static_cast<std::size_t>(n));
            i += n;
        }
    }
    return true;
}

// Decodes `channels` run-length planes of edge × edge bytes, one after the other.
Result<std::vector<uchar>> unpackPlanes(QByteArrayView data, int edge, int channels)
{
    const int count = edge * edge;
    std::vector<uchar> planes(static_cast<std::size_t>(count) * static_cast<std::size_t>(channels));
    const auto* p = reinterpret_cast<const uchar*>(data.data());
    const uchar* end = p + data.size();
    for (int c = 0; c < channels; ++c)
        if (!unpackChannel(p, end, planes.data() + static_cast<std::size_t>(c) * count, count))
            return Result<std::vector<uchar>>::failure(QStringLiteral("its run-length data is damaged"));
    return planes;
}

QImage fromPlanes(const std::vector<uchar>& planes, int edge, int firstColour, const uchar* alpha)
{
    const int count = edge * edge;
    QImage image(edge, edge, QImage::Format_ARGB32);
    for (int y = 0; y < edge; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < edge; ++x) {
            const int i = y * edge + x;
            line[x] = qRgba(planes[firstColour * count + i], planes[(firstColour + 1) * count + i],
                            planes[(firstColour + 2) * count + i], alpha ? alpha[i] : 255);
        }
    }
    return image;
}

// A picture larger than its element type stands for is damage, not an icon: no size row takes it,
// and decoding it could cost far more than the file's size suggests.
Result<QImage> decodePng(QByteArrayView data, int maxEdge, qint64& pixelBudget)
{
    const QSize size = PngDecoder::HeaderSize(data);
    if (!size.isValid())
        return Result<QImage>::failure(QStringLiteral("its PNG header is damaged"));
    if (size.width() > maxEdge || size.height() > maxEdge)
        return Result<QImage>::failure(QStringLiteral("its PNG picture of %1 × %2 pixels is larger than its type")
                                           .arg(size.width())
                                           .arg(size.height()));
    const qint64 pixels = static_cast<qint64>(size.width()) * size.height();
    if (pixels > pixelBudget)
        return Result<QImage>::failure(QStringLiteral("the file holds more pictures than an icon family"));
    pixelBudget -= pixels;
    Result<QImage> image = PngDecoder::Decode(data, pixels);
    if (!image)
        return Result<QImage>::failure(QStringLiteral("its PNG data is damaged"));
    return image;
}

// A PNG or JPEG 2000 payload whose parts run past the element is damage to the file, found before
// any decoder sees it (a decoder would read or allocate what the lengths claim).
struct PayloadDamage
{
    QString picture; // "PNG picture", "JPEG 2000 picture"
    QString what;    // empty for a whole payload
};

PayloadDamage payloadDamage(QByteArrayView data)
{
    if (PngDecoder::IsPng(data))
        return {QStringLiteral("PNG picture"), PngDecoder::StructureDamage(data)};
    if (Jpeg2000Decoder::IsJpeg2000(data))
        return {QStringLiteral("JPEG 2000 picture"), Jpeg2000Decoder::StructureDamage(data)};
    return {};
}

Result<QImage> decodeElement(const ElementType& type, QByteArrayView data, const QHash<QByteArray, QByteArray>& masks,
                             qint64& pixelBudget)
{
    switch (type.kind) {
    case Kind::Payload:
        if (PngDecoder::IsPng(data))
            return decodePng(data, type.pixels, pixelBudget);
        if (Jpeg2000Decoder::IsJpeg2000(data))
            return Jpeg2000Decoder::Decode(data, type.pixels, pixelBudget, type.pixels);
        if (data.startsWith("ARGB"))
            break;
        return Result<QImage>::failure(QStringLiteral("its data is neither PNG nor JPEG 2000"));
    case Kind::Argb:
        if (PngDecoder::IsPng(data))
            return decodePng(data, type.pixels, pixelBudget);
        if (!data.startsWith("ARGB"))
            return Result<QImage>::failure(QStringLiteral("its data is neither ARGB nor PNG"));
        break;
    case Kind::Rgb24: {
        // it32 starts with four bytes that carry nothing.
        const QByteArrayView rle =
            qstrncmp(type.code, "it32", 4) == 0 ? data.sliced(qMin<qsizetype>(4, data.size())) : data;
        const Result<std::vector<uchar>> planes = unpackPlanes(rle, type.pixels, 3);
        if (!planes)
            return Result<QImage>::failure(planes.error());
        const QByteArray mask = masks.value(QByteArray(type.mask, 4));
        const int count = type.pixels * type.pixels;
        const uchar* alpha = mask.size() >= count ? reinterpret_cast<const uchar*>(mask.constData()) : nullptr;
        return fromPlanes(*planes, type.pixels, 0, alpha);
    }
    }
    const Result<std::vector<uchar>> planes = unpackPlanes(data.sliced(4), type.pixels, 4);
    if (!planes)
        return Result<QImage>::failure(planes.error());
    return fromPlanes(*planes, type.pixels, 1, planes->data());
}

struct Element
{
    qsizetype at; // its first byte in the file
    QByteArrayView code;
    QByteArrayView data;
    QByteArrayView whole; // header and data
};

bool isMask(QByteArrayView code)
{
    return code == "s8mk" || code == "l8mk" || code == "h8mk" || code == "t8mk";
}

// The (type, length) pairs of the elements in a run of whole elements.
QByteArray tableEntries(QByteArrayView elements)
{
    QByteArray entries;
    for (qsizetype at = 0; elements.size() - at >= kHeaderSize;) {
        const quint32 length = qFromBigEndian<quint32>(elements.data() + at + 4);
        if (length < kHeaderSize || length > static_cast<quint64>(elements.size() - at))
            break;
        entries.append(elements.data() + at, kHeaderSize);
        at += length;
    }
    return entries;
}

void appendElement(QByteArray& out, QByteArrayView code, QByteArrayView data)
{
    char header[kHeaderSize];
    std::memcpy(header, code.data(), 4);
    qToBigEndian<quint32>(static_cast<quint32>(data.size() + kHeaderSize), header + 4);
    out.append(header, kHeaderSize);
    out.append(data.data(), data.size());
}

} // namespace

namespace IcnsCodec {

Result<Contents> Read(QByteArrayView bytes)
{
    if (bytes.size() < kHeaderSize || !bytes.startsWith("icns"))
        return Result<Contents>::failure(QStringLiteral("This is not an icon file (it does not start with “icns”)."));
    const quint32 declared = qFromBigEndian<quint32>(bytes.data() + 4);
    if (declared < kHeaderSize)
        return Result<Contents>::failure(
            QStringLiteral("The icon file is damaged: its header gives a length of %1 bytes.").arg(declared));
    Contents contents;
    // A file cut short keeps the elements it still holds whole.
    if (declared > static_cast<quint64>(bytes.size()))
        contents.damage =
            QStringLiteral("it is %1 bytes long, but its header gives %2").arg(bytes.size()).arg(declared);
    const QByteArrayView file = bytes.first(qMin<qsizetype>(declared, bytes.size()));

    // First the layout, so that a mask may come before or after its picture.
    QList<Element> elements;
    QList<QByteArrayView> beyond; // the types of the first kNamed picture elements after kMaxPictures
    qsizetype beyondCount = 0;
    QHash<QByteArray, Element> masks;
    for (qsizetype at = kHeaderSize; at < file.size();) {
        if (file.size() - at < kHeaderSize) {
            contents.damage = QStringLiteral("it ends inside the header of an element at byte %1").arg(at);
            break;
        }
        const QByteArrayView code = file.sliced(at, 4);
        const quint32 length = qFromBigEndian<quint32>(file.data() + at + 4);
        if (length < kHeaderSize || length > static_cast<quint64>(file.size() - at)) {
            contents.damage = QStringLiteral("the element “%1” at byte %2 gives a length of %3 bytes, where %4 remain")
                                  .arg(printable(code))
                                  .arg(at)
                                  .arg(length)
                                  .arg(file.size() - at);
            break;
        }
        const Element e{at, code, file.sliced(at + kHeaderSize, length - kHeaderSize), file.sliced(at, length)};
        if (isMask(code))
            masks.insert(code.toByteArray(), e);
        else if (code == "TOC ")
            contents.tableOfContents = true;
        else if (!findType(code))
            ; // no picture of its own
        else if (elements.size() < kMaxPictures)
            elements.append(e);
        else if (beyondCount++ < kNamed)
            beyond << code;
        at += length;
    }

    QHash<QByteArray, QByteArray> maskData;
    for (auto it = masks.cbegin(); it != masks.cend(); ++it)
        maskData.insert(it.key(), it.value().data.toByteArray());
    qint64 pixelBudget = kFamilyPixels;
    // The damage and the left-out elements are told in a message: the first few by name, the
    // others counted, however many the file holds.
    QStringList damaged;
    qsizetype damagedCount = 0;
    const auto leaveOut = [&contents](QByteArrayView code, const QString& why) {
        if (contents.skippedCount++ < kNamed)
            contents.skipped << QStringLiteral("The element “%1” was left out: %2").arg(printable(code), why);
    };
    for (const Element& e : elements) {
        const ElementType* type = findType(e.code);
        if (const PayloadDamage damage = type->kind == Kind::Rgb24 ? PayloadDamage() : payloadDamage(e.data);
            !damage.what.isEmpty()) {
            // Told as the container's damage is; the other elements are whole and still read.
            if (damagedCount++ < kNamed)
                damaged << QStringLiteral("the %1 of the element “%2” at byte %3 is damaged: %4")
                               .arg(damage.picture, printable(e.code))
                               .arg(e.at)
                               .arg(damage.what);
            continue;
        }
        Result<QImage> image = decodeElement(*type, e.data, maskData, pixelBudget);
        if (!image) {
            leaveOut(e.code, image.error());
            continue;
        }
        QImage picture = std::move(image).value();
        SetResolution(picture, type->dpi);
        contents.images.append(std::move(picture));
        QByteArray source = e.whole.toByteArray();
        if (type->mask)
            if (const auto mask = masks.constFind(QByteArray(type->mask, 4)); mask != masks.cend())
                source += mask->whole.toByteArray();
        contents.elements.append(source);
    }
    const QString more = QStringLiteral("the file holds more pictures than an icon family");
    for (QByteArrayView code : beyond)
        leaveOut(code, more);
    contents.skippedCount += beyondCount - beyond.size();
    if (damagedCount > kNamed)
        damaged << QStringLiteral("%1 more elements are damaged").arg(damagedCount - kNamed);
    if (!damaged.isEmpty()) {
        const QString where = damaged.join(QStringLiteral("; "));
        contents.damage = contents.damage.isEmpty() ? where : contents.damage + QStringLiteral("; ") + where;
    }
    return contents;
}

Result<QByteArray> Write(const QList<QImage>& pictures, const QList<QByteArray>& kept, bool tableOfContents)
{
    struct Encoded
    {
        QByteArray type;
        QByteArray png;
        QString problem;
    };
    QList<int> indexes;
    for (int i = 0; i < pictures.size(); ++i)
        indexes << i;
    // The large sizes take most of the time; they are encoded side by side.
    const QList<Encoded> encoded = QtConcurrent::blockingMapped(indexes, [&pictures, &kept](int i) {
        Encoded e;
        const QImage& picture = pictures.at(i);
        const int dpi = Resolution(picture);
        e.type = picture.width() == picture.height() ? TypeFor(picture.width(), dpi) : QByteArray();
        if (e.type.isEmpty()) {
            if (picture.width() != 1 || picture.height() != 1)
                e.problem = QStringLiteral("An icon file holds no picture of %1 × %2 pixels at %3 dpi.")
                                .arg(picture.width())
                                .arg(picture.height())
                                .arg(dpi);
            return e;
        }
        if (i < kept.size() && !kept.at(i).isEmpty())
            return e;
        QBuffer buffer(&e.png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (!writer.write(picture.convertToFormat(QImage::Format_ARGB32)))
            e.problem = QStringLiteral("The picture of %1 pixels could not be encoded: %2")
                            .arg(picture.width())
                            .arg(writer.errorString());
        return e;
    });

    QByteArray body;
    for (int i = 0; i < encoded.size(); ++i) {
        const Encoded& e = encoded.at(i);
        if (!e.problem.isEmpty())
            return Result<QByteArray>::failure(e.problem);
        if (e.type.isEmpty())
            continue; // a placeholder
        if (i < kept.size() && !kept.at(i).isEmpty())
            body += kept.at(i);
        else
            appendElement(body, e.type, e.png);
    }
    QByteArray out("icns\0\0\0\0", kHeaderSize);
    if (tableOfContents)
        appendElement(out, "TOC ", tableEntries(body));
    out += body;
    qToBigEndian<quint32>(static_cast<quint32>(out.size()), out.data() + 4);
    return out;
}

QByteArray TypeFor(int pixels, int dpi)
{
    for (int i = 0; i < kWrittenTypes; ++i)
        if (kTypes[i].pixels == pixels && kTypes[i].dpi == dpi)
            return QByteArray(kTypes[i].code, 4);
    return {};
}

int Resolution(const QImage& picture)
{
    return static_cast<int>(std::lround(picture.dotsPerMeterX() * 0.0254));
}

void SetResolution(QImage& picture, int dpi)
{
    const int dotsPerMeter = static_cast<int>(std::lround(dpi / 0.0254));
    picture.setDotsPerMeterX(dotsPerMeter);
    picture.setDotsPerMeterY(dotsPerMeter);
}

} // namespace IcnsCodec
