#pragma once

#include "support/Result.h"

#include <QByteArray>
#include <QString>

// Whole-file writes that never leave a half-written file: the bytes go to a temporary file that
// replaces the old one only when all of them are written.
namespace AtomicFile {

// "Could not <verb> “path”. Why." — system messages come without the full stop.
QString Failure(const char* verb, const QString& path, QString why);

// Fails with Failure("verb", path, why) and leaves the old file as it was.
Status Write(const QString& path, const QByteArray& bytes, const char* verb = "write");

} // namespace AtomicFile
