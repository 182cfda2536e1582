#pragma once

#include "support/Result.h"

#include <QByteArray>
#include <QString>

// Whole-file writes that never leave a half-written file: the bytes go to a temporary file beside
// the file (named as TemporaryFiles says), which replaces it only when every step succeeded.
namespace AtomicFile {

// "Could not <verb> “path”. Why." — system messages come without the full stop.
QString Failure(const char* verb, const QString& path, QString why);

// Writes, flushes to the disk, closes and renames; each step is checked, so a full disk or a
// failing device fails the write with the system's own words (Failure("verb", path, why)) and
// leaves the old file as it was, with no temporary beside it. Then the folder is flushed so that
// the rename outlives a crash; when that fails the write fails too, though the new contents are in
// place (the message says so). A file that is there keeps its permission bits; a link at path is
// replaced by the file, never written through; a file that this user may not write is not
// replaced.
Status Write(const QString& path, const QByteArray& bytes, const char* verb = "write");

} // namespace AtomicFile
