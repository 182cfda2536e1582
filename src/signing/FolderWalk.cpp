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

// The name as a reader can take it in: its UTF-8 parts as they are, every other byte as \xHH, so
// the message names the very item and holds nothing a display could choke on.
QString readableName(const std::string& bytes)
{
    QString text;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t size = bytes.size();
    size_t i = 0;
    while (i < size) {
        const unsigned char lead = data[i];
        size_t length = 0;
        unsigned char low = 0x80, high = 0xBF; // the range of the byte after the lead
        if (lead < 0x80) {
            length = 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
            high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
        }
        bool valid = length > 0 && i + length <= size;
        for (size_t k = 1; valid && k < length; ++k) {
            const unsigned char c = data[i + k];
            valid = k == 1 ? c >= low && c <= high : c >= 0x80 && c <= 0xBF;
        }
        if (valid) {
            text += QString::fromUtf8(bytes.data() + i, qsizetype(length));
            i += length;
        } else {
            text += QStringLiteral("\\x") + QString::number(lead, 16).toUpper().rightJustified(2, QLatin1Char('0'));
            ++i;
        }
    }
    return text;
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
                    .arg(ToQString(folder), readableName(it->path().filename().native())));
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
