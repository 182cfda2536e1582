#include "packaging/InstallerResources.h"

#include "document/ProjectPaths.h"
#include "support/AtomicFile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("InstallerResources", text);
}

} // namespace

Result<QString> InstallerResources::Folder(const QString& packagePath)
{
    if (packagePath.isEmpty() || !QFileInfo(packagePath).isDir())
        return Result<QString>::failure(tr("The project has not been saved yet."));
    const QString folder = QDir(packagePath).filePath(QString(ProjectPaths::InstallerResourcesFolderName));
    const QFileInfo info(folder);
    if (info.isSymLink())
        return Result<QString>::failure(
            tr("\"%1\" is a link; the installer's files stay inside the project.").arg(folder));
    if (info.exists() && !info.isDir())
        return Result<QString>::failure(tr("\"%1\" is not a folder.").arg(folder));
    if (!info.exists() && !QDir(packagePath).mkdir(QString(ProjectPaths::InstallerResourcesFolderName)))
        return Result<QString>::failure(tr("The folder \"%1\" could not be created.").arg(folder));
    return folder;
}

Result<QByteArray> InstallerResources::Read(const QString& folder, const QString& name)
{
    QFile file(QDir(folder).filePath(name));
    // What a link leads to is not the project's: it is neither shown nor rewritten nor shipped.
    if (QFileInfo(file.fileName()).isSymLink())
        return Result<QByteArray>::failure(
            tr("\"%1\" is a symbolic link; the installer takes its texts and picture from the project only.")
                .arg(file.fileName()));
    if (!file.exists())
        return QByteArray();
    if (!file.open(QIODevice::ReadOnly))
        return Result<QByteArray>::failure(tr("\"%1\" could not be read: %2").arg(file.fileName(), file.errorString()));
    return file.readAll();
}

Status InstallerResources::Write(const QString& folder, const QString& name, const QByteArray& bytes)
{
    // A link there is replaced by the file, never written through.
    return AtomicFile::Write(QDir(folder).filePath(name), bytes);
}

Status InstallerResources::Remove(const QString& folder, const QString& name)
{
    const QString path = QDir(folder).filePath(name);
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return Status();
    QFile file(path);
    if (!file.remove())
        return Status::failure(tr("\"%1\" could not be deleted: %2").arg(path, file.errorString()));
    return Status();
}

Status InstallerResources::WriteBackground(const QString& folder, const QImage& picture)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (picture.isNull() || !picture.save(&buffer, "PNG", 100))
        return Status::failure(tr("The picture could not be turned into a PNG file."));
    return Write(folder, Background, png);
}
