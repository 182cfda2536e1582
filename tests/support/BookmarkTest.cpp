/*
 * Tests bookmarks on two levels: the byte format, through EncodeBookmark and DecodeBookmark, and
 * the file system, through CreateBookmark and ResolveBookmark. The first level is pinned to a
 * stored sample and fed damaged bytes. The second works on real files in a temporary folder, which
 * are created, removed or replaced between making a bookmark and resolving it. Device and inode
 * numbers tell whether the file at the recorded path is still the one that was bookmarked.
 */
#include "support/Bookmark.h"

#include "common/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Asks the system directly for the device and inode, so the expected numbers do not come from the
// code under test. The word struct is needed because the function stat hides the type of the same
// name.
struct stat statOf(const QString& path)
{
    struct stat info = {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info;
}

// The check inside is an EXPECT because ASSERT returns without a value and does not compile in a
// function that returns one.
QString makeFile(const QTemporaryDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    EXPECT_TRUE(TestEnvironment::WriteFile(path, "x"));
    return path;
}

} // namespace

TEST(Bookmark, LayoutOfVersionOneIsStable)
{
    // The eight bytes of the device number all differ, so a change of byte order shows, and the
    // accented letters in the path do the same for the text encoding.
    const BookmarkData sample{QStringLiteral("/tmp/Kestrel Sample/\u00dcn\u00efcode.app"), 0x0102030405060708ULL, 42,
                              true, true};
    // Comparing with stored bytes catches a layout change made to encoder and decoder alike, which
    // a round trip would let through.
    const QByteArray golden = TestEnvironment::ReadFile(QStringLiteral(KESTREL_TEST_DATA "/bookmark/v1-sample.bin"));
    ASSERT_FALSE(golden.isEmpty());
    EXPECT_EQ(EncodeBookmark(sample), golden);

    const Result<BookmarkData> decoded = DecodeBookmark(golden);
    ASSERT_TRUE(decoded) << decoded.error().toStdString();
    EXPECT_EQ(decoded->path, sample.path);
    EXPECT_EQ(decoded->device, sample.device);
    EXPECT_EQ(decoded->inode, sample.inode);
    EXPECT_TRUE(decoded->isDirectory);
    EXPECT_TRUE(decoded->securityScope);
}

TEST(Bookmark, CreatedBookmarkRecordsTheFileAndResolvesToIt)
{
    QTemporaryDir dir;
    const QString file = makeFile(dir, QStringLiteral("Some File.txt"));
    const QString folder = dir.filePath(QStringLiteral("Folder"));
    ASSERT_TRUE(QDir().mkpath(folder));

    for (const QString& path : {file, folder}) {
        const struct stat info = statOf(path);
        for (const bool scope : {false, true}) {
            // Filled beforehand so that the check below proves a successful call clears the old
            // message.
            QString error = QStringLiteral("stale");
            const QByteArray bookmark = CreateBookmark(path, scope, &error);
            ASSERT_FALSE(bookmark.isEmpty()) << error.toStdString();
            EXPECT_TRUE(error.isEmpty());

            const Result<BookmarkData> data = DecodeBookmark(bookmark);
            ASSERT_TRUE(data);
            EXPECT_EQ(data->path, path);
            EXPECT_EQ(data->device, std::uint64_t(info.st_dev));
            EXPECT_EQ(data->inode, std::uint64_t(info.st_ino));
            EXPECT_EQ(data->isDirectory, path == folder);
            EXPECT_EQ(data->securityScope, scope);

            // Security scope is granted only when both the bookmark and the resolution ask for it.
            for (const bool resolveScoped : {false, true}) {
                const Result<ResolvedBookmark> resolved = ResolveBookmark(bookmark, resolveScoped);
                ASSERT_TRUE(resolved) << resolved.error().toStdString();
                EXPECT_EQ(resolved->path, path);
                EXPECT_EQ(resolved->isDirectory, path == folder);
                EXPECT_FALSE(resolved->stale);
                EXPECT_EQ(resolved->securityScoped, scope && resolveScoped);
            }
        }
    }
}

TEST(Bookmark, PathIsCleanedBeforeItIsRecorded)
{
    QTemporaryDir dir;
    const QString file = makeFile(dir, QStringLiteral("a.txt"));
    QString error;
    // The folder "sub" does not exist, so the system could not follow this path as written. It has
    // to be simplified as text to the plain path of a.txt before the file is looked up.
    const QByteArray bookmark = CreateBookmark(dir.path() + QStringLiteral("/./sub/../a.txt"), false, &error);
    const Result<BookmarkData> data = DecodeBookmark(bookmark);
    ASSERT_TRUE(data) << error.toStdString();
    EXPECT_EQ(data->path, file);
}

TEST(Bookmark, CreationFailsWithAReadableReason)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("gone.app"));
    struct Case
    {
        QString path;
        QString mentions;
    };
    for (const Case& c : {Case{missing, QStringLiteral("does not exist")},
                          Case{dir.filePath(QStringLiteral("gone/inside.app")), QStringLiteral("does not exist")},
                          Case{QStringLiteral("relative/Some.app"), QStringLiteral("not absolute")},
                          Case{QString(), QStringLiteral("No file")}}) {
        QString error;
        EXPECT_TRUE(CreateBookmark(c.path, true, &error).isEmpty()) << c.path.toStdString();
        EXPECT_TRUE(error.contains(c.mentions)) << error.toStdString();
        // For the empty path this holds trivially, since every string contains the empty one; the
        // other cases need the path in the message.
        EXPECT_TRUE(error.contains(c.path)) << error.toStdString();
    }
    // The error pointer is optional: a failure with nullptr still returns an empty bookmark.
    EXPECT_TRUE(CreateBookmark(missing, false, nullptr).isEmpty());
}

TEST(Bookmark, MissingFileDoesNotResolve)
{
    QTemporaryDir dir;
    const QString file = makeFile(dir, QStringLiteral("a.txt"));
    const QByteArray bookmark = CreateBookmark(file, false, nullptr);
    ASSERT_TRUE(QFile::remove(file));
    const Result<ResolvedBookmark> resolved = ResolveBookmark(bookmark, false);
    ASSERT_FALSE(resolved);
    EXPECT_TRUE(resolved.error().contains(file)) << resolved.error().toStdString();
}

TEST(Bookmark, ReplacedFileResolvesByPathAsStale)
{
    QTemporaryDir dir;
    const QString file = makeFile(dir, QStringLiteral("a.txt"));
    // The replacement exists alongside the original, so it cannot reuse the original's inode.
    const QString replacement = makeFile(dir, QStringLiteral("b.txt"));
    // The bookmark has to be made before the swap, while the path still leads to the original
    // inode. Afterwards the path matches but the inode does not, which is what makes the result
    // stale instead of an error.
    const QByteArray bookmark = CreateBookmark(file, false, nullptr);
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::rename(replacement, file));
    const Result<ResolvedBookmark> resolved = ResolveBookmark(bookmark, false);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->path, file);
    EXPECT_TRUE(resolved->stale);
}

TEST(Bookmark, MalformedSamplesAreRejected)
{
    const QDir corpus(QStringLiteral(KESTREL_TEST_DATA "/bookmark-malformed"));
    const QStringList samples = corpus.entryList({QStringLiteral("*.bin")}, QDir::Files);
    // Without a minimum count, a missing or empty folder would let the loop pass with nothing
    // checked.
    ASSERT_GE(samples.size(), 20);
    for (const QString& name : samples) {
        const QByteArray bytes = TestEnvironment::ReadFile(corpus.filePath(name));
        const Result<BookmarkData> decoded = DecodeBookmark(bytes);
        EXPECT_FALSE(decoded) << name.toStdString();
        EXPECT_FALSE(decoded.error().isEmpty()) << name.toStdString();
        EXPECT_FALSE(ResolveBookmark(bytes, true)) << name.toStdString();
    }
}

TEST(Bookmark, EveryTruncationIsRejected)
{
    const QByteArray whole = EncodeBookmark({QStringLiteral("/tmp"), 1, 2, true, false});
    // Shows that the uncut bytes decode, so each failure below comes from the cut alone. The
    // lengths run from 0 to one byte short of the whole.
    ASSERT_TRUE(DecodeBookmark(whole));
    for (qsizetype size = 0; size < whole.size(); ++size)
        EXPECT_FALSE(DecodeBookmark(whole.left(size))) << size;
}
