#include "packaging/InstallerResources.h"

#include "document/ProjectPaths.h"
#include "icons/PngDecoder.h"
#include "support/AtomicFile.h"

#include <QBuffer>
#include <QColorSpace>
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

QString symLinkRefusal(const QString& path)
{
    return tr("\"%1\" is a symbolic link; the installer takes its texts and picture from the project only.").arg(path);
}

QString tooLargeRefusal(const QString& path, qint64 size)
{
    constexpr qint64 mb = 1024 * 1024;
    return tr("\"%1\" is %2 MB, larger than any background this program saves (%3 MB); it is not read.")
        .arg(path)
        .arg((size + mb - 1) / mb)
        .arg(InstallerResources::kMaxBackgroundBytes / mb);
}

// The pixels as they are written: eight bits a channel, and a colour profile only of a size
// kMaxBackgroundBytes leaves room for; a larger one is applied to the pixels instead.
QImage writablePixels(const QImage& picture)
{
    constexpr qsizetype kMaxProfileBytes = 64 * 1024;
    QImage pixels = picture.depth() > 32 ? picture.convertToFormat(QImage::Format_ARGB32) : picture;
    if (pixels.colorSpace().isValid() && pixels.colorSpace().iccProfile().size() > kMaxProfileBytes)
        pixels.convertToColorSpace(QColorSpace::SRgb);
    return pixels;
}

// The pixels without the texts a dropped file brought (they would be written too, unbounded). It
// borrows them: pixels must outlive it.
QImage withoutTexts(const QImage& pixels)
{
    QImage bare(pixels.constBits(), pixels.width(), pixels.height(), pixels.bytesPerLine(), pixels.format());
    bare.setColorTable(pixels.colorTable());
    bare.setColorSpace(pixels.colorSpace());
    bare.setDotsPerMeterX(pixels.dotsPerMeterX());
    bare.setDotsPerMeterY(pixels.dotsPerMeterY());
    return bare;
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
        return Result<QByteArray>::failure(symLinkRefusal(file.fileName()));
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

Result<QByteArray> InstallerResources::EncodeBackground(const QImage& picture)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    const QImage pixels = writablePixels(picture);
    // Quality 80 is zlib's fastest level: a 6000 × 4000 photo in a third of its raw size, in about
    // a quarter of the time the default level takes for a sixth less.
    if (picture.isNull() || !withoutTexts(pixels).save(&buffer, "PNG", 80))
        return Result<QByteArray>::failure(tr("The picture could not be turned into a PNG file."));
    return png;
}

Status InstallerResources::WriteBackground(const QString& folder, const QImage& picture)
{
    const Result<QByteArray> png = EncodeBackground(picture);
    if (!png)
        return Status::failure(png.error());
    return Write(folder, Background, *png);
}

Result<QString> InstallerResources::BackgroundFile(const QString& folder)
{
    const QString path = QDir(folder).filePath(Background);
    const QFileInfo info(path);
    if (info.isSymLink())
        return Result<QString>::failure(symLinkRefusal(path));
    if (!info.exists())
        return QString();
    if (info.size() > kMaxBackgroundBytes)
        return Result<QString>::failure(tooLargeRefusal(path, info.size()));
    return path;
}

Result<QImage> InstallerResources::ReadBackground(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Result<QImage>::failure(tr("\"%1\" could not be read: %2").arg(path, file.errorString()));
    if (file.size() > kMaxBackgroundBytes)
        return Result<QImage>::failure(tooLargeRefusal(path, file.size()));
    const QByteArray bytes = file.read(kMaxBackgroundBytes + 1);
    if (bytes.size() > kMaxBackgroundBytes)
        return Result<QImage>::failure(tooLargeRefusal(path, bytes.size()));
    // Only a PNG file of ours is larger than a picture taken from outside may be; it is read with the
    // same checks, within the background's own limit.
    if (bytes.size() > PictureReader::kMaxBytes && !PngDecoder::IsPng(bytes))
        return Result<QImage>::failure(
            tr("it is no PNG file and larger than %1 MB").arg(PictureReader::kMaxBytes / (1024 * 1024)));
    return PictureReader::FromBytes(bytes, 0, kMaxBackgroundBytes);
}
