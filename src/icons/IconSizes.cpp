/*
 * Sorts pictures into size rows by pixel width and resolution, and carries the rows to and from an
 * IconFile. Saving fills every gap first, then sorts what was written back into the rows, so the
 * caller sees the filled-in sizes too.
 */
#include "icons/IconSizes.h"

#include "icons/IcnsCodec.h"
#include "icons/IconFile.h"

#include <QFileInfo>

namespace IconSizes {

int RowFor(const QImage& picture)
{
    if (picture.isNull())
        return -1;
    const int dpi = IcnsCodec::Resolution(picture);
    for (int row = 0; row < kCount; ++row)
        if (kRows[row].pixels == picture.width() && kRows[row].dpi == dpi)
            return row;
    return -1;
}

Rows Matched(const std::array<QImage, kCount>& slots)
{
    Rows rows;
    for (const QImage& picture : slots) {
        const int row = RowFor(picture);
        // Pictures that fit no row are dropped; when two fit the same row, the later slot wins.
        if (row >= 0)
            rows[static_cast<std::size_t>(row)] = picture;
    }
    return rows;
}

QImage FittedToRow(const QImage& source, int row)
{
    const Size& size = kRows.at(static_cast<std::size_t>(row));
    QImage fitted = source.convertToFormat(QImage::Format_ARGB32)
                        .scaled(size.pixels, size.pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    IcnsCodec::SetResolution(fitted, size.dpi);
    return fitted;
}

std::array<QImage, kCount> FilledForSave(const Rows& rows)
{
    std::array<QImage, kCount> slots;
    const QImage* last = nullptr;
    // Going down from the last row, a gap takes the nearest picture after it: with only rows 9 and
    // 4 present, 8 to 5 are scaled from 9 and 3 to 0 from 4. Gaps after the last picture get a
    // transparent pixel, because IconFile refuses to save a null slot.
    for (int n = kCount - 1; n >= 0; --n) {
        const QImage& present = rows[static_cast<std::size_t>(n)];
        if (!present.isNull()) {
            slots[static_cast<std::size_t>(n)] = present;
            last = &present;
        } else if (last) {
            slots[static_cast<std::size_t>(n)] = FittedToRow(*last, n);
        } else {
            QImage placeholder(1, 1, QImage::Format_ARGB32);
            placeholder.fill(Qt::transparent);
            slots[static_cast<std::size_t>(n)] = placeholder;
        }
    }
    return slots;
}

Status SaveRows(const QString& path, Rows& rows)
{
    // Constructing the IconFile reads the existing file, which gives Save the elements it can keep
    // for unchanged pictures.
    IconFile file(path);
    file.pictures = FilledForSave(rows);
    const Status saved = file.Save();
    if (saved)
        rows = Matched(file.pictures);
    return saved;
}

Rows LoadRows(const QString& path, QString* problem)
{
    if (problem)
        problem->clear();
    if (!QFileInfo::exists(path))
        return {};
    const IconFile file(path);
    if (problem)
        *problem = file.LoadProblem();
    return Matched(file.pictures);
}

} // namespace IconSizes
