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

// The form an item takes in the exclusion list: its path relative to the bundle ("." for the bundle
// itself), so an unticked item stays unticked when the bundle moves. A path outside the bundle is
// returned as it is.
QString ExclusionKey(const QString& bundlePath, const QString& itemPath);

// The exclusion list with every absolute entry inside the bundle written as its ExclusionKey.
QStringList ExclusionKeys(const QString& bundlePath, const QStringList& exclusionList);

// Whether exclusionList holds the item, by its ExclusionKey or by its whole path (an older list);
// exact, case-sensitive comparison. An absent list excludes nothing.
bool IsExcluded(const QString& bundlePath, const QString& itemPath, const std::optional<QStringList>& exclusionList);

// A copy of the items of the bundle at bundlePath without those that exclusionList holds.
QStringList WithoutExcluded(const QString& bundlePath, const QStringList& items,
                            const std::optional<QStringList>& exclusionList);

} // namespace BundleDiscovery
