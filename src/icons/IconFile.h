#pragma once

#include "support/Result.h"

#include <QImage>
#include <QString>

#include <array>

// One .icns file as ten picture slots. Load delivers the file's pictures in file order, each with
// its pixel size and its resolution (144 dpi for the double-resolution elements, 72 otherwise);
// Save writes the ten slots in order, atomically, so a failed save leaves the old file intact.
class IconFile final
{
public:
    static constexpr int kSlots = 10;

    // Reads the file at once when it exists; slots stay empty otherwise.
    explicit IconFile(QString path);

    // Empties all slots, then fills them from the file. A file that cannot be read or is damaged
    // leaves them empty (or holds what could be decoded); LoadProblem says why.
    void Load();
    // Every slot must hold a picture.
    Status Save() const;

    const QString& Path() const { return mPath; }
    const QString& LoadProblem() const { return mLoadProblem; }

    std::array<QImage, kSlots> pictures;

private:
    QString mPath;
    QString mLoadProblem;
};
