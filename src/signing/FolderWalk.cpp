#include "signing/FolderWalk.h"

#include "platform/FileFaults.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>

namespace fs = std::filesystem;

namespace {

// The type of the entry itself. The tests below use the type the listing read (d_type) and stat
// only when the file system did not give one; symlink_status() would stat every entry.
fs::file_type entryType(const fs::directory_entry& entry)
{
    std::error_code ec;
    if (entry.is_symlink(ec))
        return fs::file_type::symlink;
    if (ec)
        return fs::file_type::unknown;
    if (entry.is_directory(ec))
        return fs::file_type::directory;
    if (entry.is_regular_file(ec))
        return fs::file_type::regular;
    if (entry.is_fifo(ec))
        return fs::file_type::fifo;
    if (entry.is_socket(ec))
        return fs::file_type::socket;
    if (entry.is_block_file(ec))
        return fs::file_type::block;
    if (entry.is_character_file(ec))
        return fs::file_type::character;
    return ec ? fs::file_type::unknown : fs::file_type::not_found;
}

// Names that are not UTF-8 have no faithful QString: two of them could read as one path.
bool isUtf8Name(const fs::path& name)
{
    const std::string& bytes = name.native();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    return !decoder.hasError();
}

} // namespace

namespace FolderWalk {

Result<std::vector<Entry>> Children(const fs::path& folder)
{
    std::error_code ec;
    fs::directory_iterator it;
    if (const int injected = FileFaults::Injected(FileFaults::Operation::ListFolder, ToQString(folder)))
        ec.assign(injected, std::generic_category());
    else
        it = fs::directory_iterator(folder, ec);
    if (ec)
        return Result<std::vector<Entry>>::failure(Describe(QStringLiteral("Cannot read the folder"), folder, ec));
    std::vector<Entry> entries;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            break;
        if (!isUtf8Name(it->path().filename()))
            return Result<std::vector<Entry>>::failure(
                QStringLiteral("The folder “%1” holds an item whose name is not valid UTF-8 (“%2”); rename it and "
                               "try again.")
                    .arg(ToQString(folder), ToQString(it->path().filename())));
        entries.push_back({it->path(), entryType(*it)});
    }
    if (ec)
        return Result<std::vector<Entry>>::failure(Describe(QStringLiteral("Cannot read the folder"), folder, ec));
    // Siblings share their folder's path, so the whole paths sort as their names do.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.Path.native() < b.Path.native(); });
    return entries;
}

fs::file_type TypeOf(const fs::path& path)
{
    std::error_code ec;
    return fs::symlink_status(path, ec).type();
}

fs::path ToPath(const QString& path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

QString ToQString(const fs::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

QString Describe(const QString& what, const fs::path& path, const std::error_code& ec)
{
    return QStringLiteral("%1 “%2”: %3").arg(what, ToQString(path), QString::fromLocal8Bit(ec.message()));
}

} // namespace FolderWalk
