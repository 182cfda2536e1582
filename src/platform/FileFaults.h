#pragma once

#include <QString>

#include <functional>

// A seam for tests: makes chosen file operations fail as the system would refuse them. Permission
// bits refuse nothing to root, so a test that needs an unreadable folder or a failed write asks
// for it here and runs the same everywhere. Without a hook nothing fails.
namespace FileFaults {

enum class Operation {
    ListFolder, // reading a folder's entries
    WriteFile,  // writing a whole file in place
    // The steps of a whole-file write (AtomicFile), each given the path of the file written:
    CreateFile, // making the temporary file beside it
    WriteBytes, // writing the bytes into the temporary file
    SyncFile,   // flushing them to the disk (also a copy restored into a bundle)
    CloseFile,  // closing the temporary file
    RenameFile, // renaming it over the file
    SyncFolder, // flushing the file's folder, so the rename outlives a crash
};

// Answers the errno value the operation fails with, or 0 to let it stand. The writing, flushing
// and closing steps are made first and the fault then replaces the system's answer, so that the
// code's own check of that answer is what a test exercises; a create or a rename that fails makes
// or moves nothing, so there the fault stands in for the call.
using Hook = std::function<int(Operation operation, const QString& path)>;

// Installs the hook (an empty one removes it). Install it before the work starts: the hook is
// called from the threads that do the work.
void Install(Hook hook);

// 0 unless a hook is installed and fails this operation.
int Injected(Operation operation, const QString& path);

} // namespace FileFaults
