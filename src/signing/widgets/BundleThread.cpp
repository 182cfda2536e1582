/*
 * Brings an app bundle up to date in one coroutine: it gathers the project's values from the
 * window, merges them into Info.plist, copies the icons and then the listed resources. The plist
 * merge and the copies run off the thread on captured values, while the window and the activity
 * row are touched only between those steps. Failures and cancels end through CancelledEnd, whose
 * false becomes the result of Run. A cancel is noticed only between steps, so a copy that has
 * begun is carried through.
 */
#include "signing/widgets/BundleThread.h"

#include "document/widgets/MainWindow.h"
#include "platform/JobStopped.h"
#include "signing/BundleUpdate.h"
#include "signing/BundleUpdateTexts.h"
#include "signing/FileOperations.h"
#include "support/SSFolderitem.h"

#include <QFileInfo>
#include <QScopeGuard>

BundleThread::BundleThread(MainWindow* window) : ProjectWindowJob(window) {}

BundleThread::~BundleThread() = default;

QCoro::Task<bool> BundleThread::Run()
{
    // Covers the ends that do not pass through CancelledEnd, such as a JobStopped thrown because
    // the window has gone. After an ordinary end the access is already closed and this second call
    // does nothing.
    const auto release = qScopeGuard([this] { CloseBundleAccess(); });
    try {
        co_return co_await Update();
    } catch (const JobStopped&) {
        // A stop is passed on untouched, so it is neither logged as a failed update nor turned
        // into a cancelled end here.
        throw;
    } catch (const std::exception& e) {
        // This job ends its row as cancelled on any failure, expected or not; the log says why.
        if (myWindow)
            myWindow->LogLine(QStringLiteral("Updating the bundle failed: ") + QString::fromUtf8(e.what()));
    }
    co_return CancelledEnd();
}

QCoro::Task<bool> BundleThread::Update()
{
    using namespace BundleUpdateTexts;
    BindToActivityList();
    SetCancelable(true);
    SetLabel(Starting());
    SetProgress(-1);
    SetProgressText(Preparing());
    co_await Sleep(100);

    if (!Window().appBundle || !Window().appBundle->Exists()) {
        SetLabel(NoBundleTitle());
        co_return CancelledEnd();
    }
    if (!OpenBundleAccess()) {
        SetLabel(AccessFailedTitle());
        co_return CancelledEnd();
    }

    // Everything the merge needs is read from the window here and captured by value, so the worker
    // does not reach into the window while the user goes on editing.
    BundleUpdate::ProjectEntries entries;
    entries.PlistList = Window().plistList();
    entries.DocumentTypes = Window().CFBundleDocumentTypes();
    entries.ImportedTypes = Window().UTImportedTypeDeclarations();
    entries.ExportedTypes = Window().UTExportedTypeDeclarations();
    const QString bundlePath = Window().appBundle->NativePath();
    // Every value handed to a step is a named one (see Job::RunTool).
    const auto update = [bundlePath, entries] { return BundleUpdate::UpdateInfoPlist(bundlePath, entries); };
    const BundleUpdate::InfoPlistUpdate plist = co_await RunOffThread(update);
    if (plist.Failed()) {
        SetLabel(plist.Title());
        if (!plist.Reason.isEmpty())
            Window().LogLine(plist.Title() + QStringLiteral(": ") + plist.Reason);
        co_return CancelledEnd();
    }
    if (plist.Result == BundleUpdate::InfoPlistUpdate::Outcome::Written) {
        SetProgressText(WroteInfoPlist());
        co_await Sleep(100);
    }
    // A cancel noticed here leaves an Info.plist that was just written in place; only the copies
    // are left out.
    if (Canceled())
        co_return CancelledEnd();

    // The bundle may have gone while Info.plist was written.
    const QString contents =
        Window().appBundle ? BundleUpdate::ContentsFolderOf(Window().appBundle->NativePath()) : QString();
    if (contents.isEmpty())
        co_return CancelledEnd();

    // A project without a saved location has no Icons folder to look in, so it gives no icons and
    // the job goes straight on to the resources.
    const QString iconsFolder = Window().savedLoc.isEmpty() ? QString() : Window().savedLoc + QStringLiteral("/Icons");
    const QStringList icons = iconsFolder.isEmpty() ? QStringList() : BundleUpdate::IconFiles(iconsFolder);
    if (!icons.isEmpty()) {
        // A bundle without Resources gets one: the icons would be lost otherwise.
        const Result<QString> resources = BundleUpdate::PrepareDestination(contents, QStringLiteral("Resources"));
        if (!resources) {
            SetLabel(CopyFailedTitle());
            Window().LogLine(resources.error());
            co_return CancelledEnd();
        }
        const QString resourcesFolder = *resources;
        for (const QString& icon : icons) {
            // When this is false, CopyInto has already set the title, logged the reason and ended
            // the row, so the job leaves with a plain false instead of ending a second time.
            const bool copied = co_await CopyInto(icon, resourcesFolder);
            if (!copied)
                co_return false;
            const QString report = CopiedIcon(QFileInfo(icon).fileName());
            SetProgressText(report);
            Window().LogLine(report);
            co_await Sleep(100);
            if (Canceled())
                co_return CancelledEnd();
        }
    }

    // Read again before every entry: the list may change while the job runs.
    for (qsizetype i = 0; i < Window().ResourceList().size(); ++i) {
        const std::optional<BundleUpdate::ResourceEntry> entry =
            BundleUpdate::ReadResourceEntry(Window().ResourceList().at(i));
        // An entry that gives no value is passed over without a log line, whereas a readable entry
        // whose item is missing ends the whole job.
        if (!entry)
            continue;
        SSFolderitem item(entry->Bookmark, true);
        if (item.NativePath().isEmpty() || !item.Exists() || !item.StartAccess()) {
            SetLabel(CopyFailedTitle());
            // Nothing suspends between the loop's size check and this line, so i still names the
            // entry read above. Its FilePath is what the log shows when the bookmark yields no
            // path.
            const PlistValue filePath = Window().ResourceList().at(i).value(QStringLiteral("FilePath"));
            Window().LogLine(
                QStringLiteral("%1: the item “%2” could not be found or opened.")
                    .arg(CopyFailedTitle(), item.NativePath().isEmpty() ? filePath.toString() : item.NativePath()));
            co_return CancelledEnd();
        }
        // Set up only after StartAccess succeeded and declared after item, so access lasts through
        // the awaited copy and is given back before item is destroyed, whichever way this pass
        // ends.
        const auto stopAccess = qScopeGuard([&item] { item.StopAccess(); });
        const Result<QString> destination = BundleUpdate::PrepareDestination(contents, entry->Subfolder);
        if (!destination) {
            SetLabel(CopyFailedTitle());
            Window().LogLine(destination.error());
            co_return CancelledEnd();
        }
        const QString itemPath = item.NativePath();
        const QString destinationFolder = *destination;
        const bool copied = co_await CopyInto(itemPath, destinationFolder);
        if (!copied)
            co_return false;
        const QString report = CopiedFile(item.Name());
        SetProgressText(report);
        Window().LogLine(report);
        co_await Sleep(100);
        if (Canceled())
            co_return CancelledEnd();
    }

    const QString finished = Finished(QFileInfo(Window().savedLoc).fileName());
    SetLabel(finished);
    Window().LogLine(finished);
    SetProgress(1);
    SetProgressText(QString());
    Finish();
    CloseBundleAccess();
    co_return true;
}

QCoro::Task<bool> BundleThread::CopyInto(const QString& source, const QString& folder)
{
    const auto copy = [source, folder] { return FileOperations::CopyItemInto(source, folder); };
    const Status copied = co_await RunOffThread(copy);
    if (copied)
        co_return true;
    SetLabel(BundleUpdateTexts::CopyFailedTitle());
    Window().LogLine(BundleUpdateTexts::CopyFailedTitle() + QStringLiteral(": ") + copied.error());
    co_return CancelledEnd();
}

// Returns false so that a caller can end the row and return in one statement. It does not call
// Window(), which would throw once the window has gone.
bool BundleThread::CancelledEnd()
{
    SetProgress(1);
    SetProgressText(QString());
    Cancel();
    CloseBundleAccess();
    return false;
}
