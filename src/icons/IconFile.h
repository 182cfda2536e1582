#pragma once

#include "support/Result.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <array>

// One .icns file as ten picture slots. Load delivers the file's pictures in file order, each with
// its pixel size and its resolution (144 dpi for the double-resolution elements, 72 otherwise);
// Save writes the ten slots in order, atomically, so a failed save leaves the old file intact.
// A picture that is still the one the file held for its size is written back as the elements it
// was read from, and a file that listed its elements in a table of contents keeps one.
class IconFile final
{
public:
    static constexpr int kSlots = 10;

    // Reads the file at once when it exists; slots stay empty otherwise.
    explicit IconFile(QString path);

    // Empties all slots, then fills them from the file. A file that cannot be read or is damaged
    // leaves them empty (or holds what could be decoded); LoadProblem says why, in a few lines
    // however many elements were left out (the first few named, the others counted).
    void Load();
    // Every slot must hold a picture.
    Status Save() const;

    const QString& Path() const { return mPath; }
    const QString& LoadProblem() const { return mLoadProblem; }

    std::array<QImage, kSlots> pictures;

private:
    // The elements to write for a picture unchanged since Load; empty for a new or edited one.
    QByteArray keptElements(const QImage& picture) const;

    QString mPath;
    QString mLoadProblem;
    // Every picture read, with the elements it came from.
    QList<QImage> mRead;
    QList<QByteArray> mReadElements;
    bool mTableOfContents = false;
};
