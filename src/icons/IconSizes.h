#pragma once

#include "support/Result.h"

#include <QImage>
#include <QString>

#include <array>

// The ten sizes the Icons pane edits, and the rules that tie pictures to them: which row a
// picture belongs to, how a picture is fitted to a row, and how a save completes missing sizes.
namespace IconSizes {

struct Size
{
    const char* label;
    int pixels;
    int dpi;
};

constexpr int kCount = 10;
constexpr std::array<Size, kCount> kRows = {{{"16", 16, 72},
                                             {"16@2x", 32, 144},
                                             {"32", 32, 72},
                                             {"32@2x", 64, 144},
                                             {"128", 128, 72},
                                             {"128@2x", 256, 144},
                                             {"256", 256, 72},
                                             {"256@2x", 512, 144},
                                             {"512", 512, 72},
                                             {"512@2x", 1024, 144}}};

// One picture per row, or a null image for a missing size.
using Rows = std::array<QImage, kCount>;

// The first row whose pixel width and resolution the picture has, or −1.
int RowFor(const QImage& picture);

// The pictures of a file's slots placed on their rows, slot by slot (a later slot wins a row);
// pictures of no row's size are left out.
Rows Matched(const std::array<QImage, kCount>& slots);

// The source stretched over the row's square (aspect ratio not kept), at the row's resolution.
QImage FittedToRow(const QImage& source, int row);

// What a save writes, slot n for row n: a present row's own picture; a missing row drawn from
// the nearest higher row that held a picture when the save began (never from a generated one),
// or a 1 × 1 placeholder when no higher row holds one.
std::array<QImage, kCount> FilledForSave(const Rows& rows);

// Writes the rows to the icon file at path (missing sizes filled in) and, when that worked,
// puts what was written back on the rows. A failed save leaves the rows and the old file as
// they were.
Status SaveRows(const QString& path, Rows& rows);

// The rows of the icon file at path: all missing when it does not exist or cannot be read. A file
// that cannot be read, is damaged or holds pictures that could not be decoded gives what could be
// read, and `problem` (when given) says what is wrong; it is emptied for a sound file.
Rows LoadRows(const QString& path, QString* problem = nullptr);

} // namespace IconSizes
