/*
 * Names temporary twins after the process that writes them and clears away those whose writer has
 * gone. TwinName puts the process id and attempt into a name, writerOf reads the id back, and
 * IsLeftOver asks ProcessRuns about it, so the name format must change in both places together.
 * RemoveLeftOvers vets the folder once, then the recursive sweep adds every removal and the first
 * error to one shared result.
 */
#include "support/TemporaryFiles.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <signal.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const QLatin1String Mark(".kestrel-");

bool isDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// The writer's process id when name is a twin's, else 0.
qint64 writerOf(const QString& name)
{
    if (!name.startsWith(QLatin1Char('.')))
        return 0;
    // The last mark counts, since the file's own name may contain the mark too. In
    // ".a.kestrel-12-0" it is found at 2 and the id read is 12.
    const qsizetype mark = name.lastIndexOf(Mark);
    // A twin names its file: there is something between the leading dot and the mark.
    if (mark < 2)
        return 0;
    const QStringView rest = QStringView(name).mid(mark + Mark.size());
    const qsizetype dash = rest.indexOf(QLatin1Char('-'));
    // An id of at most ten digits, as many as INT_MAX has, cannot overflow toLongLong; the range
    // check after it rejects what is still too large.
    if (dash < 0 || !isDigits(rest.left(dash)) || !isDigits(rest.mid(dash + 1)) || dash > 10)
        return 0;
    const qint64 pid = rest.left(dash).toLongLong();
    return pid > 0 && pid <= INT_MAX ? pid : 0;
}

void sweep(const fs::path& folder, TemporaryFiles::Depth depth, TemporaryFiles::Sweep& swept)
{
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            break;
        const fs::path path = it->path();
        const QString name = QFile::decodeName(path.filename().native().c_str());
        // The type is that of the entry itself, so a link to a folder is not a directory here and
        // is never descended into.
        const fs::file_type type = it->symlink_status(ec).type();
        if (ec)
            continue;
        if (TemporaryFiles::IsLeftOver(name)) {
            // remove_all takes a link away as a link, never what it leads to.
            fs::remove_all(path, ec);
            if (!ec)
                swept.Removed.append(QFile::decodeName(path.native().c_str()));
            else if (swept.Error.isEmpty())
                swept.Error = QStringLiteral("Cannot remove “%1”: %2")
                                  .arg(QFile::decodeName(path.native().c_str()), QString::fromStdString(ec.message()));
            continue;
        }
        if (depth == TemporaryFiles::Depth::Tree && type == fs::file_type::directory)
            sweep(path, depth, swept);
    }
}

} // namespace

namespace TemporaryFiles {

QString TwinName(const QString& name, int attempt)
{
    return QLatin1Char('.') + name + Mark + QString::number(::getpid()) + QLatin1Char('-') + QString::number(attempt);
}

bool ProcessRuns(qint64 pid)
{
    // An id that cannot be a process counts as running, so nothing is removed on its account. It
    // also keeps 0 and negative ids, which address process groups, away from kill.
    if (pid <= 0 || pid > INT_MAX)
        return true;
    // Signal 0 delivers nothing and only tests for the process. Only ESRCH means it is gone; EPERM
    // means it exists under another user.
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

bool IsLeftOver(const QString& name)
{
    const qint64 pid = writerOf(name);
    return pid != 0 && pid != ::getpid() && !ProcessRuns(pid);
}

Sweep RemoveLeftOvers(const QString& folder, Depth depth)
{
    Sweep swept;
    const fs::path root(QFile::encodeName(folder).toStdString());
    std::error_code ec;
    if (folder.isEmpty() || fs::symlink_status(root, ec).type() != fs::file_type::directory)
        return swept;
    sweep(root, depth, swept);
    return swept;
}

} // namespace TemporaryFiles
