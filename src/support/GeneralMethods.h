#pragma once

#include <QString>

// Text and file-name helpers shared across the program.
namespace GeneralMethods {

// text becomes its old text followed by line and a carriage return.
void AppendLine(QString& text, const QString& line);

// The path as a shell reads it back: characters special to the shell escaped with a backslash, a
// line break as $'\n'. For showing paths to the user; commands never go through a shell.
QString ShellPath(const QString& path);

// The file name of the running program's executable (not a display name).
QString AppDisplayName();

// The name of the item at path without its last extension, and the extension alone (without the
// dot, in its own case). Only the last path component counts.
QString NameWithoutExtension(const QString& path);
QString nameExtension(const QString& path);

// The indefinite article before a name in running text: "an" before a vowel, else "a".
QString IndefiniteArticle(const QString& name);

} // namespace GeneralMethods
