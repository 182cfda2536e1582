/*
 * Checks how project packages are named and placed, and which leftovers of builds may be deleted.
 * Identifiers go through SafeFileName, which escapes or cuts them, and PackagePath joins the
 * result to a folder; the tests look at the exact names, at their uniqueness and at where the
 * paths land. The folder tests work on real trees in temporary directories, with symbolic links,
 * plain files and missing paths. The last test also needs a process number that has gone, which it
 * gets from a child of its own.
 */
#include "document/ProjectPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// fileName is the bare escaped name, before the package extension is added.
struct NameCase
{
    QString identifier;
    QString fileName;
};

} // namespace

TEST(ProjectPaths, SafeFileNameKeepsOrdinaryNamesAndEscapesTheRest)
{
    const QList<NameCase> cases{
        {QStringLiteral("com.example.Foo"), QStringLiteral("com.example.Foo")},
        {QStringLiteral("My-App"), QStringLiteral("My-App")},
        {QStringLiteral("with space \"quoted\" 'too'"), QStringLiteral("with space \"quoted\" 'too'")},
        {QStringLiteral("com.\u00e9xample.\u65e5\u672c"), QStringLiteral("com.\u00e9xample.\u65e5\u672c")},
        {QStringLiteral("../../evil"), QStringLiteral("%2E.%2F..%2Fevil")},
        {QStringLiteral(".."), QStringLiteral("%2E.")},
        {QStringLiteral("."), QStringLiteral("%2E")},
        {QStringLiteral(".hidden"), QStringLiteral("%2Ehidden")},
        {QStringLiteral("a/b\\c"), QStringLiteral("a%2Fb%5Cc")},
        {QStringLiteral("100%"), QStringLiteral("100%25")},
        {QStringLiteral("line\nbreak\ttab\r"), QStringLiteral("line%0Abreak%09tab%0D")},
        {QStringLiteral("del\u007f c1\u0085"), QStringLiteral("del%7F c1%C2%85")},
        {QString(), QStringLiteral("%")},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.identifier.toStdString());
        EXPECT_EQ(ProjectPaths::SafeFileName(c.identifier), c.fileName);
    }
}

TEST(ProjectPaths, DifferentNamesNeverShareAPackage)
{
    // Each of the first three names is the escaped form of the one before it: "a/b" gives "a%2Fb",
    // which as an identifier must give "a%252Fb". The same trap is set for ".x", for the empty
    // name and for "%". The two names of 300 characters differ only in their last one, so a plain
    // cut at the file name limit would make them equal.
    const QStringList names{QStringLiteral("a/b"),
                            QStringLiteral("a%2Fb"),
                            QStringLiteral("a%252Fb"),
                            QStringLiteral(".x"),
                            QStringLiteral("%2Ex"),
                            QString(),
                            QStringLiteral("%"),
                            QStringLiteral("%25"),
                            QString(300, QLatin1Char('a')),
                            QString(299, QLatin1Char('a')) + QLatin1Char('b')};
    // Equal results fall together in the set, so its size matches the list only when all the names
    // came out different.
    QSet<QString> seen;
    for (const QString& name : names)
        seen.insert(ProjectPaths::SafeFileName(name));
    EXPECT_EQ(seen.size(), names.size());
}

TEST(ProjectPaths, LongNamesAreCutToAFileNameAndStayStable)
{
    // In UTF-8 this is 200 * 2 + 5 = 405 bytes although it is only 205 characters long, so a limit
    // counted in characters would let it through.
    const QString longName = QString(200, QChar(0x00e9)) + QStringLiteral("/tail");
    const QString safe = ProjectPaths::SafeFileName(longName);
    // The limit of 255 bytes covers the extension too. ".ksdoc" takes 6 of them, which leaves at
    // most 249 for the name.
    EXPECT_LE((safe + QStringLiteral(".ksdoc")).toUtf8().size(), 255);
    EXPECT_EQ(safe, ProjectPaths::SafeFileName(longName));
    EXPECT_FALSE(safe.contains(QLatin1Char('/')));
    // A character is never split: the result is still valid text.
    EXPECT_EQ(QString::fromUtf8(safe.toUtf8()), safe);
}

TEST(ProjectPaths, PackagePathStaysInTheProjectsFolder)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/Documents");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& name : {QStringLiteral("com.example.Foo"), QStringLiteral("../../evil"), QStringLiteral(".."),
                                QStringLiteral("/etc/passwd"), QString(), QStringLiteral("a\nb")}) {
        SCOPED_TRACE(name.toStdString());
        const QString path = ProjectPaths::PackagePath(folder, name);
        // absolutePath() drops the last component, so a separator left in the name would show up
        // here as a deeper or a different folder.
        EXPECT_EQ(QFileInfo(path).absolutePath(), folder);
        EXPECT_TRUE(path.endsWith(QStringLiteral(".ksdoc")));
        EXPECT_TRUE(ProjectPaths::IsInsideFolder(folder, path));
    }
}

TEST(ProjectPaths, IsInsideFolderResolvesTheFoldersAboveButNotTheItem)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/Documents");
    const QString outside = dir.path() + QStringLiteral("/Outside");
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/Sub")));
    ASSERT_TRUE(QDir().mkpath(outside));
    // Two links that lead out of the folder: Escape is used below as a parent on the way to an
    // item, Link.ksdoc as the item itself. Its target is never created, so it also dangles.
    ASSERT_TRUE(QFile::link(outside, folder + QStringLiteral("/Escape")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/x"), folder + QStringLiteral("/Link.ksdoc")));

    EXPECT_TRUE(ProjectPaths::IsInsideFolder(folder, folder + QStringLiteral("/Sub")));
    // Neither New nor the package in it exists: a path that is yet to be made still counts as
    // inside.
    EXPECT_TRUE(ProjectPaths::IsInsideFolder(folder, folder + QStringLiteral("/New/Deeper.ksdoc")));
    // The link lies in the folder, and where it points does not matter for the item itself.
    EXPECT_TRUE(ProjectPaths::IsInsideFolder(folder, folder + QStringLiteral("/Link.ksdoc")));
    // The folder is not inside itself, so a caller cannot take the root for one of its items.
    EXPECT_FALSE(ProjectPaths::IsInsideFolder(folder, folder));
    // Here the link is a parent, so it is followed and the path ends up in Outside.
    EXPECT_FALSE(ProjectPaths::IsInsideFolder(folder, folder + QStringLiteral("/Escape/x.ksdoc")));
    // The text begins with the folder's path, so a comparison of prefixes alone would accept it.
    EXPECT_FALSE(ProjectPaths::IsInsideFolder(folder, folder + QStringLiteral("/../Outside/x")));
    EXPECT_FALSE(ProjectPaths::IsInsideFolder(folder, outside + QStringLiteral("/x")));
    EXPECT_FALSE(ProjectPaths::IsInsideFolder(folder, QString()));
    EXPECT_FALSE(ProjectPaths::IsInsideFolder(dir.path() + QStringLiteral("/Missing"), folder));
}

TEST(ProjectPaths, ApplicationsAndPackagesAreKnownByName)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + QStringLiteral("/Tool.app"));
    QDir().mkpath(dir.path() + QStringLiteral("/Loud.APP"));
    QDir().mkpath(dir.path() + QStringLiteral("/Folder"));
    // A regular file with the right ending: a bundle has to be a directory as well.
    QFile file(dir.path() + QStringLiteral("/Plain.app"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    EXPECT_TRUE(ProjectPaths::IsApplicationBundle(dir.path() + QStringLiteral("/Tool.app")));
    // Neither the case of the ending nor a slash after it changes the answer.
    EXPECT_TRUE(ProjectPaths::IsApplicationBundle(dir.path() + QStringLiteral("/Loud.APP/")));
    EXPECT_FALSE(ProjectPaths::IsApplicationBundle(dir.path() + QStringLiteral("/Folder")));
    EXPECT_FALSE(ProjectPaths::IsApplicationBundle(dir.path() + QStringLiteral("/Plain.app")));
    EXPECT_FALSE(ProjectPaths::IsApplicationBundle(dir.path() + QStringLiteral("/Missing.app")));

    EXPECT_TRUE(ProjectPaths::HasPackageExtension(QStringLiteral("/x/com.example.Foo.KSDOC")));
    // The name is "ksdoc" with no dot before it, so it has no extension.
    EXPECT_FALSE(ProjectPaths::HasPackageExtension(QStringLiteral("/x/ksdoc")));
    EXPECT_EQ(ProjectPaths::ProjectNameFromBundleName(QStringLiteral("/Apps/My Fine App.app")),
              QStringLiteral("My-Fine-App"));
}

TEST(ProjectPaths, OnlyBuildFoldersOfProcessesThatHaveGoneAreRemoved)
{
    // A process that has certainly gone: a child that ended and was reaped.
    const pid_t child = ::fork();
    // _exit ends the child without running the exit handlers and destructors it copied from the
    // test process.
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    // Until it is waited for, an ended child keeps its process number and would still look alive.
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const QString gone = QString::number(child);
    const QString own = QString::number(::getpid());
    // The parent stands for another process that is still running, as opposed to this one.
    const QString running = QString::number(::getppid());

    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/Documents");
    const QString outside = dir.path() + QStringLiteral("/Outside");
    ASSERT_TRUE(QDir().mkpath(outside + QStringLiteral("/kept")));
    ASSERT_TRUE(QDir().mkpath(folder));
    // One made as a build makes it, then handed to the process that has gone.
    QTemporaryDir made(ProjectPaths::BuildFolderTemplate(folder));
    ASSERT_TRUE(made.isValid());
    // The folder is renamed below, so its own clean-up would look for a path that is no longer
    // there. It goes with the outer temporary directory instead.
    made.setAutoRemove(false);
    const QString madeName = QFileInfo(made.path()).fileName();
    // The owner's process number follows the prefix: process 4321 makes ".kestrel-build-4321-" and
    // a random tail. Swapping that number is what hands the folder over.
    ASSERT_TRUE(madeName.startsWith(QStringLiteral(".kestrel-build-") + own + QLatin1Char('-')))
        << qPrintable(madeName);
    const QString goneName = QString(madeName).replace(own, gone);
    ASSERT_TRUE(QDir(folder).rename(madeName, goneName));

    struct Case
    {
        QString Name;
        enum { Folder, File, Link } Kind;
        bool Removed;
    };
    // A folder goes only when its name has the prefix, the number of a process that has gone and a
    // tail of six characters with nothing after it. The other rows break one of these conditions
    // or are not real folders, and "Zz09" is two characters short.
    const Case cases[] = {
        {goneName, Case::Folder, true},
        {QStringLiteral(".kestrel-build-%1-Zz09aB").arg(gone), Case::Folder, true},
        {QStringLiteral(".kestrel-build-%1-Zz09aC").arg(own), Case::Folder, false},
        {QStringLiteral(".kestrel-build-%1-Zz09aD").arg(running), Case::Folder, false},
        // A package set aside while its replacement was put in place holds the user's files.
        {QStringLiteral(".kestrel-build-%1-Zz09aE.replaced").arg(gone), Case::Folder, false},
        {QStringLiteral(".kestrel-build-%1-Zz09aF").arg(gone), Case::Link, false},
        {QStringLiteral(".kestrel-build-%1-Zz09aG").arg(gone), Case::File, false},
        {QStringLiteral(".kestrel-build-%1-Zz09").arg(gone), Case::Folder, false},
        {QStringLiteral(".com.example.Foo.ksdoc.Zz09aH"), Case::Folder, false},
        {QStringLiteral("com.example.Foo.ksdoc"), Case::Folder, false},
    };
    for (const Case& c : cases) {
        const QString path = folder + QLatin1Char('/') + c.Name;
        // goneName is already there from the rename. The others get a subfolder, so removing one
        // has to work on a folder that is not empty.
        if (c.Kind == Case::Folder && c.Name != goneName) {
            ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/Icons")));
        } else if (c.Kind == Case::Link) {
            // The link points at a folder with content, so following it while deleting would take
            // "kept" away.
            ASSERT_TRUE(QFile::link(outside, path));
        } else if (c.Kind == Case::File) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }

    // Two rows are marked as removed: the renamed folder and the one ending in Zz09aB.
    EXPECT_EQ(ProjectPaths::RemoveStaleBuildFolders(folder), 2);
    for (const Case& c : cases) {
        const QFileInfo left(folder + QLatin1Char('/') + c.Name);
        // exists() follows links and is false for a dangling one, so isSymLink() is asked too; the
        // link counts as left even if its target had been lost.
        EXPECT_EQ(left.exists() || left.isSymLink(), !c.Removed) << qPrintable(c.Name);
    }
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/kept")));
    EXPECT_EQ(ProjectPaths::RemoveStaleBuildFolders(dir.path() + QStringLiteral("/Missing")), 0);
}
