/*
 * Decides which names in a folder count as icon files and finds free names for new ones. Creating
 * and copying both make the folder first, then let firstFreeName choose a target that nothing
 * occupies. Failures come back as message texts built by AtomicFile, and nothing is remembered
 * between calls, so each answer reflects the disk at that moment.
 */
#include "icons/IconFolder.h"

#include "icons/IcnsCodec.h"
#include "support/AtomicFile.h"
#include "support/GeneralMethods.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QLatin1String kExtension(".icns");

// The first of base + "" + ext, base + "1" + ext, … that no item of the folder has.
QString firstFreeName(const QString& folder, const QString& base)
{
    const QDir dir(folder);
    QString name = base + kExtension;
    // A link whose target is gone does not "exist" for QFileInfo, yet it occupies the name, hence
    // the second test. With Icon.icns and Icon1.icns present the result is Icon2.icns.
    for (int k = 1; QFileInfo::exists(dir.filePath(name)) || QFileInfo(dir.filePath(name)).isSymLink(); ++k)
        name = base + QString::number(k) + kExtension;
    return name;
}

bool isPlainFileName(const QString& name)
{
    // A slash would lead to another folder, and a null character would end the name early in
    // system calls.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(u'\0'));
}

} // namespace

namespace IconFolder {

bool IsListedName(const QString& name)
{
    // Only the first match counts: "a.icns" has it at 1, and 1 + 5 is its length 6, while
    // "a.icns.icns" also has it at 1 but is 11 long and is not listed.
    const qsizetype at = name.indexOf(kExtension, 0, Qt::CaseInsensitive);
    return at >= 0 && at + kExtension.size() == name.size();
}

bool IsIconFileName(const QString& name)
{
    return GeneralMethods::nameExtension(name).compare(QLatin1String("icns"), Qt::CaseInsensitive) == 0;
}

QStringList ListedNames(const QString& folder)
{
    QStringList names;
    const QStringList all =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : all)
        if (IsListedName(name))
            names << name;
    return names;
}

QString NewFileName(const QString& folder)
{
    return firstFreeName(folder, QStringLiteral("Icon"));
}

Result<QString> CreateFile(const QString& folder)
{
    // mkpath also succeeds when the folder is already there.
    if (!QDir().mkpath(folder))
        return Result<QString>::failure(
            AtomicFile::Failure("create", folder, QStringLiteral("The folder could not be made.")));
    const QString path = QDir(folder).filePath(NewFileName(folder));
    const Status written = AtomicFile::Write(path, *IcnsCodec::Write({}), "create");
    if (!written)
        return Result<QString>::failure(written.error());
    return path;
}

QString CopyName(const QString& droppedName, const QString& folder)
{
    QString base = droppedName;
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        base.truncate(dot);
    // Leading dots would make the copy a hidden file. "Logo.v2.icns" gives the base "Logo.v2",
    // while ".icns" leaves nothing and falls back to "Icon".
    while (base.startsWith(QLatin1Char('.')))
        base.remove(0, 1);
    if (base.isEmpty())
        base = QStringLiteral("Icon");
    return firstFreeName(folder, base);
}

Result<QString> CopyIn(const QString& droppedPath, const QString& folder)
{
    if (!QDir().mkpath(folder))
        return Result<QString>::failure(
            AtomicFile::Failure("create", folder, QStringLiteral("The folder could not be made.")));
    const QString target = QDir(folder).filePath(CopyName(QFileInfo(droppedPath).fileName(), folder));
    QFile source(droppedPath);
    // QFile::copy does not overwrite, so an item that takes the target name in the meantime makes
    // the copy fail and stays intact.
    if (!source.copy(target))
        return Result<QString>::failure(AtomicFile::Failure("copy", droppedPath, source.errorString()));
    return target;
}

Renamed Rename(const QString& path, const QString& typed)
{
    const QFileInfo info(path);
    // Compared without case, before any look at the disk: on a file system that ignores case, the
    // file itself would otherwise be found under the new name and reported as Taken.
    if (info.fileName().compare(typed, Qt::CaseInsensitive) == 0)
        return {Renamed::Unchanged, path, {}};
    if (!isPlainFileName(typed))
        return {Renamed::Refused, path,
                QStringLiteral("“%1” cannot be the name of an icon file: a name is one item of the “Icons” folder, "
                               "without “/”.")
                    .arg(typed)};
    const QString target = info.dir().filePath(typed);
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
        return {Renamed::Taken, path, {}};
    QFile file(path);
    if (!file.rename(target))
        return {Renamed::Refused, path, AtomicFile::Failure("rename", path, file.errorString())};
    return {Renamed::Done, target, {}};
}

Status MoveToTrash(const QString& path)
{
    QFile file(path);
    if (!file.moveToTrash())
        return Status::failure(AtomicFile::Failure(
            "move", path,
            file.errorString().isEmpty() ? QStringLiteral("It could not be moved to the Trash.") : file.errorString()));
    return {};
}

} // namespace IconFolder
