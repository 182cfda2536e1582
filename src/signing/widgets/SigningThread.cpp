/*
 * Signs the listed items of a bundle one after another in a single coroutine, then optionally
 * verifies the result. Run wraps SignAll in a guard that releases the bundle and resets the window
 * however the run ends. For each item SignAll first asks the cache, through FromCache and LookUp,
 * for a signed copy to put in place; otherwise it runs the signing tool and stores a good result.
 * SigningTally collects the outcomes and decides at the end between a finished and a failed row. A
 * cancel is noticed after each item, with a timer to end a tool that keeps running.
 */
#include "signing/widgets/SigningThread.h"

#include "activity/Taskloom_ActivityListItem.h"
#include "document/widgets/MainWindow.h"
#include "navigation/widgets/MainView.h"
#include "platform/AppFolders.h"
#include "platform/JobDelay.h"
#include "signing/BundleDiscovery.h"
#include "signing/FileOperations.h"
#include "signing/SignedCopyCache.h"
#include "signing/SigningCommands.h"
#include "signing/SigningTally.h"
#include "signing/SigningTexts.h"
#include "signing/widgets/SigningWindow.h"
#include "support/SSFolderitem.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <optional>

using CachedItem = SigningThread::CachedItem;

namespace {

// Runs on a worker and touches only the cache and the item's file. SignAll is suspended meanwhile,
// so no Store of this run overlaps it.
CachedItem LookUp(const SignedCopyCache* cache, const QString& item)
{
    CachedItem found;
    // Taken before Restore replaces the file, so the digest is that of the unsigned content, the
    // same key a later Store uses.
    found.Digest = SignedCopyCache::GetMD5ForFile(item);
    found.Hit = cache->Lookup(found.Digest);
    if (found.Hit) {
        const Status restored = cache->Restore(found.Digest, item);
        found.Restored = restored.ok();
        found.Error = restored.error();
    }
    return found;
}

} // namespace

SigningThread::SigningThread(MainWindow* window) : ProjectWindowJob(window)
{
    // Read now, as the job starts: later edits of the Entitlements pane do not change this run.
    if (window)
        mEntitlements = window->Entitlements();
    mCancelGrace.setSingleShot(true);
    // The timer only ends the tool; the run itself ends when the awaited RunTool comes back and
    // SignAll sees the cancel.
    connect(&mCancelGrace, &QTimer::timeout, this, &SigningThread::CancelTool);
}

SigningThread::~SigningThread() = default;

QCoro::Task<bool> SigningThread::Run()
{
    // However the run ends (its own ends, a stop, an unexpected failure), the bundle is released
    // and the window may start its next job.
    const auto release = qScopeGuard([this] {
        // Stopped first, so that a grace period still pending cannot fire after the run is over.
        mCancelGrace.stop();
        CloseBundleAccess();
        ClearWindowFlags();
    });
    co_return co_await SignAll();
}

QCoro::Task<bool> SigningThread::SignAll()
{
    BindToActivityList();
    SetCancelable(true);
    SetLabel(SigningTexts::Starting());
    SetProgress(-1);
    WatchForCancel();

    // Identity and the cache option are copied before the first suspension, so changing them in
    // the pane during the run has no effect on it.
    const QString identity = Window().mySigningPane->Appcert;
    if (identity.isEmpty()) {
        Window().doMsgBox(SigningTexts::NoIdentityMessage());
        if (MainView* view = Window().MainView1())
            view->ShowPaneLater(Window().mySigningPane);
        SetLabel(SigningTexts::NoIdentityTitle());
        co_return CancelledEnd();
    }
    const bool caching = Window().mySigningPane->CacheLibs;

    if (!OpenBundleAccess()) {
        SetLabel(SigningTexts::BundleAccessFailedTitle());
        co_return CancelledEnd();
    }
    const QString bundlePath = Window().appBundle->NativePath();

    // A copy without the excluded items: the pane's list stays as its scan built it, so an item
    // ticked again is signed by the next run.
    const SigningWindow& pane = *Window().mySigningPane;
    // The pane is read only up to the next suspension; from there on the run works on this copy,
    // so its count and order stay fixed.
    const QStringList items = BundleDiscovery::WithoutExcluded(pane.Paths, pane.ExclusionList);
    // An empty list alone is no failure: without a scan error the run goes on with nothing to sign
    // and can still verify the bundle.
    if (items.isEmpty() && !pane.ScanError.isEmpty()) {
        SetLabel(BundleDiscovery::ScanFailedLine());
        Window().LogLine(BundleDiscovery::ScanFailedLine() + QLatin1Char(' ') + pane.ScanError);
        co_return FailedEnd();
    }
    co_await Yield();

    // Every value handed to a step is a named one (see Job::RunTool).
    const auto fixPermissions = [bundlePath] { return FileOperations::FindAndFixPermissions(bundlePath); };
    // A failure here is only logged, and signing is tried all the same.
    const Status fixed = co_await RunOffThread(fixPermissions);
    if (!fixed)
        Window().LogLine(fixed.error());

    // Reads debugEnabled while it still holds for this run; ClearWindowFlags resets it at the end.
    const QString entitlementsFile =
        SigningCommands::ChooseEntitlementsFile(mEntitlements, Window().savedLoc, Window().debugEnabled);

    // Stays empty both when caching is off and when opening fails, so the loop has one test for
    // either case.
    std::optional<SignedCopyCache> cache;
    if (caching) {
        const QString cacheRoot = AppFolders::CacheFolder();
        const auto open = [cacheRoot, identity, entitlementsFile] {
            return SignedCopyCache::Open(cacheRoot, identity, entitlementsFile);
        };
        Result<SignedCopyCache> opened = co_await RunOffThread(open);
        if (opened)
            cache = std::move(opened).value();
        else
            Window().LogLine(opened.error() + QStringLiteral(" Signing goes on without the cache."));
    }

    const QString identifier = Window().TargetAppBundleID();
    const SigningCommands::SigningTools tools = SigningCommands::FindSigningTools();

    SigningTally tally;
    const qsizetype count = items.size();
    for (qsizetype i = 0; i < count; ++i) {
        const QString& item = items.at(i);
        // A skipped entry is neither tallied nor a reason to fail the run.
        if (!QDir::isAbsolutePath(item)) {
            Window().LogLine(QStringLiteral("Skipped “%1”: not a path in the bundle.").arg(item));
            continue;
        }
        const bool isFolder = QFileInfo(item).isDir();
        const SignedCopyCache* from = cache && !isFolder ? &*cache : nullptr;
        const CachedItem cached = co_await FromCache(from, item);
        // Counts the item as reached, not as signed: with 4 items the row shows 0.25 while the
        // first is still being signed.
        SetProgress(double(i + 1) / double(count));
        const QString name = BundleDiscovery::ItemName(item);
        if (cached.Hit) {
            SetProgressText(SigningTexts::CopyingCached(name));
            // A failed restore leaves the item as it was, unsigned: it is signed below.
            if (!cached.Restored)
                Window().LogLine(cached.Error);
        }
        // False for a cache miss, a failed restore and an item that was not looked up, and all
        // three lead to signing.
        const bool restored = cached.Restored;
        const QString& digest = cached.Digest;
        if (!restored) {
            SetProgressText(SigningTexts::Signing(name));
            const ToolRequest command =
                SigningCommands::SigningCommand(tools, item, isFolder, identifier, identity, entitlementsFile);
            const ToolResult result = co_await RunTool(command);
            // Checked before the tally and the cache, so an interrupted signature is neither
            // counted as a failure nor stored.
            if (result.Cancelled())
                co_return CancelledEnd();
            const QString report = Report(result);
            if (!report.isEmpty())
                Window().LogLine(report);
            const bool signedWell = result.Succeeded();
            // The loop goes on after a failed item, so the remaining items still get signed and
            // the tally settles the outcome at the end.
            if (!signedWell)
                SetLabel(SigningTexts::WithError(Label(), report));
            tally.ItemSigned(item, signedWell);
            // Only a good signature is worth keeping: a stored copy is restored later unsigned-for-signed.
            if (cache && signedWell) {
                SignedCopyCache* into = &*cache;
                // The key is the digest from before signing, since signing changes the file. A
                // later run that meets the same unsigned content can then find this copy.
                const auto store = [into, digest, item] { return into->Store(digest, item); };
                const Status stored = co_await RunOffThread(store);
                if (!stored)
                    Window().LogLine(stored.error());
            }
            co_await Sleep(100);
        }
        // Also catches a cancel made while a cached copy was restored, or one where the tool
        // finished within its grace.
        if (Canceled())
            co_return CancelledEnd();
        co_await Yield();
    }

    if (cache) {
        const SignedCopyCache* index = &*cache;
        const auto save = [index] { return index->Save(); };
        const Status saved = co_await RunOffThread(save);
        if (!saved)
            Window().LogLine(saved.error());
    }
    SetLabel(tally.CountTitle());
    SetProgressText(QString());

    // Read only now, so unlike the identity, ticking or clearing this option during the run still
    // counts. Verification runs even when items failed.
    if (Window().mySigningPane->VerifySigning) {
        SetLabel(SigningTexts::Verifying());
        SetProgress(0);
        const ToolRequest verification = SigningCommands::VerificationCommand(bundlePath);
        const ToolResult verified = co_await RunTool(verification);
        if (verified.Cancelled())
            co_return CancelledEnd();
        if (const QString report = Report(verified); !report.isEmpty())
            Window().LogLine(report);
        tally.Verified(verified.Succeeded());
    }

    // Given back before the row shows its end; the closes in FailedEnd and in the guard of Run
    // then find nothing open.
    CloseBundleAccess();
    SetProgress(1);
    SetLabel(tally.EndTitle());
    if (tally.Outcome() == SigningTally::End::Failed)
        co_return FailedEnd();
    Finish();
    co_return true;
}

QCoro::Task<CachedItem> SigningThread::FromCache(const SignedCopyCache* cache, const QString& item)
{
    // The default result has no hit and no restored copy, which sends the caller straight to
    // signing.
    if (!cache)
        co_return CachedItem();
    // Digest, lookup and restore in one trip off the GUI thread.
    const auto lookUp = [cache, item] { return LookUp(cache, item); };
    const CachedItem found = co_await RunOffThread(lookUp);
    co_return found;
}

// Needs the activity row, so it is called after BindToActivityList.
void SigningThread::WatchForCancel()
{
    // The job looks at the cancel button after each item; a codesign that hangs on its item is
    // ended once it has had its grace.
    connect(Taskloom().get(), &Taskloom_ActivityListItem::CancelRequested, this, [this] {
        // Without a running tool there is nothing to end, and the check after the item suffices.
        // The isActive test keeps repeated clicks from restarting the grace period and so putting
        // off the kill.
        if (IsRunningTool() && !mCancelGrace.isActive())
            mCancelGrace.start(JobDelay::Scaled(CancelGraceMs));
    });
}

bool SigningThread::CancelledEnd()
{
    mCancelGrace.stop();
    SetProgressText(QString());
    CloseBundleAccess();
    SetProgress(0);
    Cancel();
    return false;
}

// Unlike CancelledEnd, leaves the progress full and finishes the row as "Failed", since the run
// went as far as it could.
bool SigningThread::FailedEnd()
{
    mCancelGrace.stop();
    SetProgressText(QString());
    CloseBundleAccess();
    SetProgress(1);
    Finish(QStringLiteral("Failed"));
    return false;
}

// Called from the guard in Run, so it tests myWindow instead of using Window(), whose exception
// must not leave a destructor.
void SigningThread::ClearWindowFlags()
{
    if (!myWindow)
        return;
    myWindow->debugEnabled = false;
}

QString SigningThread::Report(const ToolResult& result)
{
    QString text = result.Output;
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    // A tool that exited with an error but printed something has explained itself, so its text
    // stands alone. A silent failure gives just the reason, and another outcome, such as a
    // timeout, gives the text followed by the reason. Success without output gives an empty
    // report, which callers do not log.
    if (result.Succeeded() || (result.Outcome == ToolOutcome::Exited && !text.isEmpty()))
        return text;
    QString reason = result.Describe();
    if (result.DidNotStart())
        reason += QStringLiteral(" (%1)").arg(result.Program);
    return text.isEmpty() ? reason : text + QLatin1Char('\n') + reason;
}
