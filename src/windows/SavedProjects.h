#pragma once

#include <QStringList>

// The project packages the start window's saved-projects menu offers.
namespace SavedProjects {

// The absolute paths of the entries of folder whose name extension is "ksdoc" (in any case), in
// the order the folder lists them; hidden entries are left out. Empty when the folder cannot be
// read.
QStringList PackagesIn(const QString& folder);

} // namespace SavedProjects
