#pragma once

#include <QString>
#include <QStringList>

namespace IconFiles {

// The names in a folder that contain ".icns" in any letter case and do not begin with ".", in
// name order; empty when the folder is missing.
QStringList NamesIn(const QString& folder);
// The "Icons" folder of a project package; empty without a package.
QString IconsFolder(const QString& package);

} // namespace IconFiles
