/*
 * Holds an exclusive flock through an open descriptor: mFd is the lock, and closing it gives the
 * lock up. The file itself stays on disk, since removing it could let two programs lock different
 * files at the same path.
 */
#include "app/ProgramLock.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

ProgramLock::~ProgramLock()
{
    Release();
}

ProgramLock::Taken ProgramLock::Take(const QString& path, QString* why)
{
    // A second open of the same file would conflict with this object's own lock, so that goes
    // first; a failed Take therefore leaves nothing held.
    Release();
    // Never through a link: the folder is private, but the file is opened by name.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (why)
            *why = QStringLiteral("The lock %1 could not be opened: %2")
                       .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return Taken::Failed;
    }
    int locked = -1;
    do
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        // Saved because close may overwrite errno.
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return Taken::HeldElsewhere;
        if (why)
            *why = QStringLiteral("The lock %1 could not be taken: %2")
                       .arg(path, QString::fromLocal8Bit(std::strerror(error)));
        return Taken::Failed;
    }
    mFd = fd;
    return Taken::Yes;
}

void ProgramLock::Release()
{
    if (mFd >= 0) {
        ::close(mFd);
        mFd = -1;
    }
}
