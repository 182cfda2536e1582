#include "support/AtomicFile.h"

#include "platform/FileFaults.h"
#include "support/TemporaryFiles.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Operation = FileFaults::Operation;

// The errno value a step failed with: the injected one before the step runs, else the step's own.
template <typename Step> int run(Operation operation, const QString& path, Step&& step)
{
    if (const int injected = FileFaults::Injected(operation, path))
        return injected;
    return step() ? 0 : (errno != 0 ? errno : EIO);
}

bool writeAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

namespace AtomicFile {

QString Failure(const char* verb, const QString& path, QString why)
{
    if (!why.endsWith(QLatin1Char('.')))
        why += QLatin1Char('.');
    return QStringLiteral("Could not %1 “%2”. %3").arg(QLatin1String(verb), path, why);
}

Status Write(const QString& path, const QByteArray& bytes, const char* verb)
{
    const auto failed = [&](int error) { return Status::failure(Failure(verb, path, qt_error_string(error))); };
    const QByteArray target = QFile::encodeName(path);
    struct stat existing = {};
    const bool exists = ::lstat(target.constData(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        return failed(EISDIR);
    if (exists && S_ISREG(existing.st_mode) && ::access(target.constData(), W_OK) != 0)
        return failed(errno);

    const QFileInfo info(path);
    QByteArray temporary;
    int fd = -1;
    int error = run(Operation::CreateFile, path, [&] {
        for (int attempt = 0; attempt < 100; ++attempt) {
            temporary =
                QFile::encodeName(info.path() + QLatin1Char('/') + TemporaryFiles::TwinName(info.fileName(), attempt));
            fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0 || errno != EEXIST)
                break;
        }
        return fd >= 0;
    });
    if (error)
        return failed(error);

    // The new file is the old one with new contents: same permission bits (the owner is this user).
    if (exists && S_ISREG(existing.st_mode))
        ::fchmod(fd, existing.st_mode & 07777);
    error = run(Operation::WriteBytes, path, [&] { return writeAll(fd, bytes.constData(), bytes.size()); });
    // A file system that cannot flush says so with EINVAL; any other refusal is a lost write.
    if (!error)
        error = run(Operation::SyncFile, path, [&] { return ::fsync(fd) == 0 || errno == EINVAL; });
    // Closed in any case; a close that fails (a delayed write refused) fails the write.
    const bool closed = ::close(fd) == 0;
    const int closeError = closed ? 0 : (errno != 0 ? errno : EIO);
    if (!error)
        error = run(Operation::CloseFile, path, [&] {
            errno = closeError;
            return closed;
        });
    if (!error)
        error =
            run(Operation::RenameFile, path, [&] { return ::rename(temporary.constData(), target.constData()) == 0; });
    if (error) {
        ::unlink(temporary.constData());
        return failed(error);
    }
    return {};
}

} // namespace AtomicFile
