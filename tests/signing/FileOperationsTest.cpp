/*
 * Checks copying a folder or file into a destination, replacing one file, and widening
 * permissions, all on real files in a temporary folder. A test lays out files, folders and links
 * through SigningFixture, calls FileOperations, and reads back bytes, modes and links. Failures
 * are judged twice: by the returned Status and by what is left on disk. Several listings include
 * hidden entries, so a temporary left beside the result fails the test too.
 */
#include "SigningFixture.h"

#include "signing/FileOperations.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class FileOperationsTest : public ::testing::Test
{
protected:
    // Declared before mFix, whose initializer takes its path; members are initialized in
    // declaration order.
    QTemporaryDir mDir;
    SigningFixture mFix{mDir.path()};

    // Qt gives the target as an absolute path, so a relative link reads as resolved against its
    // own folder.
    QString linkText(const QString& relative) const { return QFileInfo(mFix.Path(relative)).symLinkTarget(); }
    bool isLink(const QString& relative) const { return QFileInfo(mFix.Path(relative)).isSymLink(); }
};

TEST_F(FileOperationsTest, FolderCopyKeepsLinksAsLinksAndPermissions)
{
    // Quotes, a dollar sign, a line break and a non-ASCII letter in one name: a copy that went
    // through a shell line or a list split at line ends would lose or break it.
    const QString src = QStringLiteral("src/Odd \"Främe\" $X\nwork.framework");
    mFix.Framework(src);
    // 0750 is not a mode a newly created file would get by default, so finding it on the copy
    // shows that the mode was carried over.
    mFix.File(src + QStringLiteral("/Versions/A/Helpers/tool"), "tool", 0750);
    mFix.Link(src + QStringLiteral("/outside"), mFix.Path(QStringLiteral("secret")));
    mFix.File(QStringLiteral("secret"), "secret");
    mFix.Folder(QStringLiteral("dest"));

    ASSERT_TRUE(FileOperations::CopyItemInto(mFix.Path(src), mFix.Path(QStringLiteral("dest"))).ok());
    const QString out = QStringLiteral("dest/Odd \"Främe\" $X\nwork.framework");
    EXPECT_EQ(mFix.Read(out + QStringLiteral("/Versions/A/Odd \"Främe\" $X\nwork")), QByteArray("binary"));
    EXPECT_EQ(mFix.Mode(out + QStringLiteral("/Versions/A/Odd \"Främe\" $X\nwork")), 0755u);
    EXPECT_EQ(mFix.Mode(out + QStringLiteral("/Versions/A/Helpers/tool")), 0750u);
    EXPECT_TRUE(isLink(out + QStringLiteral("/Versions/Current")));
    // The link must lead to Versions/A inside the copy; a path back into the source tree would
    // fail here.
    EXPECT_EQ(QFile::symLinkTarget(mFix.Path(out + QStringLiteral("/Versions/Current"))),
              mFix.Path(out + QStringLiteral("/Versions/A")));
    EXPECT_TRUE(isLink(out + QStringLiteral("/Resources")));
    // A link leading out of the tree is copied with its text; what it names is not copied.
    EXPECT_TRUE(isLink(out + QStringLiteral("/outside")));
    EXPECT_EQ(linkText(out + QStringLiteral("/outside")), mFix.Path(QStringLiteral("secret")));

    // Copying again replaces the files and keeps what only the destination has.
    mFix.File(src + QStringLiteral("/Versions/A/Helpers/tool"), "tool v2", 0750);
    mFix.File(out + QStringLiteral("/extra"), "mine");
    ASSERT_TRUE(FileOperations::CopyItemInto(mFix.Path(src), mFix.Path(QStringLiteral("dest"))).ok());
    EXPECT_EQ(mFix.Read(out + QStringLiteral("/Versions/A/Helpers/tool")), QByteArray("tool v2"));
    EXPECT_EQ(mFix.Read(out + QStringLiteral("/extra")), QByteArray("mine"));
    // The listing counts hidden files, so the replaced tool must be alone in its folder, with no
    // temporary beside it.
    EXPECT_EQ(QDir(mFix.Path(out + QStringLiteral("/Versions/A/Helpers")))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("tool")});
}

TEST_F(FileOperationsTest, FailuresNameTheItemAndTheReason)
{
    mFix.File(QStringLiteral("file.txt"), "new");
    // A folder that bears the name of the file to be copied; blocked/folder below is the reverse,
    // a file that bears the name of a folder.
    mFix.Folder(QStringLiteral("dest/file.txt"));
    mFix.File(QStringLiteral("folder/inner.txt"));
    mFix.File(QStringLiteral("blocked/folder"), "a file where the folder goes");
    mFix.Folder(QStringLiteral("self/sub"));
    mFix.File(QStringLiteral("plain"));
    mFix.Folder(QStringLiteral("pipes"));
    // Opening a fifo for reading waits for a writer, so the copy has to refuse it by its type;
    // otherwise this test would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(mFix.Path(QStringLiteral("pipes/fifo"))).constData(), 0644), 0);
    // Each row is one copy that must fail, with a piece of text its error must hold: either part
    // of the path at fault or the reason.
    const struct
    {
        const char* name;
        QString source;
        QString into;
        const char* mentions;
    } cases[] = {
        {"missing source", mFix.Path(QStringLiteral("missing")), mFix.Path(QStringLiteral("dest")), "missing"},
        {"missing destination", mFix.Path(QStringLiteral("file.txt")), mFix.Path(QStringLiteral("nowhere")), "nowhere"},
        {"destination is a file", mFix.Path(QStringLiteral("file.txt")), mFix.Path(QStringLiteral("plain")), "plain"},
        {"a folder in the way of a file", mFix.Path(QStringLiteral("file.txt")), mFix.Path(QStringLiteral("dest")),
         "folder is in the way"},
        {"a file in the way of a folder", mFix.Path(QStringLiteral("folder")), mFix.Path(QStringLiteral("blocked")),
         "in the way"},
        {"a folder into itself", mFix.Path(QStringLiteral("self")), mFix.Path(QStringLiteral("self/sub")), "inside"},
        {"a pipe", mFix.Path(QStringLiteral("pipes")), mFix.Path(QStringLiteral("dest")), "fifo"},
        {"no name", QStringLiteral("/"), mFix.Path(QStringLiteral("dest")), "no name"},
    };
    for (const auto& c : cases) {
        const Status s = FileOperations::CopyItemInto(c.source, c.into);
        // Stops at the first copy that wrongly succeeds, as such a copy may have changed the
        // folders that later rows use.
        ASSERT_FALSE(s.ok()) << c.name;
        EXPECT_TRUE(s.error().contains(QString::fromUtf8(c.mentions))) << c.name << ": " << s.error().toStdString();
    }
    EXPECT_EQ(mFix.Read(QStringLiteral("blocked/folder")), QByteArray("a file where the folder goes"));
}

TEST_F(FileOperationsTest, AFailedReplaceLeavesTheOldFile)
{
    mFix.File(QStringLiteral("old"), "old contents");
    const Status s =
        FileOperations::CopyFileReplacing(mFix.Path(QStringLiteral("missing")), mFix.Path(QStringLiteral("old")));
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(mFix.Read(QStringLiteral("old")), QByteArray("old contents"));
    // The old file must be the only entry in the root: a failed replacement leaves no partly
    // written file behind.
    EXPECT_EQ(QDir(mFix.Root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("old")});
}

TEST_F(FileOperationsTest, EverythingBecomesReadableByAllExceptWhatLinksLeadTo)
{
    mFix.File(QStringLiteral("T.app/Contents/MacOS/T"), "x", 0700);
    mFix.File(QStringLiteral("T.app/Contents/Frameworks/libA.dylib"), "x", 0640);
    mFix.File(QStringLiteral("T.app/Contents/Resources/ok.txt"), "x", 0444);
    mFix.File(QStringLiteral("outside"), "x", 0600);
    mFix.Link(QStringLiteral("T.app/Contents/Resources/link"), mFix.Path(QStringLiteral("outside")));
    // Mode 0300 lets the owner enter and write the folder but not list it. Read permission has to
    // be added to the folder before its entries are read, or libA.dylib inside would not be
    // reached.
    ASSERT_EQ(::chmod(QFile::encodeName(mFix.Path(QStringLiteral("T.app/Contents/Frameworks"))).constData(), 0300), 0);

    ASSERT_TRUE(FileOperations::FindAndFixPermissions(mFix.Path(QStringLiteral("T.app"))).ok());
    // Read for all is added to the bits already there: 0700 | 0444 = 0744, 0300 | 0444 = 0744,
    // 0640 | 0444 = 0644, and 0444 stays as it is. No execute bit is added.
    EXPECT_EQ(mFix.Mode(QStringLiteral("T.app/Contents/MacOS/T")), 0744u);
    EXPECT_EQ(mFix.Mode(QStringLiteral("T.app/Contents/Frameworks")), 0744u);
    EXPECT_EQ(mFix.Mode(QStringLiteral("T.app/Contents/Frameworks/libA.dylib")), 0644u);
    EXPECT_EQ(mFix.Mode(QStringLiteral("T.app/Contents/Resources/ok.txt")), 0444u);
    // chmod on a link's path changes the file it leads to, so links have to be skipped for this
    // file to keep 0600.
    EXPECT_EQ(mFix.Mode(QStringLiteral("outside")), 0600u);
    EXPECT_FALSE(FileOperations::FindAndFixPermissions(mFix.Path(QStringLiteral("missing"))).ok());
}

} // namespace
