/*
 * Creates the files, folders and links that the signing tests need, and reads back modes and
 * contents. The framework and bundle builders go through File and Link, which create parent
 * folders themselves. A failed step is a fatal assertion, but that ends only the helper it is in,
 * not the calling test.
 */
#include "SigningFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

void SigningFixture::File(const QString& relative, const QByteArray& contents, unsigned mode) const
{
    const QString path = Path(relative);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path())) << path.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(contents), contents.size());
    f.close();
    // Set explicitly because the mode of a new file depends on the umask and an existing file
    // keeps its old one.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

void SigningFixture::Folder(const QString& relative) const
{
    ASSERT_TRUE(QDir().mkpath(Path(relative)));
}

void SigningFixture::Link(const QString& relative, const QString& target) const
{
    const QString path = Path(relative);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    // The target need not exist; a relative one is resolved from the link's own folder.
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0)
        << path.toStdString();
}

void SigningFixture::Framework(const QString& relative) const
{
    // F.framework gives F, the name of the binary and of the link to it.
    const QString name = QFileInfo(relative).completeBaseName();
    File(relative + QStringLiteral("/Versions/A/") + name, "binary", 0755);
    File(relative + QStringLiteral("/Versions/A/Resources/Info.plist"));
    Link(relative + QStringLiteral("/Versions/Current"), QStringLiteral("A"));
    Link(relative + QLatin1Char('/') + name, QStringLiteral("Versions/Current/") + name);
    Link(relative + QStringLiteral("/Resources"), QStringLiteral("Versions/Current/Resources"));
}

void SigningFixture::App(const QString& relative) const
{
    File(relative + QStringLiteral("/Contents/Info.plist"), "<plist/>");
    File(relative + QStringLiteral("/Contents/MacOS/") + QFileInfo(relative).completeBaseName(), "binary", 0755);
}

unsigned SigningFixture::Mode(const QString& relative) const
{
    struct stat st;
    // lstat does not follow a link. A result of 0 can also mean that the item is missing.
    if (::lstat(QFile::encodeName(Path(relative)).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

QByteArray SigningFixture::Read(const QString& relative) const
{
    QFile f(Path(relative));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool SigningFixture::PermissionsBindUs()
{
    return ::geteuid() != 0;
}
