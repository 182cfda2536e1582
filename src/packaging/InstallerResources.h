#pragma once

#include "icons/PictureReader.h"
#include "support/Result.h"

#include <QByteArray>
#include <QString>

class QImage;

// The folder "InstallerResources" of a project package: the installer's four texts as RTF and
// its background as PNG. Every write goes through a save file, so a failure never leaves half a
// file; names are fixed, and a folder that is a link is refused, so nothing lands outside the
// package.
namespace InstallerResources {

inline const QString Welcome = QStringLiteral("Welcome.rtf");
inline const QString ReadMe = QStringLiteral("ReadMe.rtf");
inline const QString License = QStringLiteral("License.rtf");
inline const QString Conclusion = QStringLiteral("Conclusion.rtf");
inline const QString Background = QStringLiteral("Background.png");

// The folder inside the package, made when missing.
Result<QString> Folder(const QString& packagePath);
// The file's bytes; empty for a missing file, a failure for one that cannot be read or is a link.
Result<QByteArray> Read(const QString& folder, const QString& name);
Status Write(const QString& folder, const QString& name, const QByteArray& bytes);
// Removing a file that is not there succeeds.
Status Remove(const QString& folder, const QString& name);

// The largest PNG file WriteBackground makes of a picture of width × height pixels: every pixel
// stored in four bytes with a filter byte a row, deflate's stored blocks (what it falls back to for
// bytes that do not compress; zlib ends a block every 16 KiB of them at worst), the IDAT chunks
// around them, and the header and resolution chunks with room for a colour profile.
constexpr qint64 MaxBackgroundBytes(qint64 width, qint64 height)
{
    const qint64 rows = height * (1 + 4 * width);
    const qint64 deflated = 2 + rows + 5 * (rows / 16383 + 1) + 4;
    const qint64 chunks = 12 * (deflated / 8192 + 1);
    const qint64 metadata = 128 * 1024;
    return 8 + deflated + chunks + metadata;
}
// What a saved background may weigh: what the writer can make of any picture PictureReader
// accepts, whose worst case is the tallest one (a filter byte for each of its rows).
constexpr qint64 kMaxBackgroundBytes =
    MaxBackgroundBytes(PictureReader::kMaxPixels / PictureReader::kMaxEdge, PictureReader::kMaxEdge);
static_assert(kMaxBackgroundBytes > PictureReader::kMaxBytes);

// The background as WriteBackground writes it: a compressed PNG file (PNG is lossless at every
// level). Meant for a worker thread: it takes a while for a large picture.
Result<QByteArray> EncodeBackground(const QImage& picture);
Status WriteBackground(const QString& folder, const QImage& picture);
// The saved background's path: empty when there is none, a failure for a link or a file larger
// than anything WriteBackground makes (told without reading it). Cheap: only the folder is asked.
Result<QString> BackgroundFile(const QString& folder);
// The picture of the background file at path, read within kMaxBackgroundBytes and decoded within
// PictureReader's size limits. Meant for a worker thread.
Result<QImage> ReadBackground(const QString& path);

} // namespace InstallerResources
