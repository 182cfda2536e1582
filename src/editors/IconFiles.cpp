/*
 * Lists icon files by name and builds the path of a package's icons folder, without checking that
 * it exists.
 */
#include "editors/IconFiles.h"

#include "document/ProjectPaths.h"

#include <QDir>

namespace IconFiles {

QStringList NamesIn(const QString& folder)
{
    // QDir takes an empty path as the current directory, whose files must not be listed.
    if (folder.isEmpty())
        return {};
    QStringList names;
    const QStringList all = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    // A match anywhere in the name is enough, so Old.ICNS.bak is listed too.
    for (const QString& name : all)
        if (!name.startsWith(QLatin1Char('.')) && name.contains(QLatin1String(".icns"), Qt::CaseInsensitive))
            names.append(name);
    return names;
}

QString IconsFolder(const QString& package)
{
    return package.isEmpty() ? QString() : QDir(package).filePath(ProjectPaths::IconsFolderName);
}

} // namespace IconFiles
