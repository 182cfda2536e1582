#pragma once

#include "support/Result.h"

#include <QString>

// Where a packaging job builds its installer: the tools write it into a private folder made beside
// the destination file (named as TemporaryFiles says, so one a killed run left is removed by the
// next), and it replaces the destination file only once every step succeeded. Until then the
// installer that was there stays; a run that fails or is stopped removes what it wrote. The rename
// replaces a link at the destination, never writing through it.
class InstallerOutput final
{
public:
    explicit InstallerOutput(QString destinationFile);
    ~InstallerOutput();
    InstallerOutput(const InstallerOutput&) = delete;
    InstallerOutput& operator=(const InstallerOutput&) = delete;

    // Removes what killed runs left beside the destination file and makes the private folder.
    Status Prepare();
    // The file the tools are to write: the destination's name inside the private folder.
    QString BuildPath() const { return mBuildPath; }
    // A file (not a link, not a folder) is at BuildPath().
    bool Written() const;
    // Renames the built file over the destination file and removes the private folder.
    Status Commit();

private:
    void Discard();

    QString mDestination;
    QString mFolder;
    QString mBuildPath;
};
