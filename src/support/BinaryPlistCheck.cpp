/*
 * Checks the structure of a binary property list without building its values. BinaryShape reads
 * the trailer, then walks the objects reachable from the root, using inspect to bound each one
 * before its bytes or references are used. The walk keeps its own stack of open containers instead
 * of recursing, and a memo per object lets a shared object be walked once yet counted at every
 * reference. It stops at the first damage, cycle, excessive depth or excessive node count; objects
 * that nothing refers to are not looked at.
 */
#include "support/BinaryPlistCheck.h"

#include <QString>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace {

Status binaryFailure(const QString& why)
{
    return Status::failure(QStringLiteral("The binary property list is damaged: %1.").arg(why));
}

Status tooDeep()
{
    return Status::failure(QStringLiteral("The property list is nested too deeply."));
}

// Takes 1 to 8 bytes, most significant first: 01 02 gives 258. The caller must know that they lie
// inside the data.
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
    const unsigned char* bytes = nullptr; // what follows the marker and the count
    std::uint64_t count = 0;
    const unsigned char* refs = nullptr;
    std::uint64_t refCount = 0;
    std::uint64_t keyCount = 0; // a dictionary's references start with its keys
};

// libplist reads keys as C strings and fails an assertion when one is not a string or holds a
// NUL character.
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

class BinaryShape
{
public:
    BinaryShape(const unsigned char* data, std::size_t size) : mData(data), mSize(size) {}

    Status check(int maxDepth, std::uint64_t maxNodes);

private:
    // A container still being walked. next is the position of the reference to read next; height
    // and weight start at 1 for the container itself and grow as children finish.
    struct Frame
    {
        std::uint64_t index;
        BinaryObject object;
        std::uint64_t next = 0;
        std::uint32_t height = 1;
        std::uint32_t weight = 1;
    };
    // What is known of an object, by index. height counts container levels, 0 for a scalar; weight
    // counts nodes with shared objects repeated.
    struct Memo
    {
        std::uint32_t weight = 0;
        std::uint16_t height = 0;
        std::uint8_t state = 0; // 0 not seen, 1 on the current path, 2 done
    };

    bool inspect(std::uint64_t index, BinaryObject& out) const;

    const unsigned char* mData;
    std::size_t mSize;
    int mOffsetSize = 0;
    int mRefSize = 0;
    std::uint64_t mCount = 0;
    std::uint64_t mTableAt = 0;
};

// Checks that the object lies inside the object area and, for a container, finds its references.
bool BinaryShape::inspect(std::uint64_t index, BinaryObject& out) const
{
    const std::uint64_t offset = readBigEndian(mData + mTableAt + index * mOffsetSize, mOffsetSize);
    if (offset < 8 || offset >= mTableAt)
        return false;
    const unsigned char* p = mData + offset;
    const unsigned char* limit = mData + mTableAt;
    const unsigned type = *p >> 4;
    const unsigned info = *p & 0x0F;
    ++p;
    // Compares with the bytes left rather than advancing p, so a huge count cannot overflow the
    // pointer.
    const auto fits = [&](std::uint64_t bytes) { return bytes <= static_cast<std::uint64_t>(limit - p); };
    std::uint64_t count = info;
    if (info == 0x0F && (type == 0x4 || type == 0x5 || type == 0x6 || type == 0xA || type == 0xD)) {
        // A long count follows as an integer object of 1, 2, 4 or 8 bytes.
        if (!fits(1) || (*p >> 4) != 0x1 || (*p & 0x0F) > 3)
            return false;
        // The low nibble is a power of two: 5F 10 14 is an ASCII string whose count takes 1 byte
        // and is 20.
        const int bytes = 1 << (*p & 0x0F);
        ++p;
        if (!fits(static_cast<std::uint64_t>(bytes)))
            return false;
        count = readBigEndian(p, bytes);
        p += bytes;
    }
    out = {};
    out.type = type;
    out.bytes = p;
    out.count = count;
    switch (type) {
    case 0x0: // null, false, true, fill
        return info == 0x0 || info == 0x8 || info == 0x9 || info == 0xF;
    case 0x1: // integer of 2^info bytes
        return info <= 4 && fits(1ULL << info);
    case 0x2: // real
        return info <= 3 && fits(1ULL << info);
    case 0x3: // date
        return info == 3 && fits(8);
    case 0x4: // data
    case 0x5: // ASCII string
        return fits(count);
    case 0x6: // UTF-16 string
        // The count is in 16-bit units, so doubling it must not wrap round to a small number that
        // fits.
        return count <= std::numeric_limits<std::uint64_t>::max() / 2 && fits(count * 2);
    case 0x8: // UID
        return fits(info + 1ULL);
    case 0xA:   // array
    case 0xD: { // dictionary: the key references, then the value references
        const std::uint64_t perEntry = type == 0xD ? 2 : 1;
        // Divides instead of multiplying, which could overflow. With 100 bytes left and 2-byte
        // references, a dictionary may have at most 25 entries.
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

// Validates the trailer in an order where each test relies on the ones before it, then walks depth
// first from the root.
Status BinaryShape::check(int maxDepth, std::uint64_t maxNodes)
{
    constexpr std::size_t headerSize = 8;
    constexpr std::size_t trailerSize = 32;
    if (mSize < headerSize + 1 + trailerSize || std::memcmp(mData, "bplist", 6) != 0)
        return binaryFailure(QStringLiteral("it is too short"));
    const unsigned char* trailer = mData + mSize - trailerSize;
    mOffsetSize = trailer[6];
    mRefSize = trailer[7];
    mCount = readBigEndian(trailer + 8, 8);
    const std::uint64_t root = readBigEndian(trailer + 16, 8);
    mTableAt = readBigEndian(trailer + 24, 8);
    const std::uint64_t tableEnd = mSize - trailerSize;
    if (mOffsetSize < 1 || mOffsetSize > 8 || mRefSize < 1 || mRefSize > 8)
        return binaryFailure(QStringLiteral("the trailer gives impossible sizes"));
    // Also refuses a list with no objects, as no root is below 0.
    if (root >= mCount)
        return binaryFailure(QStringLiteral("the root object does not exist"));
    // The sizes are known to be at least 1 here, so the division is valid. It also keeps mCount
    // below the size of the data, which bounds the memo allocated next.
    if (mTableAt < headerSize || mTableAt >= tableEnd ||
        mCount > (tableEnd - mTableAt) / static_cast<std::uint64_t>(mOffsetSize))
        return binaryFailure(QStringLiteral("the offset table does not fit"));

    // One below the largest value at most, so that nodeLimit + 1, where absorb caps a weight,
    // still fits in 32 bits.
    const std::uint32_t nodeLimit =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(maxNodes, std::numeric_limits<std::uint32_t>::max() - 1));
    // The upper bound keeps each height within the 16 bits Memo has for it.
    const auto depthLimit = static_cast<std::size_t>(std::clamp(maxDepth, 1, 65535));
    std::vector<Memo> memo(mCount);
    std::vector<Frame> path;

    // Folds a finished child into the container on top of the path.
    const auto absorb = [&](std::uint64_t child) -> Status {
        Frame& top = path.back();
        if (path.size() + memo[child].height > depthLimit)
            return tooDeep();
        top.height = std::max<std::uint32_t>(top.height, memo[child].height + 1U);
        top.weight = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(static_cast<std::uint64_t>(top.weight) + memo[child].weight, nodeLimit + 1ULL));
        if (top.weight > nodeLimit)
            return Status::failure(QStringLiteral("The property list is too large."));
        return {};
    };
    // Starts on an object: a scalar is finished at once, a container goes on the path.
    const auto enter = [&](std::uint64_t index) -> Status {
        BinaryObject object;
        if (!inspect(index, object))
            return binaryFailure(QStringLiteral("object %1 is malformed or lies outside the data").arg(index));
        if (object.refs == nullptr) {
            memo[index] = {1, 0, 2};
            return path.empty() ? Status() : absorb(index);
        }
        if (path.size() >= depthLimit)
            return tooDeep();
        memo[index].state = 1;
        path.push_back({index, object});
        return {};
    };

    // A scalar root leaves the path empty, so the loop is skipped and the list accepted.
    if (Status s = enter(root); !s)
        return s;
    while (!path.empty()) {
        Frame& top = path.back();
        if (top.next < top.object.refCount) {
            const std::uint64_t child = readBigEndian(top.object.refs + top.next * mRefSize, mRefSize);
            // Advanced before enter, whose push_back can move the frames and leave top dangling.
            ++top.next;
            if (child >= mCount)
                return binaryFailure(QStringLiteral("a reference names no object"));
            if (memo[child].state == 1)
                return binaryFailure(QStringLiteral("an object contains itself"));
            // next has already moved on, so 1 to keyCount means that a key was just read. Keys are
            // tested at every reference, because the same object may have been finished earlier as
            // a value, where any type is allowed.
            if (top.next <= top.object.keyCount) {
                BinaryObject key;
                if (!inspect(child, key) || !isUsableKey(key))
                    return binaryFailure(QStringLiteral("a dictionary key is not a usable string"));
            }
            const Status s = memo[child].state == 2 ? absorb(child) : enter(child);
            if (!s)
                return s;
            continue;
        }
        // A copy, because pop_back destroys the frame that top refers to.
        const Frame done = top;
        path.pop_back();
        memo[done.index] = {done.weight, static_cast<std::uint16_t>(done.height), 2};
        if (!path.empty()) {
            if (Status s = absorb(done.index); !s)
                return s;
        }
    }
    return {};
}

} // namespace

namespace BinaryPlistCheck {

// The data is borrowed for the call. A maxDepth outside 1 to 65535 is moved to the nearer bound.
Status Check(const char* data, std::size_t size, int maxDepth, std::uint64_t maxNodes)
{
    return BinaryShape(reinterpret_cast<const unsigned char*>(data), size).check(maxDepth, maxNodes);
}

} // namespace BinaryPlistCheck
