#pragma once

#include <QString>

// The texts the bundle-update job shows on its activity row and in the log.
namespace BundleUpdateTexts {

QString Starting();                      // "Updating App Bundle..."
QString Preparing();                     // "Preparing App Bundle..."
QString NoBundleTitle();                 // "Please locate your app bundle before proceeding"
QString AccessFailedTitle();             // "An error occurred opening the bundle for write access"
QString WroteInfoPlist();                // "Wrote Info.plist."
QString WaitingForIcons();               // "Waiting for the icons to be saved..."
QString CopiedIcon(const QString& name); // "Copied icon <name>"
QString CopiedFile(const QString& name); // "Copied file <name>"
QString CopyFailedTitle();               // "Error copying File"
QString LinkedContentsTitle();           // "The bundle's Contents folder is a symbolic link"
QString LinkedInfoPlistTitle();          // "The bundle's Info.plist is a symbolic link"
// Why a bundle whose Contents is a link is refused, for the log.
QString LinkedContentsReason(const QString& contentsPath);
// "Finished Updating app bundle contents for <project package name>"
QString Finished(const QString& projectPackageName);

} // namespace BundleUpdateTexts
