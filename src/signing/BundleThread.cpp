/*
 * Runs one bundle update as a coroutine: a snapshot of the window's settings comes first, then the
 * Info.plist merge, then the icons and then the listed resource items are copied into Contents one
 * at a time. Run wraps Update so that every way out closes the bundle access and an exception
 * becomes a failed row. The file work goes through RunOffThread, while the row, the log and the
 * cancel checks stay in the coroutine. CopyInto and FailWith end the row themselves, so a false
 * from either is returned straight up without a second report.
 */
#include "signing/BundleThread.h"

#include "platform/JobStopped.h"
#include "signing/BundleUpdate.h"
#include "signing/BundleUpdateTexts.h"
#include "signing/FileOperations.h"
#include "support/SSFolderitem.h"

#include <QFileInfo>
#include <QScopeGuard>

BundleThread::BundleThread(JobWindow* window) : ProjectWindowJob(window) {}

BundleThread::~BundleThread() = default;

QCoro::Task<bool> BundleThread::Run()
{
    // The guard lives in the coroutine's frame, so it fires on a normal return, after a failure
    // and when JobStopped is rethrown. On success Update has already closed the access, and this
    // is then a second call.
    const auto release = qScopeGuard([this] { CloseBundleAccess(); });
    try {
        // The co_await has to stay inside the try: an exception thrown in Update surfaces at this
        // point and nowhere earlier.
        co_return co_await Update();
    } catch (const JobStopped&) {
        // This handler stands before the general one so that a stopped job leaves as it is and is
        // not turned into a failed row.
        throw;
    } catch (const std::exception& e) {
        co_return FailWith(QStringLiteral("Updating the bundle failed"), QString::fromUtf8(e.what()));
    }
}

QCoro::Task<bool> BundleThread::Update()
{
    using namespace BundleUpdateTexts;
    // Read now, as the job starts: later edits of the window do not change this run.
    const BundleUpdateSnapshot snapshot = Window().TakeBundleUpdateSnapshot();
    BindToActivityList();
    SetCancelable(true);
    SetLabel(Starting());
    SetProgress(-1);
    SetProgressText(Preparing());
    co_await ItemPause();

    const QString bundlePath = snapshot.BundlePath;
    if (bundlePath.isEmpty() || !QFileInfo(bundlePath).isDir())
        co_return FailWith(NoBundleTitle(), {});
    // Writes through a linked Contents would land outside the bundle.
    if (const QString linked = BundleUpdate::LinkedContents(bundlePath); !linked.isEmpty())
        co_return FailWith(LinkedContentsTitle(), LinkedContentsReason(linked));
    if (!OpenBundleAccess())
        co_return FailWith(AccessFailedTitle(), {});
    // Comes after the access is open and before the first write, when this run has no temporary
    // files of its own yet.
    co_await RemoveLeftOverTemporaries(bundlePath);

    // The lambda below holds its own copies of the path and of these four values, so the work off
    // this thread touches neither the window nor the snapshot.
    BundleUpdate::ProjectEntries entries;
    entries.PlistList = snapshot.PlistList;
    entries.DocumentTypes = snapshot.DocumentTypes;
    entries.ImportedTypes = snapshot.ImportedTypes;
    entries.ExportedTypes = snapshot.ExportedTypes;
    // Every value handed to a step is a named one (see Job::RunTool).
    const auto update = [bundlePath, entries] { return BundleUpdate::UpdateInfoPlist(bundlePath, entries); };
    const BundleUpdate::InfoPlistUpdate plist = co_await RunOffThread(update);
    if (plist.Failed())
        co_return FailWith(plist.Title(), plist.Reason);
    // An Untouched result is no failure: nothing is reported and the job goes on with the copies.
    if (plist.Result == BundleUpdate::InfoPlistUpdate::Outcome::Written) {
        SetProgressText(WroteInfoPlist());
        co_await ItemPause();
    }
    // A cancel is looked at only here and after each copied item, so a copy under way is finished
    // and what has been written stays in the bundle.
    if (Canceled())
        co_return CancelledEnd();

    // The bundle may have gone while Info.plist was written.
    const QString contents = BundleUpdate::ContentsFolderOf(bundlePath);
    if (contents.isEmpty())
        co_return FailWith(NoBundleTitle(), QStringLiteral("The bundle “%1” has gone.").arg(bundlePath));

    // An icon edited just before the job started may still be on its way to its file.
    co_await WaitWhilePending([this] { return Window().IconSavesPending(); }, WaitingForIcons());
    // Without a project folder the path stays empty and the icon step is skipped; appending to an
    // empty path would name "/Icons" at the root of the disk.
    const QString iconsFolder =
        snapshot.ProjectFolder.isEmpty() ? QString() : snapshot.ProjectFolder + QStringLiteral("/Icons");
    const QStringList icons = iconsFolder.isEmpty() ? QStringList() : BundleUpdate::IconFiles(iconsFolder);
    if (!icons.isEmpty()) {
        // A bundle without Resources gets one: the icons would be lost otherwise.
        const Result<QString> resources = BundleUpdate::PrepareDestination(contents, QStringLiteral("Resources"));
        if (!resources)
            co_return FailWith(CopyFailedTitle(), resources.error());
        const QString resourcesFolder = *resources;
        for (const QString& icon : icons) {
            const bool copied = co_await CopyInto(icon, resourcesFolder);
            if (!copied)
                co_return false;
            const QString report = CopiedIcon(QFileInfo(icon).fileName());
            SetProgressText(report);
            Window().LogLine(report);
            co_await ItemPause();
            if (Canceled())
                co_return CancelledEnd();
        }
    }

    const PlistValue resourceList = snapshot.ResourceList;
    for (qsizetype i = 0; i < resourceList.size(); ++i) {
        const std::optional<BundleUpdate::ResourceEntry> entry = BundleUpdate::ReadResourceEntry(resourceList.at(i));
        if (!entry)
            continue;
        SSFolderitem item(entry->Bookmark, true);
        // Tested from left to right, so access is started only for an item that has a path and
        // exists, and this failed end has no started access to give back.
        if (item.NativePath().isEmpty() || !item.Exists() || !item.StartAccess()) {
            // The stored path serves the message only, for a bookmark that gave no path at all.
            const PlistValue filePath = resourceList.at(i).value(QStringLiteral("FilePath"));
            co_return FailWith(CopyFailedTitle(),
                               QStringLiteral("the item “%1” could not be found or opened.")
                                   .arg(item.NativePath().isEmpty() ? filePath.toString() : item.NativePath()));
        }
        // Set only once StartAccess has succeeded. It belongs to the loop body, so each item's
        // access ends with its own round, also on the early returns, and before item itself is
        // destroyed.
        const auto stopAccess = qScopeGuard([&item] { item.StopAccess(); });
        const Result<QString> destination = BundleUpdate::PrepareDestination(contents, entry->Subfolder);
        if (!destination)
            co_return FailWith(CopyFailedTitle(), destination.error());
        const QString itemPath = item.NativePath();
        const QString destinationFolder = *destination;
        const bool copied = co_await CopyInto(itemPath, destinationFolder);
        if (!copied)
            co_return false;
        const QString report = CopiedFile(item.Name());
        SetProgressText(report);
        Window().LogLine(report);
        co_await ItemPause();
        if (Canceled())
            co_return CancelledEnd();
    }

    const QString finished = Finished(QFileInfo(snapshot.ProjectFolder).fileName());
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
    co_return FailWith(BundleUpdateTexts::CopyFailedTitle(), copied.error());
}

// Hands on the result of FailedEnd, so a caller can return the call directly. With an empty reason
// only the row's label tells of the failure and nothing is logged here.
bool BundleThread::FailWith(const QString& title, const QString& reason)
{
    SetLabel(title);
    if (!reason.isEmpty())
        Log(title + QStringLiteral(": ") + reason);
    return FailedEnd();
}
