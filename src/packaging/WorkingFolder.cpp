/*
 * Lays out, fills and removes the folder an installer is built in. Both subfolders derive from
 * Path(), so removing that one folder takes everything with it. Populate always starts with Remove
 * and ends with the bundle; a failure in between leaves a partly filled folder, which the next
 * Populate or Remove clears.
 */
#include "packaging/WorkingFolder.h"

#include "signing/FileOperations.h"
#include "signing/FolderWalk.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace WorkingFolder {

QString Path(const QString& projectFolder)
{
    return projectFolder + QStringLiteral("/.work");
}

QString ContentsFolder(const QString& projectFolder)
{
    return Path(projectFolder) + QStringLiteral("/Bundle/Contents");
}

QString ResourcesFolder(const QString& projectFolder)
{
    return Path(projectFolder) + QStringLiteral("/Bundle/Resources");
}

Status Remove(const QString& projectFolder)
{
    const fs::path work = FolderWalk::ToPath(Path(projectFolder));
    // With an error code the call reports file system errors here instead of throwing, and a
    // missing folder counts as no error.
    std::error_code ec;
    // remove_all removes a link itself, never what it leads to.
    fs::remove_all(work, ec);
    if (ec)
        return Status::failure(FolderWalk::Describe(QStringLiteral("Cannot remove"), work, ec));
    return {};
}

Status Populate(const QString& projectFolder, const QString& resourcesFolder, const QString& bundlePath,
                QStringList* linksLeftOut)
{
    // Has to come first: copying into an old folder would mix files since deleted from the project
    // into the new installer.
    if (const Status removed = Remove(projectFolder); !removed)
        return removed;
    for (const QString& folder : {ContentsFolder(projectFolder), ResourcesFolder(projectFolder)}) {
        // The missing parents, ".work" and "Bundle", are created along with each folder.
        std::error_code ec;
        fs::create_directories(FolderWalk::ToPath(folder), ec);
        if (ec)
            return Status::failure(
                FolderWalk::Describe(QStringLiteral("Cannot create"), FolderWalk::ToPath(folder), ec));
    }
    if (!resourcesFolder.isEmpty() &&
        FolderWalk::TypeOf(FolderWalk::ToPath(resourcesFolder)) == fs::file_type::directory) {
        const auto children = FolderWalk::Children(FolderWalk::ToPath(resourcesFolder));
        if (!children)
            return Status::failure(children.error());
        for (const FolderWalk::Entry& child : *children) {
            const QString name = FolderWalk::ToQString(child.Path.filename());
            // Tests for the text anywhere in the name, not for a suffix, so "Welcome.rtfd" and
            // "Logo.PNG" both pass.
            if (!name.contains(QStringLiteral(".rtf"), Qt::CaseInsensitive) &&
                !name.contains(QStringLiteral(".png"), Qt::CaseInsensitive))
                continue;
            // Tested after the name, so only links that would otherwise have been copied are
            // reported.
            if (child.Type == fs::file_type::symlink) {
                if (linksLeftOut)
                    linksLeftOut->append(name);
                continue;
            }
            const Status copied =
                FileOperations::CopyItemInto(FolderWalk::ToQString(child.Path), ResourcesFolder(projectFolder));
            if (!copied)
                return copied;
        }
    }
    return FileOperations::CopyItemInto(bundlePath, ContentsFolder(projectFolder));
}

} // namespace WorkingFolder
