#pragma once

#include "platform/ToolRequest.h"
#include "support/Result.h"

#include <QString>

// The command lines of the packaging jobs, for Job::RunTool. Every name and path is one argument of
// its own; no shell ever sees them. The tools are taken from the command search path.
namespace PackagingCommands {

// The installer file in destinationFolder: destName, or windowTitle followed by ".pkg" when destName
// is empty. The name must be one path component (no "/", not "." or ".."), so the file lands in the
// destination folder itself; the failure says why it is not.
Result<QString> OutputFile(const QString& destinationFolder, const QString& destName, const QString& windowTitle);

// productbuild --component bundle /Applications --sign identity output
ToolRequest AppStoreCommand(const QString& bundlePath, const QString& identity, const QString& output);
// pkgbuild --root root --install-location location package
ToolRequest ComponentCommand(const QString& root, const QString& installLocation, const QString& package);
// productbuild --synthesize --package package distribution
ToolRequest SynthesizeCommand(const QString& package, const QString& distribution);
// productbuild --resources resources --distribution distribution [--sign identity] output, run in
// workingFolder.
ToolRequest BuildCommand(const QString& workingFolder, const QString& resources, const QString& distribution,
                         const QString& identity, const QString& output);
// pkgutil --check-signature installer
ToolRequest SignatureCheckCommand(const QString& installer);

} // namespace PackagingCommands
