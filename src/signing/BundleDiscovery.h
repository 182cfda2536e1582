#pragma once

#include "support/Result.h"

#include <QString>
#include <QStringList>

#include <optional>

// Finds the items of an application bundle that the code-signing job signs, in signing order:
// for every nested application (innermost first) and then the bundle itself, its libraries, its
// framework versions, its plug-in executables and the application. Nothing is followed through a
// symbolic link, and the items of a nested application are listed with that application only, so
// signing the list in order never changes anything inside a bundle that is already signed.
namespace BundleDiscovery {

// The item paths of the bundle at bundlePath: absolute, a framework version written with a final
// "/" (<framework>/Versions/<version>/, or <framework>/ when its Versions/Current does not lead to
// a version folder inside the framework). A failure (missing bundle, no Contents folder, a folder
// that cannot be read) carries the reason; it is never an empty list.
Result<QStringList> SearchBundle(const QString& bundlePath);

// The line the CodeSign pane writes to the system log when a scan fails.
QString ScanFailedLine(); // "Error occured scanning Bundle."

// The name a row shows for an item path: its last component, a final "/" ignored.
QString ItemName(const QString& itemPath);

// A copy of items without those that exclusionList holds (exact, case-sensitive comparison); an
// absent list excludes nothing.
QStringList WithoutExcluded(const QStringList& items, const std::optional<QStringList>& exclusionList);

} // namespace BundleDiscovery
