/*
 * Builds the command lines that sign an item and verify a bundle; nothing here starts a process.
 * FindSigningTools picks the programs and ChooseEntitlementsFile the entitlements, and
 * SigningCommand joins both into a ToolRequest. An empty string stands for "none" throughout, and
 * leaves out the matching option or variable.
 */
#include "signing/SigningCommands.h"

#include "platform/ProgramBundle.h"

#include <QFileInfo>

namespace {

// An item path that begins with "-" would be read as an option.
QString asOperand(const QString& path)
{
    // "-x.app" becomes "./-x.app", the same item; an absolute path stays as it is.
    return path.startsWith(QLatin1Char('-')) ? QStringLiteral("./") + path : path;
}

} // namespace

namespace SigningCommands {

SigningTools FindSigningTools(const QString& helpersFolder)
{
    SigningTools tools{QStringLiteral("/usr/bin/codesign"), QString()};
    if (helpersFolder.isEmpty() || !QFileInfo(helpersFolder).isDir())
        return tools;
    // Each helper is looked for by itself, so a folder with codesign_allocate alone pairs it with
    // the system's codesign.
    const QFileInfo allocate(helpersFolder + QStringLiteral("/codesign_allocate"));
    if (allocate.exists())
        tools.CodesignAllocate = allocate.absoluteFilePath();
    const QFileInfo codesign(helpersFolder + QStringLiteral("/codesign"));
    if (codesign.exists())
        tools.Codesign = codesign.absoluteFilePath();
    return tools;
}

SigningTools FindSigningTools()
{
    return FindSigningTools(ProgramBundle::HelpersFolder());
}

QString ChooseEntitlementsFile(const PlistValue& entitlements, const QString& projectFolder, bool debugSigning)
{
    // The key's presence decides; its value is not read here.
    if (!entitlements.contains(QStringLiteral("com.apple.security.app-sandbox")) || projectFolder.isEmpty())
        return {};
    const QString file = projectFolder + (debugSigning ? QStringLiteral("/EntitlementsDebug.plist")
                                                       : QStringLiteral("/Entitlements.plist"));
    // No fallback from one file to the other: a debug signing with only Entitlements.plist present
    // gets none.
    return QFileInfo::exists(file) ? file : QString();
}

QStringList SigningFlags()
{
    // -f replaces an existing signature; without it codesign refuses an item already signed.
    return {QStringLiteral("-fv")};
}

ToolRequest SigningCommand(const SigningTools& tools, const QString& itemPath, bool itemIsFolder,
                           const QString& identifier, const QString& identity, const QString& entitlementsFile)
{
    ToolRequest command;
    command.Program = tools.Codesign;
    command.Arguments << SigningFlags();
    // For a folder identifier goes unused, and codesign derives one from the bundle's Info.plist.
    if (!itemIsFolder)
        command.Arguments << QStringLiteral("-i") << identifier;
    command.Arguments << QStringLiteral("-s") << identity;
    if (!entitlementsFile.isEmpty())
        command.Arguments << QStringLiteral("--entitlements") << entitlementsFile;
    command.Arguments << asOperand(itemPath);
    // codesign reads this variable to find its allocate tool.
    if (!tools.CodesignAllocate.isEmpty())
        command.Environment.insert(QStringLiteral("CODESIGN_ALLOCATE"), tools.CodesignAllocate);
    return command;
}

ToolRequest VerificationCommand(const QString& bundlePath)
{
    ToolRequest command;
    command.Program = QStringLiteral("codesign");
    command.Arguments = {QStringLiteral("--verify"), QStringLiteral("--deep"), QStringLiteral("--verbose=2"),
                         asOperand(bundlePath)};
    return command;
}

} // namespace SigningCommands
