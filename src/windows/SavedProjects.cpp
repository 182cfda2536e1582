#include "windows/SavedProjects.h"

#include "support/GeneralMethods.h"

#include <QDir>

namespace SavedProjects {

QStringList PackagesIn(const QString& folder)
{
    QStringList packages;
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Unsorted);
    for (const QString& name : names)
        if (GeneralMethods::nameExtension(name).compare(QLatin1String("ksdoc"), Qt::CaseInsensitive) == 0)
            packages.append(dir.absoluteFilePath(name));
    return packages;
}

} // namespace SavedProjects
