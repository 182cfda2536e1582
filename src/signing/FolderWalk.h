#pragma once

#include "support/Result.h"

#include <QString>

#include <filesystem>
#include <vector>

// Folder listing for the in-process replacements of find, chmod and cp. Listings never follow
// symbolic links and come in sorted name order, so every walk over a bundle gives the same result
// on every machine.
namespace FolderWalk {

struct Entry
{
    std::filesystem::path Path;
    std::filesystem::file_type Type; // of the entry itself: a link is a symlink, never its target
};

// The children of folder, sorted by name (byte order); a failure names the folder and the reason.
// A child whose name is not valid UTF-8 fails the listing: no path of it could be named faithfully.
Result<std::vector<Entry>> Children(const std::filesystem::path& folder);

// The type of the item at path itself (not_found when there is none).
std::filesystem::file_type TypeOf(const std::filesystem::path& path);

std::filesystem::path ToPath(const QString& path);
QString ToQString(const std::filesystem::path& path);

// "Cannot read “path”: reason" and the like, for messages the user sees.
QString Describe(const QString& what, const std::filesystem::path& path, const std::error_code& ec);

} // namespace FolderWalk
