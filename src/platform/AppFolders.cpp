/*
 * Builds the per-user paths from the data home and the executable name; both folder getters go
 * through one helper that checks and creates the levels on each call, so a folder deleted
 * meanwhile comes back.
 */
#include "platform/AppFolders.h"

#include "support/GeneralMethods.h"

#include <QDir>
#include <QStandardPaths>

namespace {

QString programFolderChild(const QString& child)
{
    const QString home = AppFolders::ApplicationDataHome();
    const QString program = home + QLatin1Char('/') + GeneralMethods::AppDisplayName();
    QDir dir;
    if (!QFileInfo(program).isDir())
        dir.mkpath(program);
    const QString path = program + QLatin1Char('/') + child;
    // mkdir makes a single level, so it relies on mkpath having made the parents.
    if (!QFileInfo(path).isDir())
        dir.mkdir(path);
    return path;
}

} // namespace

namespace AppFolders {

QString ApplicationDataHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString AppDataFolder()
{
    return programFolderChild(QStringLiteral("Documents"));
}

QString CacheFolder()
{
    return programFolderChild(QStringLiteral("Caches"));
}

QString AppDataFolderPath()
{
    // Must stay equal to the path programFolderChild builds for "Documents".
    return ApplicationDataHome() + QLatin1Char('/') + GeneralMethods::AppDisplayName() + QStringLiteral("/Documents");
}

} // namespace AppFolders
