#pragma once

#include "support/PlistValue.h"
#include "support/Result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The steps of the bundle-update job that need no window: merging the project's entries into the
// bundle's Info.plist and working out where icons and Copy Files entries go. The copies themselves
// are FileOperations::CopyItemInto.
namespace BundleUpdate {

// What the project holds for the bundle's Info.plist, as the panes give it; a null value is "none".
struct ProjectEntries
{
    PlistValue PlistList;     // flat key-to-value dictionary; null leaves Info.plist as it is
    PlistValue DocumentTypes; // CFBundleDocumentTypes
    PlistValue ImportedTypes; // UTImportedTypeDeclarations
    PlistValue ExportedTypes; // UTExportedTypeDeclarations
};

// info with every entry of PlistList set (keys only the bundle has keep their values), then each
// array that is given set under its key, or the key removed when the array is empty. info unchanged
// when PlistList is null.
PlistValue MergeInfoPlist(PlistValue info, const ProjectEntries& entries);

struct InfoPlistUpdate
{
    enum class Outcome {
        Written,
        Untouched,
        NoBundle,
        NoContents,
        LinkedContents,
        NoInfoPlist,
        LinkedInfoPlist,
        Unreadable,
        WriteFailed
    };
    Outcome Result = Outcome::Untouched;
    QString Reason; // what the file layer said, for the log; empty unless it failed

    bool Failed() const { return Result != Outcome::Written && Result != Outcome::Untouched; }
    QString Title() const; // the row's title for a failure; empty otherwise
};

// Reads <bundle>/Contents/Info.plist (XML or binary) and, when the project has entries, writes the
// merged dictionary back as XML, atomically: a failed write leaves the old file. A Contents or an
// Info.plist that is a symbolic link is refused: neither is read nor written through.
InfoPlistUpdate UpdateInfoPlist(const QString& bundlePath, const ProjectEntries& entries);

// The path of the bundle's Contents when it is a symbolic link (which no job works through); else
// empty.
QString LinkedContents(const QString& bundlePath);

// <bundle>/Contents when the bundle and its Contents are folders; else empty.
QString ContentsFolderOf(const QString& bundlePath);

// The folder inside Contents for a "DestinationFolder" value (compared without regard to case):
// "Frameworks", "PlugIns", "Helpers", or "Resources" for any other value and for none.
QString DestinationSubfolder(const QString& destinationFolder);

// <contents>/<subfolder>, created when missing. Fails when it cannot be created or does not lead to
// a folder inside contents.
Result<QString> PrepareDestination(const QString& contentsFolder, const QString& subfolder);

// The items of the project's Icons folder whose names end in ".icns" (any case), in name order;
// none when the folder is missing.
QStringList IconFiles(const QString& iconsFolder);

// A Copy Files entry ("Bookmark" decoded from its Base64 lines, empty when damaged; the destination
// subfolder); none for an element that is not a dictionary.
struct ResourceEntry
{
    QByteArray Bookmark;
    QString Subfolder;
};
std::optional<ResourceEntry> ReadResourceEntry(const PlistValue& element);

} // namespace BundleUpdate
