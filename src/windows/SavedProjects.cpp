/*
 * Reads a folder's entries in one unsorted pass, files and directories alike, and turns the names
 * that ProjectPaths accepts into absolute paths.
 */
#include "windows/SavedProjects.h"

#include "document/ProjectPaths.h"

#include <QDir>

namespace SavedProjects {

QStringList PackagesIn(const QString& folder)
{
    QStringList packages;
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Unsorted);
    for (const QString& name : names)
        if (ProjectPaths::HasPackageExtension(name))
            packages.append(dir.absoluteFilePath(name));
    return packages;
}

} // namespace SavedProjects
