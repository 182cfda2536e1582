/*
 * Builds a signed App Store installer with a single productbuild call. Package() checks the
 * identity, the destination and the file name before any tool starts, lets the tool write to the
 * build path of an InstallerOutput, and commits that file to its final path only after the tool
 * succeeded and the file is there. Each failure ends the row and returns at once.
 */
#include "packaging/PackagingThread.h"

#include "packaging/InstallerOutput.h"
#include "packaging/PackagingCommands.h"
#include "support/ShellPath.h"

#include <QFileInfo>

PackagingThread::PackagingThread(JobWindow* window) : PackagingJob(window) {}

PackagingThread::~PackagingThread() = default;

QCoro::Task<bool> PackagingThread::Package()
{
    const QString identity = mSnapshot.Identity;
    if (identity.isEmpty()) {
        Window().doMsgBox(NoIdentityMessage());
        Window().ShowInstallerPane();
        co_return FailWith(NoIdentityTitle());
    }
    // The row has already been ended with its own title here, so a plain false is enough.
    if (FailWithoutDestination())
        co_return false;
    const Result<QString> output =
        PackagingCommands::OutputFile(mSnapshot.Destination.NativePath(), mSnapshot.DestName, mSnapshot.WindowTitle);
    if (!output)
        co_return FailWith(ErrorPrefix() + output.error());
    const QString outputPath = *output;

    InstallerOutput installer(outputPath);
    if (const Status prepared = installer.Prepare(); !prepared)
        co_return FailWith(ErrorPrefix() + prepared.error());
    const ToolRequest build = PackagingCommands::AppStoreCommand(mSnapshot.BundlePath, identity, installer.BuildPath());
    const ToolResult built = co_await RunLogged(build);
    if (built.Cancelled())
        co_return CancelledEnd();
    if (!built.Succeeded())
        co_return FailWith(ErrorPrefix() + ToolReport(built));
    // A successful exit alone is not taken as proof; the file must exist before Commit() is tried.
    // The message names the final path, which the user knows, not the build path.
    if (!installer.Written())
        co_return FailWith(ErrorPrefix() + QStringLiteral("productbuild did not write “%1”.").arg(outputPath));
    if (const Status placed = installer.Commit(); !placed)
        co_return FailWith(ErrorPrefix() + placed.error());
    Window().LogLine(WrittenLine(outputPath));

    Window().LogLine(QStringLiteral("To test the installer, Open Terminal.app and run:"));
    Window().LogLine(QStringLiteral("sudo installer -store -pkg ") + ShellPath(outputPath));
    ShowFolder(QFileInfo(outputPath).path());
    co_return Succeeded();
}
