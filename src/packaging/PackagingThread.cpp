#include "packaging/PackagingThread.h"

#include "packaging/PackagingCommands.h"
#include "support/ShellPath.h"

#include <QFileInfo>

PackagingThread::PackagingThread(JobWindow* window) : PackagingJob(window) {}

PackagingThread::~PackagingThread() = default;

QCoro::Task<bool> PackagingThread::Package()
{
    if (mSnapshot.BundlePath.isEmpty() || !OpenBundleAccess())
        co_return FailWith(AccessFailedTitle());
    const QString identity = mSnapshot.Identity;
    if (identity.isEmpty()) {
        Window().doMsgBox(NoIdentityMessage());
        Window().ShowInstallerPane();
        co_return FailWith(NoIdentityTitle());
    }
    if (FailWithoutDestination())
        co_return false;
    const Result<QString> output =
        PackagingCommands::OutputFile(mSnapshot.Destination.NativePath(), mSnapshot.DestName, mSnapshot.WindowTitle);
    if (!output)
        co_return FailWith(ErrorPrefix() + output.error());
    const QString outputPath = *output;

    NoteOutputBefore(outputPath);
    const ToolRequest build = PackagingCommands::AppStoreCommand(mSnapshot.BundlePath, identity, outputPath);
    const ToolResult built = co_await RunLogged(build);
    if (built.Cancelled())
        co_return CancelledEnd();
    if (!built.Succeeded())
        co_return FailWith(ErrorPrefix() + ToolReport(built));
    if (!OutputWrittenSince(outputPath))
        co_return FailWith(ErrorPrefix() + QStringLiteral("productbuild did not write “%1”.").arg(outputPath));

    Window().LogLine(QStringLiteral("To test the installer, Open Terminal.app and run:"));
    Window().LogLine(QStringLiteral("sudo installer -store -pkg ") + ShellPath(outputPath));
    ShowFolder(QFileInfo(outputPath).path());
    co_return Succeeded();
}
