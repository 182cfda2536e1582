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

// The system's answer to a step that changes nothing when refused, or the fault a test injected in
// its place once the call has been made (see FileFaults). errno is set for a failure either way.
int answered(Operation operation, const QString& path, int result)
{
    const int error = errno;
    if (const int injected = FileFaults::Injected(operation, path)) {
        errno = injected;
        return -1;
    }
    errno = error;
    return result;
}

// A step that makes or moves a file: an injected fault stands in for the call.
template <typename Call> int unlessInjected(Operation operation, const QString& path, Call&& call)
{
    if (const int injected = FileFaults::Injected(operation, path)) {
        errno = injected;
        return -1;
    }
    return call();
}

QString notFlushed(const QString& why)
{
    return QStringLiteral("Its new contents are in place, but its folder could not be flushed to the disk (%1), so "
                          "a crash could still bring back the old file")
        .arg(why);
}

int failedWith()
{
    return errno != 0 ? errno : EIO;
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
    const int fd = unlessInjected(Operation::CreateFile, path, [&] {
        int created = -1;
        for (int attempt = 0; attempt < 100; ++attempt) {
            temporary =
                QFile::encodeName(info.path() + QLatin1Char('/') + TemporaryFiles::TwinName(info.fileName(), attempt));
            created = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (created >= 0 || errno != EEXIST)
                break;
        }
        return created;
    });
    if (fd < 0)
        return failed(failedWith());

    // The new file is the old one with new contents: same permission bits (the owner is this user).
    if (exists && S_ISREG(existing.st_mode))
        ::fchmod(fd, existing.st_mode & 07777);
    int error = 0;
    if (answered(Operation::WriteBytes, path, writeAll(fd, bytes.constData(), bytes.size()) ? 0 : -1) != 0)
        error = failedWith();
    // A file system that cannot flush says so with EINVAL; any other refusal is a lost write.
    if (!error && answered(Operation::SyncFile, path, ::fsync(fd)) != 0 && errno != EINVAL)
        error = failedWith();
    // Closed in any case; a close that fails (a delayed write refused) fails the write.
    const int closed = answered(Operation::CloseFile, path, ::close(fd));
    if (!error && closed != 0)
        error = failedWith();
    if (!error && unlessInjected(Operation::RenameFile, path,
                                 [&] { return ::rename(temporary.constData(), target.constData()); }) != 0)
        error = failedWith();
    if (error) {
        ::unlink(temporary.constData());
        return failed(error);
    }
    // The rename is a change of the folder: until the folder is flushed a crash can bring back the
    // old file. The new one is in place either way, so a failure says that rather than that the
    // old file stayed.
    const QByteArray folder = QFile::encodeName(info.path());
    const int folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int folderSynced = folderFd < 0 ? -1 : ::fsync(folderFd);
    const int folderError = errno;
    if (folderFd >= 0)
        ::close(folderFd);
    errno = folderError;
    folderSynced = answered(Operation::SyncFolder, path, folderSynced);
    if (folderSynced != 0 && errno != EINVAL)
        return Status::failure(Failure(verb, path, notFlushed(qt_error_string(failedWith()))));
    return {};
}

} // namespace AtomicFile
