/*
 * Goes from a bundle's path to its Info.plist, then to the checked dictionary, then to the
 * identifier string, each function building on the one before.
 */
#include "document/TargetBundle.h"

#include "support/PlistIO.h"
#include "support/xmlValueHandler.h"

#include <QDir>
#include <QFileInfo>

namespace TargetBundle {

QString InfoPlistPath(const QString& bundlePath)
{
    return QDir(bundlePath).filePath(QStringLiteral("Contents/Info.plist"));
}

Result<PlistValue> ReadInfoPlist(const QString& bundlePath)
{
    const QString path = InfoPlistPath(bundlePath);
    // An empty bundle path would give a relative path, looked up in the working directory, so it
    // is refused outright.
    if (bundlePath.isEmpty() || !QFileInfo(path).isFile())
        return Result<PlistValue>::failure(QStringLiteral("%1 does not exist.").arg(path));
    Result<PlistValue> read = PlistIO::ReadPlistFile(path);
    if (!read)
        return read;
    if (!read->isDictionary())
        return Result<PlistValue>::failure(QStringLiteral("%1 does not hold a dictionary.").arg(path));
    return read;
}

QString BundleIdentifier(const QString& bundlePath)
{
    const Result<PlistValue> info = ReadInfoPlist(bundlePath);
    // The reason for a failed read is dropped here; a caller that needs it calls ReadInfoPlist
    // itself.
    return info ? xmlValueHandler::XMLGetString(*info, QStringLiteral("CFBundleIdentifier")) : QString();
}

} // namespace TargetBundle
