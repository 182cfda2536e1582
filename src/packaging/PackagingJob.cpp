/*
 * Runs the frame of an installer job around the Package() step of the derived class. Run() takes
 * one snapshot of the settings, prepares the activity row, opens the bundle, settles the identity
 * and then hands over; Package() and its helpers read mSnapshot instead of the live pane. A run
 * ends through FailWith, Succeeded or a cancelled end, and the returned bool is passed straight up
 * as the job's result.
 */
#include "packaging/PackagingJob.h"

#include "activity/Taskloom_ActivityListItem.h"
#include "platform/JobStopped.h"
#include "platform/ToolReport.h"
#include "platform/UrlOpener.h"
#include "signing/BundleUpdate.h"
#include "signing/BundleUpdateTexts.h"

#include <QScopeGuard>
#include <QUrl>

PackagingJob::PackagingJob(JobWindow* window) : ProjectWindowJob(window) {}

PackagingJob::~PackagingJob() = default;

QCoro::Task<bool> PackagingJob::Run()
{
    // Covers each way out of the coroutine, exceptions included. Succeeded() closes the access as
    // well, so on success CloseBundleAccess runs twice.
    const auto release = qScopeGuard([this] { CloseBundleAccess(); });
    // Taken once, as the job starts: the window wrote the pane's pending texts just before.
    mSnapshot = Window().TakePackagingSnapshot();
    BindToActivityList();
    SetCancelable(true);
    SetLabel(StartTitle());
    SetProgress(-1);
    // The cancel button stops the tool that is running; the job then ends cancelled.
    connect(Taskloom().get(), &Taskloom_ActivityListItem::CancelRequested, this, [this] {
        if (IsRunningTool())
            CancelTool();
    });
    co_await ItemPause();
    try {
        const QString bundle = mSnapshot.BundlePath;
        // What is packaged from a linked Contents is somewhere else.
        if (const QString linked = BundleUpdate::LinkedContents(bundle); !linked.isEmpty())
            co_return FailWith(BundleUpdateTexts::LinkedContentsTitle(),
                               BundleUpdateTexts::LinkedContentsReason(linked));
        if (bundle.isEmpty() || !OpenBundleAccess())
            co_return FailWith(AccessFailedTitle());
        co_await RemoveLeftOverTemporaries(bundle);
        co_await AwaitIdentity();
        co_return co_await Package();
    } catch (const JobStopped&) {
        // Listed before the general handler so that a stop travels on to the caller and is not
        // turned into a failed row.
        throw;
    } catch (const std::exception& e) {
        // The row keeps the title it has at that moment; the exception's text goes to the log as
        // the reason.
        co_return FailWith(Label(), QString::fromUtf8(e.what()));
    }
}

QCoro::Task<ToolResult> PackagingJob::RunLogged(const ToolRequest& request)
{
    const ToolResult result = co_await RunTool(request);
    // Has to come right after the wait, before the window is used again.
    CheckStop();
    if (!result.Cancelled()) {
        if (const QString report = ToolReport(result); !report.isEmpty())
            Window().LogLine(report);
    }
    co_return result;
}

bool PackagingJob::FailWith(const QString& title, const QString& reason)
{
    SetLabel(title);
    if (!reason.isEmpty())
        Log(reason);
    return FailedEnd();
}

bool PackagingJob::FailWithoutDestination()
{
    // The result is inverted against FailWith: false means the folder is there and the job goes
    // on, true means the row has already been ended.
    if (!mSnapshot.Destination.NativePath().isEmpty())
        return false;
    if (mSnapshot.MissingDestination.isEmpty())
        FailWith(NoDestinationTitle());
    else
        FailWith(MissingDestinationTitle(),
                 QStringLiteral("The folder “%1” chosen as the Installer Save Location no longer exists. Select "
                                "another one in the Installer pane.")
                     .arg(mSnapshot.MissingDestination));
    return true;
}

QCoro::Task<> PackagingJob::AwaitIdentity()
{
    if (mSnapshot.Identity.isEmpty())
        co_await WaitForIdentityList([this] { return Window().InstallerIdentitiesListed(); }, IdentityWaitMs);
    // The list may have selected the default identity meanwhile; nothing else is taken again.
    if (mSnapshot.Identity.isEmpty())
        mSnapshot.Identity = Window().TakePackagingSnapshot().Identity;
}

void PackagingJob::ShowFolder(const QString& folder)
{
    UrlOpener::Current().Open(QUrl::fromLocalFile(folder));
}

bool PackagingJob::Succeeded()
{
    CloseBundleAccess();
    SetLabel(CompleteTitle());
    SetProgressText(QString());
    SetProgress(1);
    Finish();
    return true;
}
