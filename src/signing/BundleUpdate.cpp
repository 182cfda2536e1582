/*
 * Works out what goes where in a bundle and merges the project's entries into its Info.plist, with
 * paths and values only and no state kept between calls. UpdateInfoPlist checks the way to the
 * file level by level, reads it, lets MergeInfoPlist change the copy in memory and writes that
 * back; each place where it can stop has its own Outcome, which Title turns into the row's text.
 * For the copy steps, ReadResourceEntry reduces a folder name to one of four through
 * DestinationSubfolder, and PrepareDestination then creates that folder and checks where it really
 * lies.
 */
#include "signing/BundleUpdate.h"

#include "signing/BundleUpdateTexts.h"
#include "signing/FolderWalk.h"
#include "support/Base64Lines.h"
#include "support/PlistIO.h"
#include "support/xmlValueHandler.h"

#include <QDir>
#include <QFileInfo>

namespace fs = std::filesystem;

namespace BundleUpdate {

// Works on its own copy of info. A bundle with A=1 and B=2 merged with a PlistList of B=3 and C=4
// gives A=1, B=3, C=4.
PlistValue MergeInfoPlist(PlistValue info, const ProjectEntries& entries)
{
    // This return also passes over the arrays, so document or type declarations alone change
    // nothing.
    if (entries.PlistList.isNull())
        return info;
    const PlistValue::Dict list = entries.PlistList.toDict();
    for (auto it = list.cbegin(); it != list.cend(); ++it)
        info.insert(it.key(), it.value());
    // The arrays come after the plain entries, so a given array wins over an entry of the same key
    // in PlistList. The pointers refer to entries, which outlives the loop.
    const std::pair<QString, const PlistValue*> arrays[] = {
        {QStringLiteral("CFBundleDocumentTypes"), &entries.DocumentTypes},
        {QStringLiteral("UTImportedTypeDeclarations"), &entries.ImportedTypes},
        {QStringLiteral("UTExportedTypeDeclarations"), &entries.ExportedTypes},
    };
    for (const auto& [key, array] : arrays)
        xmlValueHandler::AddArray(info, key, *array);
    return info;
}

QString InfoPlistUpdate::Title() const
{
    // There is no default case, so a compiler can warn when a new Outcome has no title; the return
    // after the switch only serves values outside the enum.
    switch (Result) {
    case Outcome::Written:
    case Outcome::Untouched:
        return {};
    case Outcome::NoBundle:
        return BundleUpdateTexts::NoBundleTitle();
    case Outcome::NoContents:
        return QStringLiteral("No Contents Folder Found.");
    case Outcome::LinkedContents:
        return BundleUpdateTexts::LinkedContentsTitle();
    case Outcome::NoInfoPlist:
        return QStringLiteral("Could not locate Info.plist");
    case Outcome::LinkedInfoPlist:
        return BundleUpdateTexts::LinkedInfoPlistTitle();
    case Outcome::Unreadable:
        return QStringLiteral("Could not read Info.plist");
    case Outcome::WriteFailed:
        return QStringLiteral("Can't write Info.plist");
    }
    return {};
}

InfoPlistUpdate UpdateInfoPlist(const QString& bundlePath, const ProjectEntries& entries)
{
    using Outcome = InfoPlistUpdate::Outcome;
    if (bundlePath.isEmpty() || !QFileInfo(bundlePath).isDir())
        return {Outcome::NoBundle, QString()};
    // Has to come before the folder test below, which follows links and would accept a linked
    // Contents.
    if (const QString linked = LinkedContents(bundlePath); !linked.isEmpty())
        return {Outcome::LinkedContents, BundleUpdateTexts::LinkedContentsReason(linked)};
    const QString contents = bundlePath + QStringLiteral("/Contents");
    if (!QFileInfo(contents).isDir())
        return {Outcome::NoContents, QString()};
    const QString infoPath = contents + QStringLiteral("/Info.plist");
    // The project's keys would land in whatever file the link leads to.
    if (FolderWalk::TypeOf(FolderWalk::ToPath(infoPath)) == fs::file_type::symlink)
        return {
            Outcome::LinkedInfoPlist,
            QStringLiteral("“%1” is a symbolic link; Kestrel writes the bundle's own Info.plist only.").arg(infoPath)};
    // This test follows links too, so it stands after the link check; a link leading nowhere would
    // otherwise be reported as a missing file.
    if (!QFileInfo::exists(infoPath))
        return {Outcome::NoInfoPlist, QString()};
    const Result<PlistValue> info = PlistIO::ReadPlistFile(infoPath);
    if (!info)
        return {Outcome::Unreadable, info.error()};
    if (!info->isDictionary())
        return {Outcome::Unreadable, QStringLiteral("The root of “%1” is not a dictionary.").arg(infoPath)};
    // Decided only after the file was read, so a damaged Info.plist is reported even when the
    // project has nothing to merge.
    if (entries.PlistList.isNull())
        return {Outcome::Untouched, QString()};
    if (const Status written = PlistIO::WritePlistFile(infoPath, MergeInfoPlist(*info, entries)); !written)
        return {Outcome::WriteFailed, written.error()};
    return {Outcome::Written, QString()};
}

QString LinkedContents(const QString& bundlePath)
{
    if (bundlePath.isEmpty())
        return {};
    const QString contents = QDir::cleanPath(bundlePath) + QStringLiteral("/Contents");
    return FolderWalk::TypeOf(FolderWalk::ToPath(contents)) == fs::file_type::symlink ? contents : QString();
}

QString ContentsFolderOf(const QString& bundlePath)
{
    if (bundlePath.isEmpty() || !QFileInfo(bundlePath).isDir())
        return {};
    const QString contents = bundlePath + QStringLiteral("/Contents");
    // The test follows links, so a linked Contents would pass; BundleThread asks LinkedContents
    // before it gets here.
    return QFileInfo(contents).isDir() ? contents : QString();
}

QString DestinationSubfolder(const QString& destinationFolder)
{
    // Returns the spelling from this list and not the caller's: "frameworks" gives "Frameworks",
    // while "MacOS" and "" both give "Resources". A stored value therefore cannot name a path of
    // its own.
    for (const QString& name : {QStringLiteral("Frameworks"), QStringLiteral("PlugIns"), QStringLiteral("Helpers")}) {
        if (destinationFolder.compare(name, Qt::CaseInsensitive) == 0)
            return name;
    }
    return QStringLiteral("Resources");
}

Result<QString> PrepareDestination(const QString& contentsFolder, const QString& subfolder)
{
    using R = Result<QString>;
    const QString folder = contentsFolder + QLatin1Char('/') + subfolder;
    // A link that leads nowhere does not count as existing, so it is tested separately: no folder
    // is made for it and the check below refuses it. mkdir creates one level only, so
    // contentsFolder must be there already.
    if (!QFileInfo::exists(folder) && !QFileInfo(folder).isSymLink() && !QDir().mkdir(folder))
        return R::failure(QStringLiteral("Cannot create the folder “%1”.").arg(folder));
    // A link there must not carry the copies out of the bundle.
    std::error_code ec;
    // Both paths are resolved, so a bundle reached through a linked parent folder still passes.
    // Contents/Resources has Contents as its parent and is accepted; a Resources that links to
    // /tmp/x has the parent /tmp and is refused.
    const fs::path realContents = fs::canonical(FolderWalk::ToPath(contentsFolder), ec);
    // Not resolved when the first call failed, so ec keeps that first error for the test below.
    const fs::path realFolder = ec ? fs::path() : fs::canonical(FolderWalk::ToPath(folder), ec);
    if (ec || !fs::is_directory(realFolder, ec) || realFolder.parent_path() != realContents)
        return R::failure(QStringLiteral("“%1” is not a folder inside the bundle.").arg(folder));
    return folder;
}

QStringList IconFiles(const QString& iconsFolder)
{
    auto children = FolderWalk::Children(FolderWalk::ToPath(iconsFolder));
    // A folder that cannot be listed counts as having no icons and does not fail the job.
    if (!children)
        return {};
    QStringList icons;
    for (const FolderWalk::Entry& e : *children) {
        const QString path = FolderWalk::ToQString(e.Path);
        if (path.endsWith(QLatin1String(".icns"), Qt::CaseInsensitive))
            icons.append(path);
    }
    return icons;
}

std::optional<ResourceEntry> ReadResourceEntry(const PlistValue& element)
{
    if (!element.isDictionary())
        return std::nullopt;
    const PlistValue destination = element.value(QStringLiteral("DestinationFolder"));
    // A damaged bookmark does not drop the entry: it is returned with empty data, so the caller
    // can report it instead of passing over it.
    return ResourceEntry{DecodeBase64Lines(element.value(QStringLiteral("Bookmark")).toString()),
                         DestinationSubfolder(destination.toString())};
}

} // namespace BundleUpdate
