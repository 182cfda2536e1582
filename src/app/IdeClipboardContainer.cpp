/*
 * Builds one clipboard item in memory as tagged binary fields. The field calls append to a single
 * growing buffer; opening a group reserves room for its byte count there and pushes that place on
 * a stack, so groups nest and close innermost first. Bytes then wraps the buffer in header,
 * padding and end mark without changing it, and throws Failure while a group is still open.
 */
#include "app/IdeClipboardContainer.h"

#include "support/Failure.h"

#include <QtEndian>

#include <cstring>

namespace {

// As Bytes writes it: "Blok", block type, item id, a zero and the block length, then 12 zero
// bytes, so 5 * 4 + 12 = 32.
constexpr qsizetype BlockHeaderLength = 32;
constexpr qsizetype PadFieldHeaderLength = 12;
constexpr qsizetype BlockUnit = 1024;

} // namespace

IdeClipboardContainer::IdeClipboardContainer(const char* blockType, quint32 itemId, quint32 firstGroupId)
    : mBlockType(blockType, 4), mItemId(itemId), mNextGroupId(firstGroupId)
{}

void IdeClipboardContainer::AppendTag(QByteArray& out, const char* tag)
{
    if (std::strlen(tag) != 4)
        throw Failure(QStringLiteral("A container tag must be four characters: %1").arg(QLatin1String(tag)));
    out.append(tag, 4);
}

void IdeClipboardContainer::AppendInt(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

void IdeClipboardContainer::Strn(const char* tag, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    AppendTag(mFields, tag);
    AppendTag(mFields, "Strn");
    AppendInt(mFields, quint32(bytes.size()));
    mFields.append(bytes);
    // The count above leaves these spaces out: 5 bytes give a count of 5 and 3 spaces, 8 bytes
    // give no spaces.
    mFields.append((4 - bytes.size() % 4) % 4, ' ');
}

void IdeClipboardContainer::Int(const char* tag, quint32 value)
{
    AppendTag(mFields, tag);
    AppendTag(mFields, "Int ");
    AppendInt(mFields, value);
}

void IdeClipboardContainer::OpenGroup(const char* tag)
{
    AppendTag(mFields, tag);
    AppendTag(mFields, "Grup");
    // An offset, not a pointer, because later appends may move the buffer.
    const qsizetype countAt = mFields.size();
    AppendInt(mFields, 0); // filled in when the group closes
    const quint32 id = mNextGroupId++;
    AppendInt(mFields, id);
    mOpen.push_back(OpenGroupState{countAt, id});
}

void IdeClipboardContainer::CloseGroup()
{
    if (mOpen.empty())
        throw Failure(QStringLiteral("A container group was closed that was not open."));
    const OpenGroupState group = mOpen.back();
    mOpen.pop_back();
    // From the group id up to the closing field.
    const quint32 count = quint32(mFields.size() - (group.CountAt + 4));
    // A group holding one Int counts 4 for its id and 12 for the field, 16 in all; EndG is
    // appended afterwards and not counted.
    qToBigEndian(count, mFields.data() + group.CountAt);
    Int("EndG", group.Id);
}

qsizetype IdeClipboardContainer::UnpaddedBlockLength() const
{
    return BlockHeaderLength + mFields.size();
}

QByteArray IdeClipboardContainer::Bytes() const
{
    if (!mOpen.empty())
        throw Failure(QStringLiteral("A container group was left open."));
    const qsizetype unpadded = UnpaddedBlockLength() + PadFieldHeaderLength;
    // With 1000 bytes of fields, 1044 unpadded bytes become a block of 2048 with 1004 bytes of
    // padding.
    const qsizetype blockLength = (unpadded + BlockUnit - 1) / BlockUnit * BlockUnit;
    const qsizetype padding = blockLength - unpadded;

    QByteArray out;
    out.reserve(20 + blockLength + 4);
    out.append("RbBF", 4);
    AppendInt(out, 1);
    AppendInt(out, 0);
    AppendInt(out, 0);
    AppendInt(out, 20);

    out.append("Blok", 4);
    out.append(mBlockType);
    AppendInt(out, mItemId);
    AppendInt(out, 0);
    AppendInt(out, quint32(blockLength));
    out.append(12, '\0');
    out.append(mFields);
    AppendTag(out, "Padn");
    AppendTag(out, "Padn");
    AppendInt(out, quint32(padding));
    out.append(padding, '*');
    out.append("EOF!", 4);
    return out;
}
