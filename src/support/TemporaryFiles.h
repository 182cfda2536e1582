#pragma once

#include <QString>
#include <QStringList>

// The temporary files written beside a file and renamed over it once whole (AtomicFile, the copies
// of FileOperations, the installers). Their names, ".<name>.kestrel-<pid>-<n>", say that they are
// ours and which process writes them, so one left behind by a run that was killed can be told from
// one still being written, and removed before a later run ships it.
namespace TemporaryFiles {

// The temporary twin of a file named name, for this process; another attempt gives another name
// for when that one is taken.
QString TwinName(const QString& name, int attempt);

// Whether the process of that id still runs, or runs as another user (whom this one may not
// signal). The ids in the names of what a process writes tell its left-overs by this.
bool ProcessRuns(qint64 pid);

// Whether name is a temporary twin whose writer has gone: no process of that id runs, and it is
// not this process (whose jobs may be writing it now).
bool IsLeftOver(const QString& name);

enum class Depth {
    Folder, // the folder's own items
    Tree,   // and those of every folder below it
};

struct Sweep
{
    QStringList Removed; // paths of what was removed
    QString Error;       // the first removal that failed; empty when none did
};

// Removes the left-over twins in folder (a twin that is a folder with all it holds). Links are
// never followed, neither to a folder nor as the folder itself; a missing folder holds none.
Sweep RemoveLeftOvers(const QString& folder, Depth depth);

} // namespace TemporaryFiles
