#pragma once

#include "support/PlistValue.h"
#include "support/Result.h"

#include <QString>

// What the program reads of a target application bundle to find and create its project.
namespace TargetBundle {

// <bundle>/Contents/Info.plist
QString InfoPlistPath(const QString& bundlePath);

// The bundle's Info.plist (XML or binary) when it is a dictionary; otherwise a message saying why
// not (missing, unreadable, damaged, another kind of value).
Result<PlistValue> ReadInfoPlist(const QString& bundlePath);

// The "CFBundleIdentifier" string of the bundle's Info.plist; empty when the bundle, its
// Info.plist or the string is missing.
QString BundleIdentifier(const QString& bundlePath);

} // namespace TargetBundle
