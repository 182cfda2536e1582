/*
 * Packs a file's path and identity into bytes, and turns such bytes back into a path checked
 * against the disk. Creating cleans the path, asks stat for device and inode, then encodes;
 * resolving decodes first, then calls stat on the stored path and compares. Encoder and decoder
 * share no field table, so a change to the order of fields in one must be made in the other.
 * Decoding moves a cursor through the input, and the first failed read ends it.
 */
#include "support/Bookmark.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QtEndian>

#include <cerrno>
#include <sys/stat.h>

namespace {

constexpr char Magic[4] = {'K', 'S', 'B', 'M'};
constexpr quint16 Version = 1;

void appendField(QByteArray& out, const QByteArray& field)
{
    char size[4];
    qToBigEndian(quint32(field.size()), size);
    out.append(size, 4);
    out.append(field);
}

QByteArray u64Field(std::uint64_t value)
{
    char bytes[8];
    qToBigEndian(quint64(value), bytes);
    return QByteArray(bytes, 8);
}

// Walks the fields of a bookmark; every read is checked against what is left of the input.
class FieldReader
{
public:
    // The array is held by reference and the views handed out point into it, so it must outlive
    // both the reader and the views.
    explicit FieldReader(const QByteArray& bytes) : mBytes(bytes) {}

    bool take(qsizetype size, QByteArrayView* out)
    {
        // Comparing with the remainder, instead of adding size to mAt, cannot overflow. Where
        // qsizetype has 32 bits, a stored length of 2^31 or more turns negative, which the first
        // test catches.
        if (size < 0 || size > mBytes.size() - mAt)
            return false;
        *out = QByteArrayView(mBytes.constData() + mAt, size);
        mAt += size;
        return true;
    }
    bool field(QByteArrayView* out)
    {
        QByteArrayView size;
        if (!take(4, &size))
            return false;
        return take(qsizetype(qFromBigEndian<quint32>(size.data())), out);
    }
    bool atEnd() const { return mAt == mBytes.size(); }

private:
    const QByteArray& mBytes;
    qsizetype mAt = 0;
};

bool readU64(FieldReader& reader, std::uint64_t* value)
{
    QByteArrayView field;
    if (!reader.field(&field) || field.size() != 8)
        return false;
    *value = qFromBigEndian<quint64>(field.data());
    return true;
}

bool readFlag(FieldReader& reader, bool* value)
{
    QByteArrayView field;
    // The cast matters where char is signed: byte 0xFF would be -1 there and get past the upper
    // limit.
    if (!reader.field(&field) || field.size() != 1 || quint8(field[0]) > 1)
        return false;
    *value = field[0] == 1;
    return true;
}

// Cleaning must leave the path unchanged, so "/a/../b" and "/a/" are refused. A NUL would cut the
// name short once it reaches stat as a C string.
bool isCleanAbsolutePath(const QString& path)
{
    return path.startsWith(QLatin1Char('/')) && QDir::cleanPath(path) == path && !path.contains(QChar(0));
}

QString damaged()
{
    return QStringLiteral("The bookmark data is damaged.");
}

} // namespace

// With the path "/tmp" the result is 48 bytes: 6 for magic and version, 8 for the path, 12 for
// each number and 5 for each flag.
QByteArray EncodeBookmark(const BookmarkData& data)
{
    QByteArray out(Magic, 4);
    char version[2];
    qToBigEndian(Version, version);
    out.append(version, 2);
    appendField(out, data.path.toUtf8());
    appendField(out, u64Field(data.device));
    appendField(out, u64Field(data.inode));
    appendField(out, QByteArray(1, data.isDirectory ? 1 : 0));
    appendField(out, QByteArray(1, data.securityScope ? 1 : 0));
    return out;
}

Result<BookmarkData> DecodeBookmark(const QByteArray& bytes)
{
    FieldReader reader(bytes);
    QByteArrayView magic;
    if (!reader.take(4, &magic) || magic != QByteArrayView(Magic, 4))
        return Result<BookmarkData>::failure(QStringLiteral("The data is not a bookmark."));
    QByteArrayView version;
    if (!reader.take(2, &version))
        return Result<BookmarkData>::failure(damaged());
    if (qFromBigEndian<quint16>(version.data()) != Version)
        return Result<BookmarkData>::failure(
            QStringLiteral("The bookmark was made by another version of the program."));

    BookmarkData data;
    QByteArrayView path;
    if (!reader.field(&path))
        return Result<BookmarkData>::failure(damaged());
    // Stateless makes a character cut off at the end count as an error instead of waiting for more
    // input. hasError has an answer only once the conversion has run.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    data.path = utf8(path);
    if (utf8.hasError() || !isCleanAbsolutePath(data.path))
        return Result<BookmarkData>::failure(QStringLiteral("The bookmark does not hold a valid absolute path."));
    // The tests run left to right, which keeps the reads in the encoder's order; atEnd must come
    // last, to refuse extra bytes.
    if (!readU64(reader, &data.device) || !readU64(reader, &data.inode) || !readFlag(reader, &data.isDirectory) ||
        !readFlag(reader, &data.securityScope) || !reader.atEnd())
        return Result<BookmarkData>::failure(damaged());
    return data;
}

QByteArray CreateBookmark(const QString& absolutePath, bool securityScope, QString* error)
{
    auto fail = [error](const QString& message) {
        if (error)
            *error = message;
        return QByteArray();
    };
    if (absolutePath.isEmpty())
        return fail(QStringLiteral("No file was given to bookmark."));
    // Cleaning first lets a caller pass "/tmp/x/../y/", which is stored as "/tmp/y"; the decoder
    // would refuse the uncleaned form.
    const QString path = QDir::cleanPath(absolutePath);
    if (!isCleanAbsolutePath(path))
        return fail(QStringLiteral("The file \"%1\" could not be bookmarked because its path is not absolute.")
                        .arg(absolutePath));
    struct stat info;
    // stat follows symbolic links, so device and inode are the target's while the stored path
    // stays that of the link.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return fail(QStringLiteral("The file \"%1\" could not be bookmarked because it does not exist.").arg(path));
        return fail(QStringLiteral("The file \"%1\" could not be bookmarked: %2.").arg(path, qt_error_string(errno)));
    }
    if (error)
        error->clear();
    return EncodeBookmark(
        {path, std::uint64_t(info.st_dev), std::uint64_t(info.st_ino), S_ISDIR(info.st_mode), securityScope});
}

Result<ResolvedBookmark> ResolveBookmark(const QByteArray& bytes, bool securityScope)
{
    if (bytes.isEmpty())
        return Result<ResolvedBookmark>::failure(QStringLiteral("The bookmark data is empty."));
    const Result<BookmarkData> data = DecodeBookmark(bytes);
    if (!data)
        return Result<ResolvedBookmark>::failure(data.error());
    struct stat info;
    if (::stat(QFile::encodeName(data->path).constData(), &info) != 0)
        return Result<ResolvedBookmark>::failure(
            QStringLiteral("The bookmarked file \"%1\" could not be found.").arg(data->path));
    ResolvedBookmark resolved;
    resolved.path = data->path;
    resolved.isDirectory = S_ISDIR(info.st_mode);
    // A file replaced at the same path usually has a new inode: it still resolves, but as stale.
    // Both numbers are compared because an inode is unique only within its device.
    resolved.stale = std::uint64_t(info.st_dev) != data->device || std::uint64_t(info.st_ino) != data->inode;
    resolved.securityScoped = securityScope && data->securityScope;
    return resolved;
}
