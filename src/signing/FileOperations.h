#pragma once

#include "support/Result.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The file work of the signing and bundle-update jobs, done in-process in place of chmod and cp.
// Each is a plain function with no Qt object of the GUI, so a job can run it off the GUI thread.
// None follows a symbolic link inside the tree it works on.
namespace FileOperations {

// Gives read permission to all users on path and on everything inside it that lacks it (files and
// folders; links are left alone). Goes on after an item that cannot be changed; the failure then
// names the first such item and how many there were.
Status FindAndFixPermissions(const QString& path);

// What CopyFileReplacing checks and keeps beyond the plain copy.
struct CopyChecks
{
    // The permission bits of the copy; none: the source's.
    std::optional<unsigned> Mode;
    // The source must be a regular file itself (not a link), with one link, owned by this user.
    bool SourceWrittenByUs = false;
    // Not empty: the SHA-256 of the bytes copied must be this, else destination stays as it was.
    QByteArray ExpectedSha256;
    // Not null: receives the SHA-256 of the bytes copied.
    QByteArray* Sha256 = nullptr;
    // Whether the copy is flushed to disk before it takes destination's place. Only a copy that can
    // be made again (and is checked before use) goes without.
    bool Sync = true;
};

// Replaces destination by a copy of the file source (a link given as source is followed unless
// checks say otherwise) with the source's permission bits. The copy is written to a temporary file
// next to destination and renamed over it, so destination is either the old item or the whole
// copy, never a part of it, and a link at destination is replaced, never written through.
Status CopyFileReplacing(const QString& source, const QString& destination, const CopyChecks& checks = {});

// Copies the file or folder source into destinationFolder under its own name. A folder becomes a
// folder of that name (an existing folder is kept and filled) holding copies of everything inside
// the source: files as by CopyFileReplacing, links as links with their own text. Stops at the first
// item that cannot be copied and names it with the reason. A link given as source is followed.
// The files of a folder copy are not flushed to disk one by one (a single file's copy is).
Status CopyItemInto(const QString& source, const QString& destinationFolder);

} // namespace FileOperations
