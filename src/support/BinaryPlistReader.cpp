#include "support/BinaryPlistReader.h"

#include <QDateTime>
#include <QString>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Property-list dates count seconds from 2001-01-01T00:00:00Z.
constexpr qint64 ReferenceDateMSecs = 978307200LL * 1000;

Status damaged(const QString& why)
{
    return Status::failure(QStringLiteral("The binary property list is damaged: %1.").arg(why));
}

Status tooDeep()
{
    return Status::failure(QStringLiteral("The property list is nested too deeply."));
}

std::uint64_t readBigEndian(const unsigned char* p, int bytes)
{
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | p[i];
    return v;
}

// One object of a binary property list: the references it holds (none for a scalar).
struct BinaryObject
{
    unsigned type = 0;                    // the high nibble of the marker
    unsigned info = 0;                    // the low nibble
    const unsigned char* bytes = nullptr; // what follows the marker and the count
    std::uint64_t count = 0;
    const unsigned char* refs = nullptr;
    std::uint64_t refCount = 0;
    std::uint64_t keyCount = 0; // a dictionary's references start with its keys
};

// Keys are strings without a NUL character (a NUL would end the key early).
bool isUsableKey(const BinaryObject& key)
{
    if (key.type == 0x5)
        return !std::memchr(key.bytes, 0, key.count);
    if (key.type != 0x6)
        return false;
    for (std::uint64_t i = 0; i < key.count; ++i) {
        if (key.bytes[2 * i] == 0 && key.bytes[2 * i + 1] == 0)
            return false;
    }
    return true;
}

// A string ends at its first NUL character: the XML form cannot hold one, and these readers have
// always cut the text there.
QString asciiString(const BinaryObject& o)
{
    const auto* s = reinterpret_cast<const char*>(o.bytes);
    const void* nul = std::memchr(s, 0, o.count);
    return QString::fromUtf8(s, nul ? static_cast<const char*>(nul) - s : static_cast<qsizetype>(o.count));
}

QString utf16String(const BinaryObject& o)
{
    QString s(static_cast<qsizetype>(o.count), Qt::Uninitialized);
    auto* out = reinterpret_cast<char16_t*>(s.data());
    for (std::uint64_t i = 0; i < o.count; ++i) {
        const auto c = static_cast<char16_t>((o.bytes[2 * i] << 8) | o.bytes[2 * i + 1]);
        if (c == 0) {
            s.truncate(static_cast<qsizetype>(i));
            break;
        }
        out[i] = c;
    }
    return s;
}

// Seconds since the reference date, kept to the millisecond; false outside the years 1 to 9999,
// which the XML form cannot write.
bool dateValue(const unsigned char* p, PlistValue& out)
{
    const double seconds = std::bit_cast<double>(readBigEndian(p, 8));
    if (!(std::fabs(seconds) < 1e12))
        return false;
    const double whole = std::trunc(seconds);
    const qint64 msecs = static_cast<qint64>(whole) * 1000 + static_cast<qint64>((seconds - whole) * 1e6) / 1000;
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(ReferenceDateMSecs + msecs, Qt::UTC);
    const int year = date.date().year();
    if (year < 1 || year > 9999)
        return false;
    out = PlistValue::date(date);
    return true;
}

class Reader
{
public:
    explicit Reader(std::string_view bytes)
        : mData(reinterpret_cast<const unsigned char*>(bytes.data())), mSize(bytes.size())
    {}

    Status read(int maxDepth, std::uint64_t maxNodes);
    const PlistValue& root() const { return mDone.back(); }

private:
    // A container being filled: its elements arrive one at a time as the walk comes back up.
    struct Frame
    {
        std::uint64_t index = 0;
        BinaryObject object;
        std::uint64_t next = 0;
        std::uint32_t height = 1;
        std::uint32_t weight = 1;
        QList<QString> keys;
        PlistValue::Array array;
        PlistValue::Dict dict;
    };
    struct Memo
    {
        std::uint32_t weight = 0;
        std::uint32_t slot = 0; // in mDone
        std::uint16_t height = 0;
        std::uint8_t state = 0; // 0 not seen, 1 on the current path, 2 done
    };

    bool inspect(std::uint64_t index, BinaryObject& out) const;
    bool scalar(const BinaryObject& object, PlistValue& out) const;
    void done(std::uint64_t index, PlistValue value, std::uint32_t weight, std::uint32_t height);

    const unsigned char* mData;
    std::size_t mSize;
    int mOffsetSize = 0;
    int mRefSize = 0;
    std::uint64_t mCount = 0;
    std::uint64_t mTableAt = 0;
    std::vector<Memo> mMemo;
    std::vector<PlistValue> mDone; // every finished object, converted once
};

// Checks that the object lies inside the object area and, for a container, finds its references.
bool Reader::inspect(std::uint64_t index, BinaryObject& out) const
{
    const std::uint64_t offset = readBigEndian(mData + mTableAt + index * mOffsetSize, mOffsetSize);
    if (offset < 8 || offset >= mTableAt)
        return false;
    const unsigned char* p = mData + offset;
    const unsigned char* limit = mData + mTableAt;
    const unsigned type = *p >> 4;
    const unsigned info = *p & 0x0F;
    ++p;
    const auto fits = [&](std::uint64_t bytes) { return bytes <= static_cast<std::uint64_t>(limit - p); };
    std::uint64_t count = info;
    if (info == 0x0F && (type == 0x4 || type == 0x5 || type == 0x6 || type == 0xA || type == 0xD)) {
        // A long count follows as an integer object of 1, 2, 4 or 8 bytes.
        if (!fits(1) || (*p >> 4) != 0x1 || (*p & 0x0F) > 3)
            return false;
        const int bytes = 1 << (*p & 0x0F);
        ++p;
        if (!fits(static_cast<std::uint64_t>(bytes)))
            return false;
        count = readBigEndian(p, bytes);
        p += bytes;
    }
    out = {};
    out.type = type;
    out.info = info;
    out.bytes = p;
    out.count = count;
    switch (type) {
    case 0x0: // false, true (a null object stands for no value, which a list cannot hold)
        return info == 0x8 || info == 0x9;
    case 0x1: // integer of 1, 2, 4, 8 or 16 bytes
        return info <= 4 && fits(1ULL << info);
    case 0x2: // real of 4 or 8 bytes
        return (info == 2 || info == 3) && fits(1ULL << info);
    case 0x3: // date
        return info == 3 && fits(8);
    case 0x4: // data
    case 0x5: // ASCII string
        return fits(count);
    case 0x6: // UTF-16 string
        return count <= std::numeric_limits<std::uint64_t>::max() / 2 && fits(count * 2);
    case 0x8: // UID of 1 to 4 bytes
        return info <= 3 && fits(info + 1ULL);
    case 0xA:   // array
    case 0xD: { // dictionary: the key references, then the value references
        const std::uint64_t perEntry = type == 0xD ? 2 : 1;
        if (count > static_cast<std::uint64_t>(limit - p) / (perEntry * mRefSize))
            return false;
        out.refs = p;
        out.refCount = count * perEntry;
        out.keyCount = type == 0xD ? count : 0;
        return true;
    }
    default:
        return false;
    }
}

// The value of an object without references (inspected before); false for a date the values
// cannot hold.
bool Reader::scalar(const BinaryObject& o, PlistValue& out) const
{
    switch (o.type) {
    case 0x0:
        out = PlistValue::boolean(o.info == 0x9);
        return true;
    case 0x1: {
        // Up to four bytes are unsigned, eight bytes signed; of sixteen, the low eight are an
        // unsigned value (larger ones are written only for those above the signed range).
        if (o.info == 4) {
            out = PlistValue::unsignedInteger(readBigEndian(o.bytes + 8, 8));
            return true;
        }
        const std::uint64_t v = readBigEndian(o.bytes, 1 << o.info);
        out = PlistValue::integer(static_cast<qint64>(v));
        return true;
    }
    case 0x2:
        out = PlistValue::real(o.info == 2 ? static_cast<double>(std::bit_cast<float>(
                                                 static_cast<std::uint32_t>(readBigEndian(o.bytes, 4))))
                                           : std::bit_cast<double>(readBigEndian(o.bytes, 8)));
        return true;
    case 0x3:
        return dateValue(o.bytes, out);
    case 0x4:
        out = PlistValue::data(QByteArray(reinterpret_cast<const char*>(o.bytes), static_cast<qsizetype>(o.count)));
        return true;
    case 0x5:
        out = PlistValue::string(asciiString(o));
        return true;
    case 0x6:
        out = PlistValue::string(utf16String(o));
        return true;
    case 0x8:
        // A UID of a keyed archive reads as the platform's XML form of it.
        out = PlistValue::dictionary(
            {{QStringLiteral("CF$UID"), PlistValue::integer(static_cast<qint64>(readBigEndian(o.bytes, o.info + 1)))}});
        return true;
    default:
        return false;
    }
}

void Reader::done(std::uint64_t index, PlistValue value, std::uint32_t weight, std::uint32_t height)
{
    mMemo[index] = {weight, static_cast<std::uint32_t>(mDone.size()), static_cast<std::uint16_t>(height), 2};
    mDone.push_back(std::move(value));
}

Status Reader::read(int maxDepth, std::uint64_t maxNodes)
{
    constexpr std::size_t headerSize = 8;
    constexpr std::size_t trailerSize = 32;
    if (mSize < headerSize + 1 + trailerSize || std::memcmp(mData, "bplist00", headerSize) != 0)
        return damaged(QStringLiteral("it is too short or of an unknown version"));
    const unsigned char* trailer = mData + mSize - trailerSize;
    mOffsetSize = trailer[6];
    mRefSize = trailer[7];
    mCount = readBigEndian(trailer + 8, 8);
    const std::uint64_t root = readBigEndian(trailer + 16, 8);
    mTableAt = readBigEndian(trailer + 24, 8);
    const std::uint64_t tableEnd = mSize - trailerSize;
    if (mOffsetSize < 1 || mOffsetSize > 8 || mRefSize < 1 || mRefSize > 8)
        return damaged(QStringLiteral("the trailer gives impossible sizes"));
    if (root >= mCount)
        return damaged(QStringLiteral("the root object does not exist"));
    if (mTableAt < headerSize || mTableAt >= tableEnd ||
        mCount > (tableEnd - mTableAt) / static_cast<std::uint64_t>(mOffsetSize))
        return damaged(QStringLiteral("the offset table does not fit"));
    if (mCount >= std::numeric_limits<std::uint32_t>::max())
        return Status::failure(QStringLiteral("The property list is too large."));

    const std::uint32_t nodeLimit =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(maxNodes, std::numeric_limits<std::uint32_t>::max() - 1));
    const auto depthLimit = static_cast<std::size_t>(std::clamp(maxDepth, 1, 65535));
    mMemo.assign(mCount, Memo());
    // At most one value per object; growing step by step would copy them over and over.
    mDone.reserve(mCount);
    std::vector<Frame> path;

    // Folds a finished child into the container on top of the path.
    const auto absorb = [&](std::uint64_t child) -> Status {
        Frame& top = path.back();
        const Memo& memo = mMemo[child];
        if (path.size() + memo.height > depthLimit)
            return tooDeep();
        top.height = std::max<std::uint32_t>(top.height, memo.height + 1U);
        top.weight = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(static_cast<std::uint64_t>(top.weight) + memo.weight, nodeLimit + 1ULL));
        if (top.weight > nodeLimit)
            return Status::failure(QStringLiteral("The property list is too large."));
        const PlistValue& value = mDone[memo.slot];
        if (top.object.type == 0xA) {
            top.array.append(value);
        } else if (top.next <= top.object.keyCount) {
            top.keys.append(value.toString());
        } else {
            // Keys mostly arrive in sorted order, which makes the end the right place to insert.
            top.dict.insert(top.dict.cend(), top.keys.at(static_cast<qsizetype>(top.next - top.object.keyCount - 1)),
                            value);
        }
        return {};
    };
    // Starts on an object: a scalar is finished at once, a container goes on the path.
    const auto enter = [&](std::uint64_t index) -> Status {
        BinaryObject object;
        if (!inspect(index, object))
            return damaged(QStringLiteral("object %1 is malformed or lies outside the data").arg(index));
        if (object.refs == nullptr) {
            PlistValue value;
            if (!scalar(object, value))
                return damaged(QStringLiteral("object %1 holds a date out of range").arg(index));
            done(index, std::move(value), 1, 0);
            return path.empty() ? Status() : absorb(index);
        }
        if (path.size() >= depthLimit)
            return tooDeep();
        mMemo[index].state = 1;
        Frame frame;
        frame.index = index;
        frame.object = object;
        if (object.type == 0xA)
            frame.array.reserve(static_cast<qsizetype>(object.count));
        else
            frame.keys.reserve(static_cast<qsizetype>(object.count));
        path.push_back(std::move(frame));
        return {};
    };

    if (Status s = enter(root); !s)
        return s;
    while (!path.empty()) {
        Frame& top = path.back();
        if (top.next < top.object.refCount) {
            const std::uint64_t child = readBigEndian(top.object.refs + top.next * mRefSize, mRefSize);
            ++top.next;
            if (child >= mCount)
                return damaged(QStringLiteral("a reference names no object"));
            if (mMemo[child].state == 1)
                return damaged(QStringLiteral("an object contains itself"));
            if (top.next <= top.object.keyCount) {
                BinaryObject key;
                if (!inspect(child, key) || !isUsableKey(key))
                    return damaged(QStringLiteral("a dictionary key is not a usable string"));
            }
            const Status s = mMemo[child].state == 2 ? absorb(child) : enter(child);
            if (!s)
                return s;
            continue;
        }
        Frame finished = std::move(top);
        path.pop_back();
        done(finished.index,
             finished.object.type == 0xA ? PlistValue::array(std::move(finished.array))
                                         : PlistValue::dictionary(std::move(finished.dict)),
             finished.weight, finished.height);
        if (!path.empty()) {
            if (Status s = absorb(finished.index); !s)
                return s;
        }
    }
    return {};
}

} // namespace

namespace BinaryPlistReader {

Result<PlistValue> Read(std::string_view bytes, int maxDepth, std::uint64_t maxNodes)
{
    Reader reader(bytes);
    if (const Status s = reader.read(maxDepth, maxNodes); !s)
        return Result<PlistValue>::failure(s.error());
    return reader.root();
}

} // namespace BinaryPlistReader
