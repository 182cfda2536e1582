/*
 * Copies files, links and folder trees with POSIX calls and makes trees readable. A file or link
 * is first built under a temporary name beside its destination and then renamed over it, so a
 * reader finds either the old item or the complete new one. CopyItemInto chooses copyFile or
 * copyFolder by what the source leads to; copyFolder hands each child to copyFile, copyLink or
 * itself and stops at the first failure, leaving what was already copied. fixPermissions instead
 * carries on past failures and counts them for FindAndFixPermissions.
 */
#include "signing/FileOperations.h"

#include "platform/FileFaults.h"
#include "signing/FolderWalk.h"
#include "support/TemporaryFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Must be called straight after the call that failed, before anything else can set errno.
QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

Status failure(const QString& what, const fs::path& path, const QString& reason)
{
    return Status::failure(QStringLiteral("%1 “%2”: %3").arg(what, FolderWalk::ToQString(path), reason));
}

Status failure(const QString& what, const fs::path& path, const std::error_code& ec)
{
    return Status::failure(FolderWalk::Describe(what, path, ec));
}

// A name no other writer picks: the temporary twin of destination in its folder.
fs::path temporaryTwin(const fs::path& destination, int attempt)
{
    // The twin sits in the destination's own folder because rename replaces an item in one step
    // only within one file system. A caller raises attempt when a name is taken.
    return destination.parent_path() /
           FolderWalk::ToPath(TemporaryFiles::TwinName(FolderWalk::ToQString(destination.filename()), attempt));
}

// Owns one open descriptor, or none when it holds -1. It cannot be copied, since two owners would
// close the same number twice.
class FileDescriptor final
{
public:
    explicit FileDescriptor(int fd) : mFd(fd) {}
    ~FileDescriptor() { close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return mFd; }
    // Hands back the answer of close because some file systems report a failed write only then.
    // The member is cleared first, so the destructor cannot close the number again after another
    // thread has been given it; closing twice is harmless and returns true.
    bool close()
    {
        const int fd = mFd;
        mFd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int mFd;
};

// One write may take fewer bytes than asked: if 4096 of 10000 are accepted, the next round offers
// the remaining 5904.
bool writeAll(int fd, const char* data, ssize_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0 && errno == EINTR)
            continue;
        // A count of zero is treated as a failure, as the loop could otherwise go round without
        // end.
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// Copies from the start of from into the empty file to, and both must stand at position 0. Without
// a hash the kernel may do the copying; with one, the bytes have to pass through the buffer to be
// hashed.
Status copyContents(int from, int to, const fs::path& source, const fs::path& temporary, QCryptographicHash* hash)
{
    if (!hash) {
        // The kernel copies without the bytes passing through here; where it cannot (another file
        // system type, an old kernel) the loop below does it from the start.
        for (;;) {
            // With null offsets the call uses and advances the position of both descriptors, so
            // repeating it continues the copy. One call moves at most 1 GiB, so a 2.5 GiB file
            // needs at least three, and a result of 0 marks the end.
            const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n == 0)
                return {};
            if (n < 0) {
                // Earlier rounds may already have copied a part. Both files go back to the start
                // and the target is emptied, or the loop below would carry on in the middle.
                if (::lseek(from, 0, SEEK_SET) != 0 || ::ftruncate(to, 0) != 0 || ::lseek(to, 0, SEEK_SET) != 0)
                    return failure(QStringLiteral("Cannot write"), temporary, errnoText());
                break;
            }
        }
    }
    // One buffer of 1 MiB for each thread, kept between calls, so a tree of many small files does
    // not allocate it for every file.
    thread_local std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failure(QStringLiteral("Cannot read"), source, errnoText());
        if (n == 0)
            return {};
        // Hashes the same buffer that is written next, so the hash describes the copy even if the
        // source changes later.
        if (hash)
            hash->addData(QByteArrayView(buffer.data(), n));
        if (!writeAll(to, buffer.data(), n))
            return failure(QStringLiteral("Cannot write"), temporary, errnoText());
    }
}

using FileOperations::CopyChecks;

// fsync, its answer replaced by the fault a test injected (errno set either way; see FileFaults).
bool flushed(int fd, const fs::path& destination)
{
    const bool synced = ::fsync(fd) == 0;
    // Kept because the lookup of an injected fault may change errno, which the caller turns into
    // its message. The real fsync has run in either case.
    const int error = errno;
    if (const int injected =
            FileFaults::Injected(FileFaults::Operation::SyncFile, FolderWalk::ToQString(destination))) {
        errno = injected;
        return false;
    }
    errno = error;
    return synced;
}

// A folder copy skips the flush to disk (checks.Sync): its trees (a bundle's working copy, files
// copied into a bundle) are rebuilt by running the job again, and a flush per file made a bundle of
// thousands of files many times slower to copy than the tools copy it.
Status copyFile(const fs::path& source, const fs::path& destination, const CopyChecks& checks = {})
{
    // Non-blocking, so a pipe given as source fails below instead of waiting for a writer.
    const int noFollow = checks.SourceWrittenByUs ? O_NOFOLLOW : 0;
    // With O_NOFOLLOW a source that is itself a link fails to open; without it, the file behind
    // the link is copied.
    FileDescriptor from(::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | noFollow));
    if (from.get() < 0)
        return failure(QStringLiteral("Cannot open"), source, errnoText());
    struct stat st;
    // Asks the open descriptor and not the path, so the checks below hold for the very file that
    // is read, even if the path is replaced meanwhile.
    if (::fstat(from.get(), &st) != 0)
        return failure(QStringLiteral("Cannot read"), source, errnoText());
    if (!S_ISREG(st.st_mode))
        return failure(QStringLiteral("Cannot copy"), source, QStringLiteral("not a file"));
    // A second link or another owner means someone else can change (or chose) these bytes.
    if (checks.SourceWrittenByUs && (st.st_nlink != 1 || st.st_uid != ::geteuid()))
        return failure(QStringLiteral("Cannot use"), source,
                       QStringLiteral("it has other links or another owner, so Kestrel did not write it"));
    // Refused before a byte is copied. A link to a folder is not a folder here: the rename
    // replaces the link itself.
    if (FolderWalk::TypeOf(destination) == fs::file_type::directory)
        return failure(QStringLiteral("Cannot replace"), destination, QStringLiteral("a folder is in the way"));

    fs::path temporary;
    int fd = -1;
    // O_EXCL makes open fail on an existing name instead of writing into it or through a link. A
    // taken name leads to the next attempt, up to 100; another error ends the search at once. Mode
    // 0600 keeps the half-written file private until its final permissions are set.
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = temporaryTwin(destination, attempt);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    FileDescriptor to(fd);
    if (to.get() < 0)
        return failure(QStringLiteral("Cannot create a file in"), destination.parent_path(), errnoText());

    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Hashing is asked for only when a hash is to be compared or returned; otherwise the null
    // pointer lets the kernel do the copying.
    const bool hashing = !checks.ExpectedSha256.isEmpty() || checks.Sha256;
    // From here each step runs only while s is good, so the first failure is the one returned. The
    // rename comes last: until then the destination is unchanged, whatever goes wrong.
    Status s = copyContents(from.get(), to.get(), source, temporary, hashing ? &hash : nullptr);
    // Masking with 0777 drops the set-user, set-group and sticky bits, so 04755 becomes 0755.
    // Unlike the mode given to open, the one given to fchmod is not narrowed by the umask.
    const mode_t mode = checks.Mode ? mode_t(*checks.Mode) : st.st_mode;
    if (s && ::fchmod(to.get(), mode & 0777) != 0)
        s = failure(QStringLiteral("Cannot set the permissions of"), temporary, errnoText());
    // Compared before the rename, so unexpected contents never reach the destination.
    if (s && !checks.ExpectedSha256.isEmpty() && hash.result() != checks.ExpectedSha256)
        s = failure(QStringLiteral("Cannot use"), source, QStringLiteral("its contents are not those Kestrel wrote"));
    // Flushed before the rename, so that after a crash the final name does not lead to a file
    // whose data never reached the disk.
    if (s && checks.Sync && !flushed(to.get(), destination))
        s = failure(QStringLiteral("Cannot write"), temporary, errnoText());
    if (s && !to.close())
        s = failure(QStringLiteral("Cannot write"), temporary, errnoText());
    if (s && ::rename(temporary.c_str(), destination.c_str()) != 0)
        s = failure(QStringLiteral("Cannot replace"), destination, errnoText());
    // A failure leaves no temporary file behind, and the caller's hash is filled in only when the
    // copy is in place.
    if (!s)
        ::unlink(temporary.c_str());
    else if (checks.Sha256)
        *checks.Sha256 = hash.result();
    return s;
}

Status copyLink(const fs::path& source, const fs::path& destination)
{
    std::error_code ec;
    // The link's text is copied unchanged and its target is not looked at, so a relative link such
    // as "Versions/Current" leads to the matching item inside the copied tree.
    const fs::path text = fs::read_symlink(source, ec);
    if (ec)
        return failure(QStringLiteral("Cannot read the link"), source, ec);
    if (FolderWalk::TypeOf(destination) == fs::file_type::directory)
        return failure(QStringLiteral("Cannot replace"), destination, QStringLiteral("a folder is in the way"));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path temporary = temporaryTwin(destination, attempt);
        // symlink never replaces an existing item, so a taken name shows as EEXIST and the next
        // one is tried.
        if (::symlink(text.c_str(), temporary.c_str()) != 0) {
            if (errno == EEXIST)
                continue;
            return failure(QStringLiteral("Cannot create a link in"), destination.parent_path(), errnoText());
        }
        if (::rename(temporary.c_str(), destination.c_str()) != 0) {
            // The message is built before unlink runs, because unlink may change errno.
            const Status s = failure(QStringLiteral("Cannot replace"), destination, errnoText());
            ::unlink(temporary.c_str());
            return s;
        }
        return {};
    }
    return failure(QStringLiteral("Cannot create a link in"), destination.parent_path(),
                   QStringLiteral("no free name"));
}

Status copyFolder(const fs::path& source, const fs::path& destination)
{
    // An existing folder is kept and merged into, and items that only it has remain. A link in its
    // place falls to the default case and is refused, so the tree is not written through it.
    switch (FolderWalk::TypeOf(destination)) {
    case fs::file_type::directory:
        break;
    case fs::file_type::not_found: {
        struct stat st;
        // The owner's rights are added so that children can be created in the copy of a read-only
        // folder: 0555 becomes 0755. If the source's mode cannot be read, 0755 is used.
        const mode_t mode = ::stat(source.c_str(), &st) == 0 ? (st.st_mode & 0777) | S_IRWXU : 0755;
        if (::mkdir(destination.c_str(), mode) != 0)
            return failure(QStringLiteral("Cannot create the folder"), destination, errnoText());
        break;
    }
    default:
        return failure(QStringLiteral("Cannot create the folder"), destination,
                       QStringLiteral("another item of that name is in the way"));
    }
    auto children = FolderWalk::Children(source);
    if (!children)
        return Status::failure(children.error());
    for (const FolderWalk::Entry& e : *children) {
        const fs::path target = destination / e.Path.filename();
        Status s;
        // Only real folders are entered; links are copied as links, so a link back to a parent
        // cannot make the walk endless.
        switch (e.Type) {
        case fs::file_type::directory:
            s = copyFolder(e.Path, target);
            break;
        case fs::file_type::regular: {
            CopyChecks unsynced;
            unsynced.Sync = false;
            s = copyFile(e.Path, target, unsynced);
            break;
        }
        case fs::file_type::symlink:
            s = copyLink(e.Path, target);
            break;
        // A pipe, socket or device fails the whole copy instead of being left out silently.
        default:
            s = failure(QStringLiteral("Cannot copy"), e.Path, QStringLiteral("not a file, folder or link"));
        }
        if (!s)
            return s;
    }
    return {};
}

// Whether path is folder or lies inside it (both canonical).
bool isWithin(const fs::path& path, const fs::path& folder)
{
    // Compares whole path components, not characters: /a/App/Contents lies within /a/App, but
    // /a/Application does not. Equal paths count as within.
    auto [f, p] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return f == folder.end();
}

// Every failure raises the count, but only the first one keeps its text; the test on the old value
// of the counter tells them apart.
void fixPermissions(const fs::path& path, int& failures, QString& firstFailure)
{
    struct stat st;
    // lstat sees a link as a link, so it can be skipped below; chmod on it would change the item
    // it leads to, perhaps outside the tree.
    if (::lstat(path.c_str(), &st) != 0) {
        if (failures++ == 0)
            firstFailure = failure(QStringLiteral("Cannot read"), path, errnoText()).error();
        return;
    }
    if (S_ISLNK(st.st_mode))
        return;
    constexpr mode_t readableByAll = S_IRUSR | S_IRGRP | S_IROTH;
    // Only adds read permission and leaves every other bit alone: 0600 becomes 0644. Items that
    // all can read already are not touched.
    if ((st.st_mode & readableByAll) != readableByAll &&
        ::chmod(path.c_str(), (st.st_mode & 07777) | readableByAll) != 0) {
        if (failures++ == 0)
            firstFailure = failure(QStringLiteral("Cannot change the permissions of"), path, errnoText()).error();
    }
    if (!S_ISDIR(st.st_mode))
        return;
    // Listed after the change above, since the folder itself may only now have become readable.
    auto children = FolderWalk::Children(path);
    if (!children) {
        if (failures++ == 0)
            firstFailure = children.error();
        return;
    }
    for (const FolderWalk::Entry& e : *children)
        fixPermissions(e.Path, failures, firstFailure);
}

} // namespace

namespace FileOperations {

Status FindAndFixPermissions(const QString& path)
{
    int failures = 0;
    QString firstFailure;
    fixPermissions(FolderWalk::ToPath(path), failures, firstFailure);
    if (failures == 0)
        return {};
    if (failures == 1)
        return Status::failure(firstFailure);
    // With three failures the text is the first one followed by "(and 2 more items)".
    return Status::failure(QStringLiteral("%1 (and %2 more items)").arg(firstFailure).arg(failures - 1));
}

Status CopyFileReplacing(const QString& source, const QString& destination, const CopyChecks& checks)
{
    return copyFile(FolderWalk::ToPath(source), FolderWalk::ToPath(destination), checks);
}

Status CopyItemInto(const QString& source, const QString& destinationFolder)
{
    // A final "/" has to go first, because the file name of "/a/App/" would be empty; cleaned, it
    // is "App".
    const QString cleanSource = QDir::cleanPath(source);
    const QString name = QFileInfo(cleanSource).fileName();
    const fs::path from = FolderWalk::ToPath(cleanSource);
    const fs::path into = FolderWalk::ToPath(destinationFolder);
    // The name becomes the last part of the target, so ".." would lead out of the destination
    // folder.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return failure(QStringLiteral("Cannot copy"), from, QStringLiteral("the item has no name"));
    std::error_code ec;
    // Follows links, so a source that is a link is copied as the item it leads to, under the
    // link's own name. Links further down in a folder stay links.
    const fs::file_status status = fs::status(from, ec);
    if (ec)
        return failure(QStringLiteral("Cannot copy"), from, ec);
    if (!fs::is_directory(into, ec))
        return failure(QStringLiteral("Cannot copy into"), into, QStringLiteral("not a folder"));
    const fs::path target = into / FolderWalk::ToPath(name);
    if (fs::is_directory(status)) {
        // A folder copied into itself would grow while it is walked.
        const fs::path realFrom = fs::canonical(from, ec);
        const fs::path realInto = ec ? fs::path() : fs::canonical(into, ec);
        if (ec)
            return failure(QStringLiteral("Cannot copy"), from, ec);
        if (isWithin(realInto, realFrom))
            return failure(QStringLiteral("Cannot copy"), from, QStringLiteral("the destination lies inside it"));
        return copyFolder(from, target);
    }
    // Whatever is not a folder ends up here, and copyFile refuses what is not a regular file.
    return copyFile(from, target);
}

} // namespace FileOperations
