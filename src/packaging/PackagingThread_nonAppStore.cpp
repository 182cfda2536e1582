/*
 * Builds an installer in stages inside the project's working folder: copy the inputs, make the
 * component package, synthesize the distribution file, extend it, build the product, check its
 * signature and commit it. Each stage reads what the one before it wrote, so their order is fixed.
 * File work runs off the GUI thread on copied values, while the row and the log are handled in the
 * coroutine. A failed or cancelled run leaves the working folder behind; the next run clears it.
 */
#include "packaging/PackagingThread_nonAppStore.h"

#include "packaging/DistributionFile.h"
#include "packaging/InstallerOutput.h"
#include "packaging/InstallerResources.h"
#include "packaging/PackagingCommands.h"
#include "packaging/WorkingFolder.h"
#include "support/AtomicFile.h"

#include <QFileInfo>
#include <QScopeGuard>

namespace {

// Reading and writing the distribution file, off the GUI thread.
struct XmlOutcome
{
    // Empty means success; Loaded matters only when this holds a text.
    QString Error;
    // True once the file was read and extended, so a failure with true is a failed write.
    // PopulateXML picks the row's title by it.
    bool Loaded = false;
};

// Runs on a worker thread, so it gets everything through its arguments and reports through its
// result instead of touching the job or the window.
XmlOutcome extendFile(const QString& path, const DistributionFile::Additions& additions)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("Cannot read “%1”: %2").arg(path, file.errorString()), false};
    const Result<QByteArray> extended = DistributionFile::Extend(file.readAll(), additions);
    // The same path is written again below, so the reading handle is let go first.
    file.close();
    if (!extended)
        return {extended.error(), false};
    if (const Status written = AtomicFile::Write(path, *extended); !written)
        return {written.error(), true};
    return {{}, true};
}

} // namespace

PackagingThread_nonAppStore::PackagingThread_nonAppStore(JobWindow* window) : PackagingJob(window) {}

QString PackagingThread_nonAppStore::LinkedResourcesLine(const QStringList& names)
{
    return QStringLiteral("Left out of the installer, being symbolic links in InstallerResources (the installer "
                          "takes the project's own files only): %1")
        .arg(names.join(QStringLiteral(", ")));
}

PackagingThread_nonAppStore::~PackagingThread_nonAppStore() = default;

// Progress runs from 0 to 1. Both values are set before the pause, so the window has them when it
// gets its turn to paint.
QCoro::Task<> PackagingThread_nonAppStore::BeginStep(const QString& status, double progress)
{
    SetProgressText(status);
    SetProgress(progress);
    co_await ItemPause();
}

QCoro::Task<bool> PackagingThread_nonAppStore::Package()
{
    if (FailWithoutDestination())
        co_return false;
    const Result<QString> output =
        PackagingCommands::OutputFile(mSnapshot.Destination.NativePath(), mSnapshot.DestName, mSnapshot.WindowTitle);
    if (!output)
        co_return FailWith(BuildErrorPrefix() + output.error());
    const QString outputPath = *output;
    const QString project = mSnapshot.ProjectFolder;
    if (project.isEmpty() || !QFileInfo(project).isDir())
        co_return FailWith(BuildErrorPrefix() + QStringLiteral("the project has not been saved."));

    // A background dropped just before the job started may still be on its way to its file.
    co_await WaitWhilePending([this] { return Window().InstallerBackgroundPending(); },
                              QStringLiteral("Waiting for the installer's background to be saved..."));

    // A working folder left by a failed run is cleared first: its old copies must not reach this
    // installer.
    const QString bundle = mSnapshot.BundlePath;
    const QString resources = project + QLatin1Char('/') + QStringLiteral("InstallerResources");
    // Captures copies of the strings and returns the link names together with the status, so the
    // worker shares nothing with the job while it copies.
    const auto populate = [project, resources, bundle] {
        QStringList links;
        const Status populated = WorkingFolder::Populate(project, resources, bundle, &links);
        return std::pair(populated, links);
    };
    const auto [populated, links] = co_await RunOffThread(populate);
    // The copying itself does not look at the cancel button; a cancel made meanwhile takes effect
    // here, before a copy failure would be reported.
    if (Canceled())
        co_return CancelledEnd();
    if (!populated)
        co_return FailWith(ComponentErrorPrefix() + populated.error());
    if (!links.isEmpty())
        Window().LogLine(LinkedResourcesLine(links));

    // The full file name is kept, extension included: a project folder "Demo.proj" gives
    // ".work/Demo.proj.pkg" and ".work/Demo.proj.xml". Both lie outside "Bundle/Contents", so the
    // package is not written into the folder it is made from.
    const QString work = WorkingFolder::Path(project);
    const QString packageName = QFileInfo(project).fileName();
    const QString component = work + QLatin1Char('/') + packageName + QStringLiteral(".pkg");
    const QString distribution = work + QLatin1Char('/') + packageName + QStringLiteral(".xml");

    co_await BeginStep(QStringLiteral("Creating component"), 0.25);
    // The root is the folder that holds the bundle's copy, not the bundle itself, so the bundle is
    // installed as an item beneath InstallPath.
    const ToolRequest componentCommand =
        PackagingCommands::ComponentCommand(WorkingFolder::ContentsFolder(project), mSnapshot.InstallPath, component);
    const ToolResult made = co_await RunLogged(componentCommand);
    // The first test catches a tool that was killed, the second a cancel that came while no tool
    // was running, such as during the pause in BeginStep. The same pair follows each tool below.
    if (made.Cancelled() || Canceled())
        co_return CancelledEnd();
    if (!made.Succeeded())
        co_return FailWith(ComponentErrorPrefix() + ToolReport(made));
    if (!QFileInfo::exists(component))
        co_return FailWith(ComponentErrorPrefix() + QStringLiteral("pkgbuild did not write “%1”.").arg(component));

    co_await BeginStep(QStringLiteral("Synthesizing Package"), 0.5);
    const ToolRequest synthesize = PackagingCommands::SynthesizeCommand(component, distribution);
    const ToolResult synthesized = co_await RunLogged(synthesize);
    if (synthesized.Cancelled() || Canceled())
        co_return CancelledEnd();
    if (!synthesized.Succeeded())
        co_return FailWith(SynthesizeErrorPrefix() + ToolReport(synthesized));

    co_await BeginStep(QStringLiteral("Updating XML"), 0.5);
    // PopulateXML has already ended the row when it returns false, so nothing more is reported
    // here.
    const bool extended = co_await PopulateXML(distribution);
    if (!extended)
        co_return false;
    if (Canceled())
        co_return CancelledEnd();

    const QString identity = mSnapshot.Identity;
    co_await BeginStep(QStringLiteral("Creating Installer"), 0.75);
    // Access is opened on a local copy that lives as long as the guard below, which ends the
    // access on each return after this point.
    SSFolderitem destination = mSnapshot.Destination;
    if (!destination.StartAccess())
        co_return FailWith(
            BuildErrorPrefix() +
            QStringLiteral("the destination folder “%1” cannot be reached.").arg(destination.NativePath()));
    const auto stopAccess = qScopeGuard([&destination] { destination.StopAccess(); });
    // Declared after the guard and therefore destroyed before it: whatever this object does at its
    // end still happens while the folder is accessible.
    InstallerOutput installer(outputPath);
    if (const Status prepared = installer.Prepare(); !prepared)
        co_return FailWith(BuildErrorPrefix() + prepared.error());
    const QString built = installer.BuildPath();
    // Runs in the working folder, where the component package lies that the distribution file
    // refers to. An empty identity is allowed and gives an unsigned installer.
    const ToolRequest build =
        PackagingCommands::BuildCommand(work, WorkingFolder::ResourcesFolder(project), distribution, identity, built);
    const ToolResult product = co_await RunLogged(build);
    if (product.Cancelled() || Canceled())
        co_return CancelledEnd();
    if (!product.Succeeded())
        co_return FailWith(BuildErrorPrefix() + ToolReport(product));
    if (!installer.Written())
        co_return FailWith(BuildErrorPrefix() + QStringLiteral("productbuild did not write “%1”.").arg(outputPath));
    SetProgress(1);
    // The installer takes its place only once its signature is found good.
    if (!identity.isEmpty()) {
        // Checks the file at the build path, before Commit(). Only a signed build gets here, since
        // pkgutil reports a package without a signature as a failure.
        const ToolRequest check = PackagingCommands::SignatureCheckCommand(built);
        const ToolResult checked = co_await RunLogged(check);
        if (checked.Cancelled() || Canceled())
            co_return CancelledEnd();
        if (!checked.Succeeded())
            co_return FailWith(BuildErrorPrefix() + ToolReport(checked));
    } else {
        Window().LogLine(NotSignedLine());
    }
    if (const Status placed = installer.Commit(); !placed)
        co_return FailWith(BuildErrorPrefix() + placed.error());
    Window().LogLine(WrittenLine(outputPath));
    SetLabel(QStringLiteral("Installer complete"));

    const auto clean = [project] { return WorkingFolder::Remove(project); };
    // From Commit() on, a cancel is no longer looked at: the installer is in place, so the run
    // counts as a success.
    const Status cleaned = co_await RunOffThread(clean);
    // The installer is built; a working folder that stays is only worth a line.
    if (!cleaned)
        Window().LogLine(cleaned.error());
    ShowFolder(mSnapshot.Destination.NativePath());
    co_return Succeeded();
}

QCoro::Task<bool> PackagingThread_nonAppStore::PopulateXML(const QString& distribution)
{
    const QString resources = WorkingFolder::ResourcesFolder(mSnapshot.ProjectFolder) + QLatin1Char('/');
    DistributionFile::Additions additions;
    // Looks at the copies in the working folder, not at the project's own files. A text that
    // Populate left out as a link is therefore not named in the distribution file either, and the
    // two stay in step.
    additions.Background = QFileInfo::exists(resources + InstallerResources::Background);
    additions.License = QFileInfo::exists(resources + InstallerResources::License);
    additions.ReadMe = QFileInfo::exists(resources + InstallerResources::ReadMe);
    additions.Welcome = QFileInfo::exists(resources + InstallerResources::Welcome);
    additions.Conclusion = QFileInfo::exists(resources + InstallerResources::Conclusion);
    additions.Align = mSnapshot.Align;
    additions.Scale = mSnapshot.Scale;
    additions.Title = mSnapshot.InstallerTitle;
    const auto extend = [distribution, additions] { return extendFile(distribution, additions); };
    const XmlOutcome outcome = co_await RunOffThread(extend);
    if (outcome.Error.isEmpty())
        co_return true;
    // A file that could not be read or extended gives the title "Error Loading XML"; a failed
    // write gives the build prefix followed by the error. The error text is logged in both cases.
    co_return FailWith(outcome.Loaded ? BuildErrorPrefix() + outcome.Error : XmlErrorTitle(), outcome.Error);
}
