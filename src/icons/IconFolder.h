#pragma once

#include "support/Result.h"

#include <QString>
#include <QStringList>

// The project's "Icons" folder: which items are icon files, and naming, creating, copying,
// renaming and removing them. Every name stays one item inside the folder.
namespace IconFolder {

// Listed in the folder: the first ".icns" in the name (any case) ends it.
bool IsListedName(const QString& name);
// A dropped item is an icon file when its last extension is "icns" (any case).
bool IsIconFileName(const QString& name);
// The names the icon-file list shows, in name order. An empty list for a missing folder.
QStringList ListedNames(const QString& folder);

// "Icon.icns", else Icon1.icns, Icon2.icns … whichever is free first.
QString NewFileName(const QString& folder);
// Writes a new family with no pictures under NewFileName; the path of the new file.
Result<QString> CreateFile(const QString& folder);

// The name a dropped icon file is copied under: its name without the last extension, then
// nothing, 1, 2 … and ".icns", the first that is free. Never empty, never starting with ".".
QString CopyName(const QString& droppedName, const QString& folder);
// Copies a dropped file into the folder (created when missing); the path of the copy.
Result<QString> CopyIn(const QString& droppedPath, const QString& folder);

struct Renamed
{
    enum Outcome { Done, Unchanged, Taken, Refused } outcome;
    QString path;    // the file's path afterwards
    QString message; // why it was refused
};
// Renames the file to the typed name. A change of case only leaves it unchanged, a name that
// another item has is not taken (the cell shows the old name again), and a typed text that is
// not one plain file name, or a rename the system refuses, is refused with a message.
Renamed Rename(const QString& path, const QString& typed);

// Moves the file or folder to the user's Trash.
Status MoveToTrash(const QString& path);

} // namespace IconFolder
