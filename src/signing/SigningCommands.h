#pragma once

#include "platform/ToolRequest.h"
#include "support/PlistValue.h"

#include <QString>
#include <QStringList>

// The command lines of the code-signing job, for Job::RunTool. Every name and path is one argument
// of its own; no shell ever sees them.
namespace SigningCommands {

// The signing tools: the codesign and codesign_allocate in helpersFolder (the program's own
// Contents/Helpers) when present, each independently; else "/usr/bin/codesign" and no allocate tool.
struct SigningTools
{
    QString Codesign;
    QString CodesignAllocate; // empty: CODESIGN_ALLOCATE is left as inherited
};
SigningTools FindSigningTools(const QString& helpersFolder);
SigningTools FindSigningTools(); // in ProgramBundle::HelpersFolder()

// The entitlements file a signing passes: only for a sandboxed project (the snapshot holds
// "com.apple.security.app-sandbox"), Entitlements.plist of the project package for a normal signing
// or EntitlementsDebug.plist for a debug signing, when that file exists; else empty.
QString ChooseEntitlementsFile(const PlistValue& entitlements, const QString& projectFolder, bool debugSigning);

// The flags of every signing command ("-fv"), besides identifier, identity and entitlements.
QStringList SigningFlags();

// codesign -fv [-i identifier] -s identity [--entitlements file] item; "-i" only for a file item.
ToolRequest SigningCommand(const SigningTools& tools, const QString& itemPath, bool itemIsFolder,
                           const QString& identifier, const QString& identity, const QString& entitlementsFile);

// codesign --verify --deep --verbose=2 bundle; the bare name, so the runner takes the codesign on the
// command search path.
ToolRequest VerificationCommand(const QString& bundlePath);

} // namespace SigningCommands
