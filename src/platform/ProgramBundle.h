#pragma once

#include <QString>

// Where the running program's own bundle is: the executable lives in Kestrel.app/Contents/MacOS,
// its pictures in Contents/Resources and the helper tools it prefers in Contents/Helpers.
namespace ProgramBundle {

QString ContentsFolder();   // <bundle>/Contents
QString ResourcesFolder();  // <bundle>/Contents/Resources
QString HelpersFolder();    // <bundle>/Contents/Helpers
QString BundleIdentifier(); // CFBundleIdentifier of Contents/Info.plist, else the built-in one
QString ShortVersion();     // CFBundleShortVersionString, else the built-in version

// Tests point the program at a bundle of their own.
void SetContentsFolderForTesting(const QString& path);

} // namespace ProgramBundle
