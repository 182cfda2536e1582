/*
 * Keeps the wording of the bundle update in one place, so the job and its Info.plist step show the
 * same sentence for the same failure. The functions build their strings from literals and
 * arguments and share no state, so they can be called on whatever thread a step runs.
 */
#include "signing/BundleUpdateTexts.h"

namespace BundleUpdateTexts {

QString Starting()
{
    return QStringLiteral("Updating App Bundle...");
}

QString Preparing()
{
    return QStringLiteral("Preparing App Bundle...");
}

QString NoBundleTitle()
{
    return QStringLiteral("Please locate your app bundle before proceeding");
}

QString AccessFailedTitle()
{
    return QStringLiteral("An error occurred opening the bundle for write access");
}

QString WroteInfoPlist()
{
    return QStringLiteral("Wrote Info.plist.");
}

QString WaitingForIcons()
{
    return QStringLiteral("Waiting for the icons to be saved...");
}

// BundleThread passes the last path component, so /p/Icons/App.icns is reported as "Copied icon
// App.icns", on the row and in the log alike.
QString CopiedIcon(const QString& name)
{
    return QStringLiteral("Copied icon ") + name;
}

QString CopiedFile(const QString& name)
{
    return QStringLiteral("Copied file ") + name;
}

QString LinkedContentsTitle()
{
    return QStringLiteral("The bundle's Contents folder is a symbolic link");
}

QString LinkedInfoPlistTitle()
{
    return QStringLiteral("The bundle's Info.plist is a symbolic link");
}

// This goes to the log as the reason, behind LinkedContentsTitle and a colon, so it names the path
// that the title leaves out.
QString LinkedContentsReason(const QString& contentsPath)
{
    return QStringLiteral("“%1” is a symbolic link: what is written into it or packaged from it would be somewhere "
                          "else. Kestrel works only on a bundle that holds its own Contents folder.")
        .arg(contentsPath);
}

QString CopyFailedTitle()
{
    return QStringLiteral("Error copying File");
}

// The name is the last component of the project's folder path: /work/Demo ends the sentence with
// "Demo".
QString Finished(const QString& projectPackageName)
{
    return QStringLiteral("Finished Updating app bundle contents for ") + projectPackageName;
}

} // namespace BundleUpdateTexts
