#pragma once

#include <QString>

// The program's per-user folders: <data home>/<executable name>/Documents holds the project
// packages, <data home>/<executable name>/Caches the signed-copy cache. Each level is created on
// demand; when one cannot be created the path is returned anyway and the caller's next file
// operation fails in its own handling.
namespace AppFolders {

QString AppDataFolder();
QString CacheFolder();

// The user's application-data folder (the XDG data home on Linux).
QString ApplicationDataHome();

// Where AppDataFolder is, without creating it.
QString AppDataFolderPath();

} // namespace AppFolders
