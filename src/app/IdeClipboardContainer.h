#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// Writes one item of the IDE's clipboard container: a 20-byte header ("RbBF", version 1), one
// block of tagged fields, and "EOF!". Integers are 4 bytes, big-endian; tags and types are four
// ASCII characters. The block ends with a "Padn" field that brings its length up to the next
// multiple of 1024 bytes.
class IdeClipboardContainer final
{
public:
    // blockType: "BSsc" (build script) or "pObj" (class). Groups are numbered from firstGroupId,
    // in the order they open.
    IdeClipboardContainer(const char* blockType, quint32 itemId, quint32 firstGroupId = 0);

    // "Strn": byte count, the UTF-8 bytes, spaces up to a multiple of 4.
    void Strn(const char* tag, const QString& text);
    // "Int ": one integer.
    void Int(const char* tag, quint32 value);
    // "Grup": byte count and group id, the fields up to CloseGroup, then "EndG" with the id.
    void OpenGroup(const char* tag);
    void CloseGroup();

    // The whole container. Every group must be closed.
    QByteArray Bytes() const;

    // The length the block has so far, before its padding.
    qsizetype UnpaddedBlockLength() const;

private:
    static void AppendTag(QByteArray& out, const char* tag);
    static void AppendInt(QByteArray& out, quint32 value);

    QByteArray mBlockType;
    quint32 mItemId;
    quint32 mNextGroupId;
    QByteArray mFields;
    struct OpenGroupState
    {
        qsizetype CountAt; // where the group's byte count goes in mFields
        quint32 Id;
    };
    std::vector<OpenGroupState> mOpen;
};
