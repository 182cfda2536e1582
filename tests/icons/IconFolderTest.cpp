/*
 * Checks which names count as icon files, which name a new or copied file gets, and how renaming
 * and moving to the Trash report their results. The tests run against real files in temporary
 * directories and compare both the returned value and what is left on disk. Within a test the
 * steps build on each other: files made or removed earlier decide which names are free later.
 * Files made by the shared helper hold their own name as content, so a file can still be
 * recognised after it has moved.
 */
#include "icons/IconFolder.h"
#include "common/TestEnvironment.h"
#include "icons/IcnsCodec.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A failed ASSERT here returns only from this helper; the calling test carries on and fails at its
// own later checks.
void touch(const QDir& dir, const QStringList& names)
{
    for (const QString& name : names)
        ASSERT_TRUE(TestEnvironment::WriteFile(dir.filePath(name), name.toUtf8()));
}

} // namespace

TEST(IconFolder, WhichNamesAreIconFiles)
{
    // The two predicates differ for a.icns.icns: it is accepted as a dropped icon file but not
    // listed. Case does not matter, and the bare word icns without a dot is neither.
    const struct
    {
        const char* name;
        bool listed;
        bool droppedIconFile;
    } cases[] = {
        {"Icon.icns", true, true},    {"A.ICNS", true, true}, {"a.icns.bak", false, false},
        {"a.icns.icns", false, true}, {"Icon", false, false}, {"a.icns.png", false, false},
        {"Logo.ICNS", true, true},    {"icns", false, false}, {"picture.png", false, false},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(IconFolder::IsListedName(name), c.listed) << c.name;
        EXPECT_EQ(IconFolder::IsIconFileName(name), c.droppedIconFile) << c.name;
    }

    QTemporaryDir dir;
    touch(QDir(dir.path()), {QStringLiteral("b.icns"), QStringLiteral("A.ICNS"), QStringLiteral("c.icns.bak")});
    // A folder named x.icns is expected in the list too, so listing goes by name and not by file
    // type.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("x.icns")));
    EXPECT_EQ(IconFolder::ListedNames(dir.path()),
              QStringList({QStringLiteral("A.ICNS"), QStringLiteral("b.icns"), QStringLiteral("x.icns")}));
    EXPECT_TRUE(IconFolder::ListedNames(dir.filePath(QStringLiteral("missing"))).isEmpty());
}

TEST(IconFolder, NewAndCopiedFilesTakeTheFirstFreeName)
{
    QTemporaryDir dir;
    // Icons does not exist yet, so CreateFile has to make the folder as well as the file.
    const QDir icons(dir.filePath(QStringLiteral("Icons")));

    const Result<QString> created = IconFolder::CreateFile(icons.path());
    ASSERT_TRUE(created) << qPrintable(created.error());
    EXPECT_EQ(QFileInfo(*created).fileName(), QStringLiteral("Icon.icns"));
    const Result<IcnsCodec::Contents> empty = IcnsCodec::Read(TestEnvironment::ReadFile(*created));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->images.isEmpty());
    touch(icons, {QStringLiteral("Icon1.icns")});
    EXPECT_EQ(IconFolder::NewFileName(icons.path()), QStringLiteral("Icon2.icns"));
    // Freeing Icon.icns makes it the next name again although Icon1.icns still exists: the first
    // gap is taken, not the number after the highest.
    ASSERT_TRUE(QFile::remove(*created));
    EXPECT_EQ(IconFolder::NewFileName(icons.path()), QStringLiteral("Icon.icns"));

    touch(icons, {QStringLiteral("Logo.icns"), QStringLiteral("Logo1.icns")});
    // Only the last suffix is replaced, so a.icns.png becomes a.icns.icns. Leading dots are
    // dropped, and a name with nothing left falls back to Icon. Logo.icns and Logo1.icns are
    // taken, which gives Logo2.icns.
    const struct
    {
        const char* dropped;
        const char* copy;
    } names[] = {
        {"Logo.ICNS", "Logo2.icns"}, {"New.icns", "New.icns"}, {"a.icns.png", "a.icns.icns"},
        {".icns", "Icon.icns"},      {"..icns", "Icon.icns"},  {".hidden.icns", "hidden.icns"},
        {"noext", "noext.icns"},     {"a.b.icns", "a.b.icns"},
    };
    ASSERT_TRUE(QFile::remove(icons.filePath(QStringLiteral("Icon1.icns"))));
    // CopyName only proposes a name and creates nothing, which is why two cases can both expect
    // Icon.icns.
    for (const auto& n : names)
        EXPECT_EQ(IconFolder::CopyName(QString::fromLatin1(n.dropped), icons.path()), QString::fromLatin1(n.copy))
            << n.dropped;

    const QString dropped = dir.filePath(QStringLiteral("Logo.ICNS"));
    // The content is not a valid icon file on purpose: CopyIn must carry the bytes over unchanged.
    ASSERT_TRUE(TestEnvironment::WriteFile(dropped, "whatever bytes"));
    const Result<QString> copy = IconFolder::CopyIn(dropped, icons.path());
    ASSERT_TRUE(copy) << qPrintable(copy.error());
    EXPECT_EQ(QFileInfo(*copy).fileName(), QStringLiteral("Logo2.icns"));
    EXPECT_EQ(TestEnvironment::ReadFile(*copy), QByteArray("whatever bytes"));

    const Result<QString> failed = IconFolder::CopyIn(dir.filePath(QStringLiteral("gone.icns")), icons.path());
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().startsWith(QStringLiteral("Could not copy"))) << qPrintable(failed.error());
}

TEST(IconFolder, RenameKeepsTheFileInsideTheFolder)
{
    QTemporaryDir dir;
    const QDir icons(dir.path());
    touch(icons, {QStringLiteral("Icon.icns"), QStringLiteral("Other.icns")});
    const QString path = icons.filePath(QStringLiteral("Icon.icns"));

    // No case may touch the disk, since all of them reuse the same path. A name differing only in
    // case counts as Unchanged.
    const struct
    {
        const char* typed;
        IconFolder::Renamed::Outcome outcome;
    } cases[] = {
        {"icon.ICNS", IconFolder::Renamed::Unchanged},
        {"Other.icns", IconFolder::Renamed::Taken},
        {"../Escaped.icns", IconFolder::Renamed::Refused},
        {"sub/x.icns", IconFolder::Renamed::Refused},
        {".", IconFolder::Renamed::Refused},
        {"..", IconFolder::Renamed::Refused},
        {"", IconFolder::Renamed::Refused},
    };
    for (const auto& c : cases) {
        const IconFolder::Renamed r = IconFolder::Rename(path, QString::fromLatin1(c.typed));
        EXPECT_EQ(r.outcome, c.outcome) << c.typed;
        EXPECT_EQ(r.path, path) << c.typed;
        // A message comes with Refused only; Taken and Unchanged leave it empty.
        EXPECT_EQ(r.message.isEmpty(), c.outcome != IconFolder::Renamed::Refused) << c.typed;
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
              QStringList({QStringLiteral("Icon.icns"), QStringLiteral("Other.icns")}));
    EXPECT_FALSE(QFileInfo::exists(QDir(dir.path()).filePath(QStringLiteral("../Escaped.icns"))));

    // The typed name is used as it is, with no .icns added.
    const IconFolder::Renamed done = IconFolder::Rename(path, QStringLiteral("Plain name"));
    EXPECT_EQ(done.outcome, IconFolder::Renamed::Done);
    EXPECT_EQ(done.path, icons.filePath(QStringLiteral("Plain name")));
    EXPECT_EQ(TestEnvironment::ReadFile(done.path), QByteArray("Icon.icns"));

    // The file has already moved away from this path, so the rename itself fails and is reported
    // as Refused.
    const IconFolder::Renamed gone = IconFolder::Rename(path, QStringLiteral("Again.icns"));
    EXPECT_EQ(gone.outcome, IconFolder::Renamed::Refused);
    EXPECT_TRUE(gone.message.startsWith(QStringLiteral("Could not rename"))) << qPrintable(gone.message);
}

TEST(IconFolder, MoveToTrashRemovesOrSaysWhy)
{
    // The Trash of the test's own home, on the same volume as the file.
    const QString trash = TestEnvironment::Home() + QStringLiteral("/.local/share/Trash");
    ASSERT_TRUE(QDir().mkpath(trash + QStringLiteral("/files")));
    ASSERT_TRUE(QDir().mkpath(trash + QStringLiteral("/info")));
    // The default temporary directory can be on another volume than the home, so the template
    // places this one under the home.
    QTemporaryDir dir(TestEnvironment::Home() + QStringLiteral("/trashXXXXXX"));
    const QDir icons(dir.path());
    touch(icons, {QStringLiteral("Trashed.icns")});
    const QString path = icons.filePath(QStringLiteral("Trashed.icns"));
    const Status trashed = IconFolder::MoveToTrash(path);
    ASSERT_TRUE(trashed) << qPrintable(trashed.error());
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(QDir(trash + QStringLiteral("/files")).entryList(QDir::Files).contains(QStringLiteral("Trashed.icns")));

    // The file is already gone, so a second move must fail with an error that names the path.
    const Status missing = IconFolder::MoveToTrash(path);
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().contains(path)) << qPrintable(missing.error());
}
