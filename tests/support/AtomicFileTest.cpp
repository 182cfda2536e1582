// Whole-file writes on a full disk and through every failing step, and the temporary files they
// and the copies leave: which are left-overs of a killed run and which are still being written.
#include "support/AtomicFile.h"
#include "common/TestEnvironment.h"
#include "platform/FileFaults.h"
#include "support/TemporaryFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Hidden entries are included because the temporary files start with a dot; without that flag a
// left-over would go unnoticed. Sorting by name makes the result comparable with a fixed list.
QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

unsigned ModeOf(const QString& path)
{
    // lstat looks at the entry itself, not at what a link points to. The mask drops the file type
    // and keeps the permission, set-id and sticky bits. The zeroed struct makes a failed call
    // answer 0.
    struct stat st = {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

// Installs a fault hook for the life of a scope. A hook gets each operation and its path, and
// answers the errno to fail with, or 0 to let the step go on. The destructor puts in an empty
// hook, so faults do not reach later tests and no hook outlives the locals it captured. There is
// one hook at a time, so two of these must not overlap.
class FaultsInstalled
{
public:
    explicit FaultsInstalled(FileFaults::Hook hook) { FileFaults::Install(std::move(hook)); }
    ~FaultsInstalled() { FileFaults::Install({}); }
};

TEST(AtomicFile, AFailureAtAnyStepKeepsTheOldFileAndSaysWhatTheSystemSaid)
{
    using Op = FileFaults::Operation;
    // Each step fails with an errno of its own, so a message that reported another step's error,
    // or a stale one, would not match.
    const struct
    {
        const char* step;
        Op operation;
        int error;
    } cases[] = {
        {"create", Op::CreateFile, EACCES}, {"write", Op::WriteBytes, ENOSPC}, {"flush", Op::SyncFile, EIO},
        {"close", Op::CloseFile, EDQUOT},   {"rename", Op::RenameFile, EXDEV},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Info.plist"));
        const QString fresh = dir.filePath(QStringLiteral("New.plist"));
        ASSERT_TRUE(TestEnvironment::WriteFile(path, "old contents"));
        // Declared after the folder and the old file, so preparing them is not disturbed, and
        // destroyed before the folder is cleaned up.
        const FaultsInstalled faults([&](Op op, const QString&) { return op == c.operation ? c.error : 0; });

        // Both situations are tried under the same fault: replacing a file that exists and
        // creating one that does not. The optional third argument is the verb in the message,
        // "write" unless given.
        const Status replaced = AtomicFile::Write(path, QByteArray(1000, 'n'));
        const Status created = AtomicFile::Write(fresh, "new", "save");

        ASSERT_FALSE(replaced.ok());
        EXPECT_EQ(replaced.error(), QStringLiteral("Could not write “%1”. %2.").arg(path, qt_error_string(c.error)));
        ASSERT_FALSE(created.ok());
        EXPECT_TRUE(created.error().startsWith(QStringLiteral("Could not save “%1”.").arg(fresh)));
        EXPECT_EQ(TestEnvironment::ReadFile(path), QByteArray("old contents"));
        // No temporary stays beside the file, and no new file appears.
        EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("Info.plist")});
    }
    // The loop builds its expected texts with qt_error_string, so this checks one against the
    // literal words a user would read.
    const FaultsInstalled faults([](Op op, const QString&) { return op == Op::WriteBytes ? ENOSPC : 0; });
    QTemporaryDir dir;
    EXPECT_TRUE(AtomicFile::Write(dir.filePath(QStringLiteral("x")), "x")
                    .error()
                    .endsWith(QStringLiteral("No space left on device.")));
}

// The folder is flushed after the rename: when that fails the file already holds the new contents,
// and the write says so instead of claiming the old file stayed. A file system that cannot flush a
// folder (EINVAL) loses nothing by it.
TEST(AtomicFile, AFolderThatCannotBeFlushedFailsTheWriteButSaysTheNewContentsAreInPlace)
{
    using Op = FileFaults::Operation;
    // EIO must turn the write into a failure, while EINVAL must leave it a success. The new
    // contents are in place in both cases.
    for (const int error : {EIO, EINVAL}) {
        SCOPED_TRACE(error);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Info.plist"));
        ASSERT_TRUE(TestEnvironment::WriteFile(path, "old contents"));
        QByteArray seenAtFlush;
        const FaultsInstalled faults([&](Op op, const QString& file) {
            // All other steps pass, so only the folder flush fails. Reading the file at that
            // moment proves the order: the rename must be done before the flush, or the old
            // contents would be seen here.
            if (op != Op::SyncFolder)
                return 0;
            seenAtFlush = TestEnvironment::ReadFile(file);
            return error;
        });

        const Status written = AtomicFile::Write(path, "new contents", "save");

        EXPECT_EQ(seenAtFlush, QByteArray("new contents"));
        EXPECT_EQ(TestEnvironment::ReadFile(path), QByteArray("new contents"));
        EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("Info.plist")});
        if (error == EINVAL) {
            EXPECT_TRUE(written.ok()) << written.error().toStdString();
            // For EINVAL the write is a success and has no message to compare, so the rest is for
            // EIO alone.
            continue;
        }
        ASSERT_FALSE(written.ok());
        EXPECT_EQ(written.error(), QStringLiteral("Could not save “%1”. Its new contents are in place, but its folder "
                                                  "could not be flushed to the disk (%2), so a crash could still "
                                                  "bring back the old file.")
                                       .arg(path, qt_error_string(EIO)));
    }
}

TEST(AtomicFile, AWriteKeepsThePermissionsAndReplacesALinkInsteadOfWritingThroughIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Entitlements.plist"));
    ASSERT_TRUE(TestEnvironment::WriteFile(path, "old"));
    // 0640 differs both from the 0600 that temporary files commonly get and from the usual 0644,
    // so the check below passes only if the old file's mode was carried over.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    ASSERT_TRUE(AtomicFile::Write(path, "new").ok());
    EXPECT_EQ(TestEnvironment::ReadFile(path), QByteArray("new"));
    EXPECT_EQ(ModeOf(path), 0640u);

    const QString outside = dir.filePath(QStringLiteral("outside.plist"));
    const QString linked = dir.filePath(QStringLiteral("Info.xml"));
    ASSERT_TRUE(TestEnvironment::WriteFile(outside, "not ours"));
    ASSERT_TRUE(QFile::link(outside, linked));
    // The new file is renamed over the link, which replaces the link itself. Writing through it
    // would have changed outside.plist, a file that does not belong to the target folder.
    ASSERT_TRUE(AtomicFile::Write(linked, "ours").ok());
    EXPECT_FALSE(QFileInfo(linked).isSymLink());
    EXPECT_EQ(TestEnvironment::ReadFile(linked), QByteArray("ours"));
    EXPECT_EQ(TestEnvironment::ReadFile(outside), QByteArray("not ours"));

    // A folder as the target must be refused. The listing that follows also shows that none of the
    // writes above left a temporary file.
    const Status folder = AtomicFile::Write(dir.path(), "x");
    EXPECT_FALSE(folder.ok());
    EXPECT_EQ(Entries(dir.path()), (QStringList{QStringLiteral("Entitlements.plist"), QStringLiteral("Info.xml"),
                                                QStringLiteral("outside.plist")}));
}

// Runs body on a thread of its own, in a mount namespace of its own with a small tmpfs at folder,
// so nothing else sees that disk and it goes with the thread. Answers why it could not (no right
// to mount, as for a user without root), or an empty text once body has run.
QString OnSmallDisk(const QString& folder, const std::function<void()>& body)
{
    QString why;
    // unshare affects only the thread that calls it, so the rest of the test program keeps its
    // view of the mounts. Joining at once keeps the captured references valid and means that why
    // is complete when it is returned.
    std::thread([&] {
        const QByteArray at = QFile::encodeName(folder);
        // The order matters: first a namespace of its own, then private mounts, then the tmpfs.
        // Without the second step the new mount could spread to the parent namespace where the
        // root is shared. Each step runs only if the one before it worked, so why names the first
        // failure.
        if (::unshare(CLONE_NEWNS) != 0)
            why = QStringLiteral("no mount namespace: ") + qt_error_string(errno);
        else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            why = QStringLiteral("mounts cannot be made private: ") + qt_error_string(errno);
        else if (::mount("tmpfs", at.constData(), "tmpfs", 0, "size=64k") != 0)
            why = QStringLiteral("no tmpfs: ") + qt_error_string(errno);
        if (!why.isEmpty())
            return;
        // A failed ASSERT inside body returns from body only, so the unmount below it still runs.
        body();
        ::umount(at.constData());
    }).join();
    return why;
}

TEST(AtomicFile, OnAFullDiskSmallWritesFailAndTheOldFileStays)
{
    QTemporaryDir dir;
    const QString disk = dir.filePath(QStringLiteral("disk"));
    ASSERT_TRUE(QDir().mkpath(disk));
    const QString path = disk + QStringLiteral("/Info.plist");
    const QString why = OnSmallDisk(disk, [&] {
        // Written before the disk is filled, since afterwards there would be no room for it.
        ASSERT_TRUE(TestEnvironment::WriteFile(path, "old contents"));
        // Fills the disk to its last byte.
        const int filler = ::open(QFile::encodeName(disk + QStringLiteral("/filler")).constData(),
                                  O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(filler, 0);
        // write may store less than a whole block near the end, so the loop goes on until it
        // stores nothing or fails, not until the first short count.
        const QByteArray block(512, 'f');
        while (::write(filler, block.constData(), size_t(block.size())) > 0) {
        }
        ::close(filler);

        // The sizes run from a single byte, which still needs a page on tmpfs, to 70000 bytes,
        // more than the whole disk of 64k (65536 bytes). Small writes matter because buffered data
        // may meet the full disk only when it is flushed, and that failure must be reported too.
        for (const qsizetype size : {1, 1000, 15000, 70000}) {
            SCOPED_TRACE(size);
            const Status written = AtomicFile::Write(path, QByteArray(size, 'n'));
            ASSERT_FALSE(written.ok());
            EXPECT_TRUE(written.error().endsWith(QStringLiteral("No space left on device.")))
                << written.error().toStdString();
            EXPECT_EQ(TestEnvironment::ReadFile(path), QByteArray("old contents"));
            EXPECT_EQ(Entries(disk), (QStringList{QStringLiteral("Info.plist"), QStringLiteral("filler")}));
        }
        // Once there is room again, the same write goes through.
        ASSERT_TRUE(QFile::remove(disk + QStringLiteral("/filler")));
        // 15000 bytes fit beside the old file on the 64k disk, so the failures above came from the
        // missing space and left nothing behind that blocks a later write.
        EXPECT_TRUE(AtomicFile::Write(path, QByteArray(15000, 'n')).ok());
        EXPECT_EQ(TestEnvironment::ReadFile(path), QByteArray(15000, 'n'));
    });
    // A reason means that body never ran and nothing was checked, so the test is reported as
    // skipped and not as passed.
    if (!why.isEmpty())
        GTEST_SKIP() << "a small disk needs the right to mount: " << why.toStdString();
}

TEST(TemporaryFiles, ALeftOverIsATwinOfAProcessThatHasGone)
{
    // The id of a process that has ended. The guard stops the test if none could be had, because
    // the names built from it below would then prove nothing.
    const pid_t gone = TestEnvironment::GoneProcessId();
    ASSERT_GT(gone, 0);
    const QString own = QString::number(::getpid());
    const QString dead = QString::number(gone);
    // A left-over is named dot, file name, ".kestrel-", process id, "-", number, and its process
    // must be gone. The last marker counts, so a file name may contain the marker itself. Process
    // 1 always runs, 0 is no process of its own, and 99999999999 does not fit a 32-bit process id
    // (at most 2147483647), so none of these may count as a dead writer.
    const struct
    {
        QString name;
        bool leftOver;
    } cases[] = {
        {QStringLiteral(".App.icns.kestrel-") + dead + QStringLiteral("-0"), true},
        {QStringLiteral(".lib0.dylib.kestrel-") + dead + QStringLiteral("-12"), true},
        {QStringLiteral(".a.kestrel-b.kestrel-") + dead + QStringLiteral("-1"), true},
        // Still being written: by this program, or by a process that runs.
        {QStringLiteral(".App.icns.kestrel-") + own + QStringLiteral("-0"), false},
        {QStringLiteral(".App.icns.kestrel-1-0"), false},
        // Not of this naming.
        {QStringLiteral("App.icns.kestrel-") + dead + QStringLiteral("-0"), false},
        {QStringLiteral("..kestrel-") + dead + QStringLiteral("-0"), false},
        {QStringLiteral(".App.icns.kestrel-") + dead, false},
        {QStringLiteral(".App.icns.kestrel-") + dead + QStringLiteral("-0.bak"), false},
        {QStringLiteral(".App.icns.kestrel--0"), false},
        {QStringLiteral(".App.icns.kestrel-0-0"), false},
        {QStringLiteral(".App.icns.kestrel-99999999999-0"), false},
        {QStringLiteral("Info.plist.Ab12Cd"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TemporaryFiles::IsLeftOver(c.name), c.leftOver) << c.name.toStdString();
    EXPECT_TRUE(TemporaryFiles::TwinName(QStringLiteral("Info.plist"), 3)
                    .startsWith(QStringLiteral(".Info.plist.kestrel-") + own + QStringLiteral("-3")));
    // A name made by this process is no left-over while the process runs, so a sweep cannot take
    // away a file that is still being written.
    EXPECT_FALSE(TemporaryFiles::IsLeftOver(TemporaryFiles::TwinName(QStringLiteral("Info.plist"), 0)));
}

TEST(TemporaryFiles, ASweepRemovesLeftOversAtEveryDepthAndFollowsNoLink)
{
    const QString dead = QString::number(TestEnvironment::GoneProcessId());
    const QString live = QString::number(::getpid());
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("App.app"));
    const QString outside = dir.filePath(QStringLiteral("outside"));
    const auto write = [](const QString& path) { ASSERT_TRUE(TestEnvironment::WriteFile(path, "x")); };
    // Three groups of names: top, deep, folder and linkTwin must go; writing belongs to this
    // running process and user lacks the leading dot, so both stay; beyondLink would qualify by
    // name, but lies outside the root and can be reached only through links.
    const QString top = root + QStringLiteral("/.Info.plist.kestrel-") + dead + QStringLiteral("-0");
    const QString deep =
        root + QStringLiteral("/Contents/Frameworks/A.framework/.A.kestrel-") + dead + QStringLiteral("-1");
    const QString folder = root + QStringLiteral("/Contents/.Installer.pkg.kestrel-") + dead + QStringLiteral("-0");
    const QString linkTwin = root + QStringLiteral("/Contents/.link.kestrel-") + dead + QStringLiteral("-0");
    const QString writing = root + QStringLiteral("/Contents/.Info.plist.kestrel-") + live + QStringLiteral("-0");
    const QString user = root + QStringLiteral("/Contents/Resources/App.icns.kestrel-") + dead + QStringLiteral("-0");
    const QString beyondLink = outside + QStringLiteral("/.lib.kestrel-") + dead + QStringLiteral("-0");
    for (const QString& path : {top, deep, folder + QStringLiteral("/Installer.pkg"), writing, user, beyondLink})
        write(path);
    ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("/Contents/Linked")));
    ASSERT_TRUE(QFile::link(beyondLink, linkTwin));

    // Depth::Folder looks only at the entries directly in the root, so it finds top and leaves
    // deep for the sweep of the whole tree.
    const TemporaryFiles::Sweep shallow = TemporaryFiles::RemoveLeftOvers(root, TemporaryFiles::Depth::Folder);
    EXPECT_EQ(shallow.Removed, QStringList{top});
    EXPECT_TRUE(QFileInfo::exists(deep));

    TemporaryFiles::Sweep swept = TemporaryFiles::RemoveLeftOvers(root, TemporaryFiles::Depth::Tree);
    // The order in which a tree is walked is not part of the contract, so both lists are sorted
    // before they are compared. top is not expected, as the first sweep has removed it already.
    swept.Removed.sort();
    QStringList expected{deep, folder, linkTwin};
    expected.sort();
    // The folder twin is listed once, as itself; the Installer.pkg inside it goes with it and gets
    // no entry of its own.
    EXPECT_EQ(swept.Removed, expected);
    EXPECT_TRUE(swept.Error.isEmpty());
    // QFileInfo::exists follows links and answers false for a dangling one, so isSymLink is asked
    // too, to notice a link twin that was left behind.
    for (const QString& gone : expected)
        EXPECT_FALSE(QFileInfo::exists(gone) || QFileInfo(gone).isSymLink()) << gone.toStdString();
    // That beyondLink is still there shows two things: the sweep did not enter Contents/Linked,
    // and removing linkTwin took away the link and not the file it pointed to.
    for (const QString& kept : {writing, user, beyondLink})
        EXPECT_TRUE(QFileInfo::exists(kept)) << kept.toStdString();

    // A folder that is a link is not swept at all; a missing one holds nothing.
    const QString linkedRoot = dir.filePath(QStringLiteral("Linked.app"));
    // The target folder holds beyondLink, which has the name of a left-over, so an empty result
    // can only mean that the linked root was not entered.
    ASSERT_TRUE(QFile::link(outside, linkedRoot));
    EXPECT_TRUE(TemporaryFiles::RemoveLeftOvers(linkedRoot, TemporaryFiles::Depth::Tree).Removed.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(beyondLink));
    EXPECT_TRUE(TemporaryFiles::RemoveLeftOvers(dir.filePath(QStringLiteral("none")), TemporaryFiles::Depth::Tree)
                    .Removed.isEmpty());
}

} // namespace
