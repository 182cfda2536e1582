/*
 * Derives the bundle's folders from one contents folder, and reads the identifier and version from
 * the Info.plist in it. A path set for testing therefore moves all of these at once.
 */
#include "platform/ProgramBundle.h"

#include "support/PlistIO.h"

#include <QCoreApplication>
#include <QDir>

namespace {

QString& contentsOverride()
{
    static QString path;
    return path;
}

// One string of Contents/Info.plist; empty when the file, the key or a string under it is missing.
QString infoString(const QString& key)
{
    // Nothing is kept here between calls, so a changed contents folder counts from the next call
    // on.
    const Result<PlistValue> info =
        PlistIO::ReadPlistFile(ProgramBundle::ContentsFolder() + QStringLiteral("/Info.plist"));
    return info ? info->value(key).toString() : QString();
}

} // namespace

namespace ProgramBundle {

QString ContentsFolder()
{
    // Setting an empty path brings back the folder found from the executable.
    if (!contentsOverride().isEmpty())
        return contentsOverride();
    // For example, /opt/Kestrel.app/Contents/MacOS gives /opt/Kestrel.app/Contents.
    QDir dir(QCoreApplication::applicationDirPath()); // .../Contents/MacOS
    dir.cdUp();
    return dir.absolutePath();
}

QString ResourcesFolder()
{
    return ContentsFolder() + QStringLiteral("/Resources");
}

QString HelpersFolder()
{
    return ContentsFolder() + QStringLiteral("/Helpers");
}

QString BundleIdentifier()
{
    const QString id = infoString(QStringLiteral("CFBundleIdentifier"));
    // A missing and an empty identifier both give the built-in one.
    return id.isEmpty() ? QStringLiteral(KESTREL_BUNDLE_IDENTIFIER) : id;
}

QString ShortVersion()
{
    const QString v = infoString(QStringLiteral("CFBundleShortVersionString"));
    return v.isEmpty() ? QStringLiteral(KESTREL_VERSION) : v;
}

void SetContentsFolderForTesting(const QString& path)
{
    contentsOverride() = path;
}

} // namespace ProgramBundle
