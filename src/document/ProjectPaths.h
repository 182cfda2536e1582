#pragma once

#include <QLatin1String>
#include <QString>

// Where a project lives and what its package holds. The project name comes from the target's own
// Info.plist (its bundle identifier) or from the application's file name, so it is outside input:
// it becomes exactly one file name inside the projects folder, whatever it contains.
namespace ProjectPaths {

inline constexpr QLatin1String PackageExtension{"ksdoc"};
inline constexpr QLatin1String InfoFileName{"Info.xml"};
inline constexpr QLatin1String EntitlementsFileName{"Entitlements.plist"};
inline constexpr QLatin1String DebugEntitlementsFileName{"EntitlementsDebug.plist"};
inline constexpr QLatin1String IconsFolderName{"Icons"};
inline constexpr QLatin1String InstallerResourcesFolderName{"InstallerResources"};

// One path component for a project name. Ordinary names (com.example.Foo, "My App") stay as they
// are; "/", "\", "%", control characters and a leading "." are written as %XX of their UTF-8
// bytes, an empty name becomes "%", and a name too long for a file name is cut and given a digest
// of the whole name. The same name always gives the same component, and different names give
// different ones.
QString SafeFileName(const QString& projectName);

// <folder>/<SafeFileName(projectName)>.ksdoc
QString PackagePath(const QString& folder, const QString& projectName);

// The project name of an application without a bundle identifier: its file name without the
// extension, with every space replaced by "-".
QString ProjectNameFromBundleName(const QString& bundlePath);

// Whether the entry path names lies directly or deeply inside folder, once symbolic links of the
// folders above it are resolved (the item itself need not exist, and a link is not followed).
// False for the folder itself.
bool IsInsideFolder(const QString& folder, const QString& path);

// An application bundle: a folder whose name ends in ".app" in any letter case.
bool IsApplicationBundle(const QString& path);

// Whether the name's extension is "ksdoc" in any letter case.
bool HasPackageExtension(const QString& path);

// A new package is built in a hidden folder of folder and renamed into its place once complete.
// The folder's name tells which process builds it: the QTemporaryDir template
// <folder>/.kestrel-build-<pid>-XXXXXX.
QString BuildFolderTemplate(const QString& folder);

// Removes from folder the build folders that a process which has gone left behind (it was killed
// while it built). Those of this process and of any process still running stay, as does anything
// not named as a build folder. Returns how many were removed.
int RemoveStaleBuildFolders(const QString& folder);

} // namespace ProjectPaths
