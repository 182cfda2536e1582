#pragma once

#include "support/Result.h"

#include <QByteArray>
#include <QString>

class QImage;

// The folder "InstallerResources" of a project package: the installer's four texts as RTF and
// its background as PNG. Every write goes through a save file, so a failure never leaves half a
// file; names are fixed, and a folder that is a link is refused, so nothing lands outside the
// package.
namespace InstallerResources {

inline const QString Welcome = QStringLiteral("Welcome.rtf");
inline const QString ReadMe = QStringLiteral("ReadMe.rtf");
inline const QString License = QStringLiteral("License.rtf");
inline const QString Conclusion = QStringLiteral("Conclusion.rtf");
inline const QString Background = QStringLiteral("Background.png");

// The folder inside the package, made when missing.
Result<QString> Folder(const QString& packagePath);
// The file's bytes; empty for a missing file, a failure for one that cannot be read or is a link.
Result<QByteArray> Read(const QString& folder, const QString& name);
Status Write(const QString& folder, const QString& name, const QByteArray& bytes);
// Removing a file that is not there succeeds.
Status Remove(const QString& folder, const QString& name);
Status WriteBackground(const QString& folder, const QImage& picture);

} // namespace InstallerResources
