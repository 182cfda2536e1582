// Starting the project window's jobs: the three job buttons, the order their jobs run in, and
// stopping them when the window closes.
#include "document/widgets/MainWindow.h"

#include "activity/Taskloom_ThreadExtension.h"
#include "activity/widgets/ActivityContainer.h"
#include "document/widgets/JobFactory.h"
#include "editors/widgets/EntitlementsEdit.h"
#include "navigation/widgets/MainView.h"
#include "packaging/widgets/InstallerPane.h"
#include "platform/JobQueue.h"
#include "platform/Keyboard.h"
#include "signing/widgets/SigningCerificateBox.h"
#include "signing/widgets/SigningWindow.h"
#include "support/Failure.h"
#include "support/SSFolderitem.h"

#include <QCoro/QCoroTimer>
#include <QFileInfo>
#include <QPointer>

#include <utility>

namespace {

// How often a closed window looks whether its last pictures have landed.
constexpr int kPicturesPollMs = 20;

QCoro::Task<JobOutcome> settled(JobOutcome outcome)
{
    co_return outcome;
}

// A chain reports its own job's end, unless a job pushed before it in the chain did not end
// well: what the chain was asked for has then not happened as a whole.
QCoro::Task<JobOutcome> chainOutcome(std::optional<QCoro::Task<JobOutcome>> before, QCoro::Task<JobOutcome> own)
{
    const JobOutcome first = before ? co_await std::move(*before) : JobOutcome::Succeeded;
    const JobOutcome mine = co_await std::move(own);
    if (mine == JobOutcome::Succeeded && (first == JobOutcome::Failed || first == JobOutcome::Stopped))
        co_return first;
    co_return mine;
}

} // namespace

bool MainWindow::Processing() const
{
    return mJobs && mJobs->IsBusy();
}

bool MainWindow::PrepareJobRequest()
{
    mPushRefusal.clear();
    if (mClosed || !mJobs)
        return false;
    if (!EnsureTargetBundle())
        return false;
    if (myActivityView)
        mMainView1->ShowPane(myActivityView);
    return true;
}

QCoro::Task<JobOutcome> MainWindow::QueueJob(JobFactory::Kind kind, std::optional<QCoro::Task<JobOutcome>> before,
                                             std::optional<bool> debug)
{
    if (mClosed || !mJobs)
        return chainOutcome(std::move(before), settled(JobOutcome::NotRun));
    // Called when the job's turn comes: what the job takes from the window is taken then.
    QCoro::Task<JobOutcome> own =
        mJobs->Submit([this, kind, debug, wanted = mPushStillWanted, failed = mPushFailed]() -> std::unique_ptr<Job> {
            // No one waits for a job whose requester has gone.
            if (wanted && !wanted())
                return nullptr;
            std::unique_ptr<Job> job = MakeQueuedJob(kind, debug);
            // Told as the job ends, before the push's task goes on.
            if (job && failed)
                connect(job.get(), &Job::ended, job.get(), [job = job.get(), failed](JobOutcome outcome) {
                    if (outcome == JobOutcome::Failed && !job->FailureReason().isEmpty())
                        failed(job->FailureReason());
                });
            return job;
        });
    return chainOutcome(std::move(before), std::move(own));
}

std::unique_ptr<Job> MainWindow::MakeQueuedJob(JobFactory::Kind kind, std::optional<bool> debug)
{
    // Pictures still being read or written are waited for by the job itself, not here.
    CommitPendingEdits();
    switch (kind) {
    case JobFactory::Kind::Signing:
        if (debug)
            debugEnabled = *debug;
        // The signing job reads the entitlements as they are now, not as the user changes them.
        // Both entitlements files are written now too, so the file the signing passes is the one
        // shown in the pane, also for values typed since the last tick.
        if (myEntitlementsEdit) {
            myEntitlementsEdit->Dict = myEntitlementsEdit->TheDict();
            SaveEntitlements();
        }
        return JobFactory::Make(kind, this);
    case JobFactory::Kind::Packaging:
        return JobFactory::Make(kind, this, myInstallerPane && myInstallerPane->AppStoreCompatible());
    case JobFactory::Kind::BundleUpdate:
        break;
    }
    return JobFactory::Make(kind, this);
}

QCoro::Task<JobOutcome> MainWindow::BundleUpdateButton_Push()
{
    if (!PrepareJobRequest())
        return settled(JobOutcome::NotRun);
    return QueueJob(JobFactory::Kind::BundleUpdate, std::nullopt);
}

QCoro::Task<JobOutcome> MainWindow::CodeSignButton_Push()
{
    // Taken by this push whatever happens, so it never reaches a later one.
    const std::optional<bool> debug = std::exchange(mNextSigningDebug, std::nullopt);
    if (!PrepareJobRequest())
        return settled(JobOutcome::NotRun);
    std::optional<QCoro::Task<JobOutcome>> before;
    if (Keyboard::Current().CommandKey())
        before = BundleUpdateButton_Push();
    return QueueJob(JobFactory::Kind::Signing, std::move(before), debug);
}

QCoro::Task<JobOutcome> MainWindow::PackageButton_Push()
{
    if (!PrepareJobRequest())
        return settled(JobOutcome::NotRun);
    std::optional<QCoro::Task<JobOutcome>> before;
    if (Keyboard::Current().CommandKey())
        before = CodeSignButton_Push();
    return QueueJob(JobFactory::Kind::Packaging, std::move(before));
}

// A click needs no answer: the job goes on without anyone waiting for it.
void MainWindow::BundleUpdateButton_Action()
{
    CatchAll(QStringLiteral("MainWindow.BundleUpdateButton"), [this] { BundleUpdateButton_Push(); });
}

void MainWindow::CodeSignButton_Action()
{
    CatchAll(QStringLiteral("MainWindow.CodeSignButton"), [this] { CodeSignButton_Push(); });
}

void MainWindow::PackageButton_Action()
{
    CatchAll(QStringLiteral("MainWindow.PackageButton"), [this] { PackageButton_Push(); });
}

bool MainWindow::HasSavedProject() const
{
    return !savedLoc.isEmpty() && QFileInfo::exists(savedLoc);
}

QCoro::Task<JobOutcome> MainWindow::PushJobButton(IdeJob which)
{
    switch (which) {
    case IdeJob::UpdateAppBundle:
        return BundleUpdateButton_Push();
    case IdeJob::CodeSign:
        return CodeSignButton_Push();
    case IdeJob::CreateInstaller:
        return PackageButton_Push();
    }
    return settled(JobOutcome::NotRun);
}

QCoro::Task<JobOutcome> MainWindow::PushJobButtonFor(IdeJob which, std::function<bool()> stillWanted,
                                                     JobFailureListener failed)
{
    mPushStillWanted = std::move(stillWanted);
    mPushFailed = std::move(failed);
    QCoro::Task<JobOutcome> pushed = PushJobButton(which);
    mPushStillWanted = nullptr;
    mPushFailed = nullptr;
    return pushed;
}

Taskloom_ActivityList* MainWindow::JobActivityList()
{
    return myActivityView ? myActivityView->Taskloom_ActivityList1() : nullptr;
}

BundleUpdateSnapshot MainWindow::TakeBundleUpdateSnapshot()
{
    BundleUpdateSnapshot snapshot;
    snapshot.BundlePath = appBundle ? appBundle->NativePath() : QString();
    snapshot.ProjectFolder = savedLoc;
    snapshot.PlistList = plistList();
    snapshot.DocumentTypes = CFBundleDocumentTypes();
    snapshot.ImportedTypes = UTImportedTypeDeclarations();
    snapshot.ExportedTypes = UTExportedTypeDeclarations();
    snapshot.ResourceList = ResourceList();
    return snapshot;
}

SigningSnapshot MainWindow::TakeSigningSnapshot()
{
    SigningSnapshot snapshot;
    snapshot.BundlePath = appBundle ? appBundle->NativePath() : QString();
    snapshot.ProjectFolder = savedLoc;
    snapshot.Identifier = TargetAppBundleID();
    snapshot.Debug = debugEnabled;
    snapshot.Entitlements = Entitlements();
    snapshot.EntitlementsError = mEntitlementsWriteError;
    if (mySigningPane) {
        snapshot.Identity = mySigningPane->Appcert;
        snapshot.Verify = mySigningPane->VerifySigning;
        snapshot.CacheLibs = mySigningPane->CacheLibs;
        snapshot.ExclusionList = mySigningPane->ExclusionList;
    }
    return snapshot;
}

PackagingSnapshot MainWindow::TakePackagingSnapshot()
{
    PackagingSnapshot snapshot;
    snapshot.BundlePath = appBundle ? appBundle->NativePath() : QString();
    snapshot.ProjectFolder = savedLoc;
    snapshot.WindowTitle = DocumentTitle();
    if (myInstallerPane) {
        const InstallerSettings& settings = myInstallerPane->Settings();
        const SSFolderitem* destination = myInstallerPane->DestFolder();
        // A bookmark that no longer resolves, or to something that is no folder, is no destination.
        if (destination && !destination->NativePath().isEmpty() && destination->IsDirectory())
            snapshot.Destination = *destination;
        else if (destination)
            snapshot.MissingDestination = myInstallerPane->ShowDestination();
        snapshot.Identity = settings.InstallerCert;
        snapshot.DestName = settings.DestName;
        snapshot.InstallPath = settings.InstallerPath;
        snapshot.InstallerTitle = settings.InstallerTitle;
        snapshot.Align = settings.Align;
        snapshot.Scale = settings.Scale;
    }
    return snapshot;
}

void MainWindow::ShowInstallerPane()
{
    if (mMainView1 && myInstallerPane)
        mMainView1->ShowPaneLater(myInstallerPane);
}

bool MainWindow::SigningIdentitiesListed() const
{
    return !mySigningPane || mySigningPane->IdentitiesListed();
}

bool MainWindow::InstallerIdentitiesListed() const
{
    return !myInstallerPane || myInstallerPane->IdentitiesListed();
}

void MainWindow::ShowSigningItems(const QString& bundlePath, const QStringList& items, const QString& scanError)
{
    if (mySigningPane)
        mySigningPane->ShowItems(bundlePath, items, scanError);
}

void MainWindow::ShowSigningPane()
{
    if (mMainView1 && mySigningPane)
        mMainView1->ShowPaneLater(mySigningPane);
}

QCoro::Task<> MainWindow::StopJobsAndGo()
{
    mStoppingJobs = true;
    const QPointer<MainWindow> self(this);
    co_await mJobs->Stop();
    // Nor does it go with a picture still on its way to the project: it lands first.
    while (self && PicturesPending())
        co_await QCoro::sleepFor(std::chrono::milliseconds(kPicturesPollMs));
    if (!self)
        co_return;
    mStoppingJobs = false;
    deleteLater();
}
