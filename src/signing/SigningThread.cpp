#include "signing/SigningThread.h"

#include "activity/Taskloom_ActivityListItem.h"
#include "platform/AppFolders.h"
#include "platform/JobDelay.h"
#include "platform/ToolReport.h"
#include "signing/BundleDiscovery.h"
#include "signing/FileOperations.h"
#include "signing/SignedCopyCache.h"
#include "signing/SigningCommands.h"
#include "signing/SigningTally.h"
#include "signing/SigningTexts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>

#include <optional>

using CachedItem = SigningThread::CachedItem;

namespace {

// Polls the identity list this often while waiting for it.
constexpr int IdentityPollMs = 50;

CachedItem LookUp(const SignedCopyCache* cache, const QString& key, const QString& item)
{
    CachedItem found;
    found.Digest = SignedCopyCache::GetMD5ForFile(item);
    found.Hit = cache->Lookup(found.Digest, key);
    if (found.Hit) {
        const Status restored = cache->Restore(found.Digest, key, item);
        found.Restored = restored.ok();
        found.Error = restored.error();
    }
    return found;
}

} // namespace

SigningThread::SigningThread(JobWindow* window) : ProjectWindowJob(window)
{
    mCancelGrace.setSingleShot(true);
    connect(&mCancelGrace, &QTimer::timeout, this, &SigningThread::CancelTool);
}

SigningThread::~SigningThread() = default;

QCoro::Task<bool> SigningThread::Run()
{
    // However the run ends (its own ends, a stop, an unexpected failure), the bundle is released
    // and the window hears that the signing has ended.
    const auto release = qScopeGuard([this] {
        mCancelGrace.stop();
        CloseBundleAccess();
        if (HasWindow())
            Window().SigningEnded();
    });
    co_return co_await SignAll();
}

QCoro::Task<QString> SigningThread::AwaitIdentity()
{
    QElapsedTimer waited;
    waited.start();
    while (mSnapshot.Identity.isEmpty() && !Window().SigningIdentitiesListed() && waited.elapsed() < IdentityWaitMs)
        co_await Wait(IdentityPollMs);
    // The list may have selected the default identity meanwhile; nothing else is taken again.
    if (mSnapshot.Identity.isEmpty())
        mSnapshot.Identity = Window().TakeSigningSnapshot().Identity;
    co_return mSnapshot.Identity;
}

QCoro::Task<bool> SigningThread::SignAll()
{
    // Read now, as the job starts: later edits of the window do not change this run.
    mSnapshot = Window().TakeSigningSnapshot();
    BindToActivityList();
    SetCancelable(true);
    SetLabel(SigningTexts::Starting());
    SetProgress(-1);
    WatchForCancel();

    const QString identity = co_await AwaitIdentity();
    if (identity.isEmpty()) {
        Window().doMsgBox(SigningTexts::NoIdentityMessage());
        Window().ShowSigningPane();
        SetLabel(SigningTexts::NoIdentityTitle());
        co_return CancelledRun();
    }

    if (!OpenBundleAccess()) {
        SetLabel(SigningTexts::BundleAccessFailedTitle());
        co_return CancelledRun();
    }
    const QString bundlePath = mSnapshot.BundlePath;
    co_await RemoveLeftOverTemporaries(bundlePath);

    // The bundle as it is now: it may have been retargeted, located or changed since the project
    // loaded. The pane shows this list; the run signs it without the excluded items.
    const auto scan = [bundlePath] { return BundleDiscovery::SearchBundle(bundlePath); };
    const Result<QStringList> scanned = co_await RunOffThread(scan);
    Window().ShowSigningItems(bundlePath, scanned ? *scanned : QStringList(), scanned ? QString() : scanned.error());
    if (!scanned) {
        SetLabel(BundleDiscovery::ScanFailedLine());
        Window().LogLine(BundleDiscovery::ScanFailedLine() + QLatin1Char(' ') + scanned.error());
        co_return FailedRun();
    }
    const QStringList items = BundleDiscovery::WithoutExcluded(bundlePath, *scanned, mSnapshot.ExclusionList);
    co_await Yield();

    // Every value handed to a step is a named one (see Job::RunTool).
    const auto fixPermissions = [bundlePath] { return FileOperations::FindAndFixPermissions(bundlePath); };
    const Status fixed = co_await RunOffThread(fixPermissions);
    if (!fixed)
        Window().LogLine(fixed.error());

    const QString entitlementsFile =
        SigningCommands::ChooseEntitlementsFile(mSnapshot.Entitlements, mSnapshot.ProjectFolder, mSnapshot.Debug);

    std::optional<SignedCopyCache> cache;
    if (mSnapshot.CacheLibs) {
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

    const QString identifier = mSnapshot.Identifier;
    const SigningCommands::SigningTools tools = SigningCommands::FindSigningTools();
    const QString cacheKey = cache ? cache->SignatureKey(identifier, SigningCommands::SigningFlags()) : QString();

    SigningTally tally;
    const qsizetype count = items.size();
    for (qsizetype i = 0; i < count; ++i) {
        const QString& item = items.at(i);
        const bool isFolder = QFileInfo(item).isDir();
        const SignedCopyCache* from = cache && !isFolder ? &*cache : nullptr;
        const CachedItem cached = co_await FromCache(from, cacheKey, item);
        SetProgress(double(i + 1) / double(count));
        const QString name = BundleDiscovery::ItemName(item);
        if (cached.Hit) {
            SetProgressText(SigningTexts::CopyingCached(name));
            // A failed restore leaves the item as it was, unsigned: it is signed below.
            if (!cached.Restored)
                Window().LogLine(cached.Error);
        }
        const QString& digest = cached.Digest;
        if (!cached.Restored) {
            SetProgressText(SigningTexts::Signing(name));
            const ToolRequest command =
                SigningCommands::SigningCommand(tools, item, isFolder, identifier, identity, entitlementsFile);
            const ToolResult result = co_await RunTool(command);
            if (result.Cancelled())
                co_return CancelledRun();
            const QString report = ToolReport(result);
            if (!report.isEmpty())
                Window().LogLine(report);
            const bool signedWell = result.Succeeded();
            if (!signedWell)
                SetLabel(SigningTexts::WithError(Label(), report));
            tally.ItemSigned(item, signedWell);
            // Only a good signature is worth keeping: a stored copy is restored later unsigned-for-signed.
            if (cache && signedWell && !isFolder) {
                SignedCopyCache* into = &*cache;
                const auto store = [into, digest, cacheKey, item] { return into->Store(digest, cacheKey, item); };
                const Status stored = co_await RunOffThread(store);
                if (!stored)
                    Window().LogLine(stored.error());
            }
        }
        if (Canceled())
            co_return CancelledRun();
        co_await ItemPause();
    }

    if (cache) {
        const SignedCopyCache* index = &*cache;
        const auto save = [index] { return index->Save(); };
        const Status saved = co_await RunOffThread(save);
        if (!saved)
            Window().LogLine(saved.error());
    }
    SetLabel(tally.SigningFailed() ? tally.EndTitle() : tally.CountTitle());
    SetProgressText(QString());

    // A bundle with an item that failed is not valid, whatever a verification would print.
    if (mSnapshot.Verify && !tally.SigningFailed()) {
        SetLabel(SigningTexts::Verifying());
        SetProgress(0);
        const ToolRequest verification = SigningCommands::VerificationCommand(bundlePath);
        const ToolResult verified = co_await RunTool(verification);
        if (verified.Cancelled())
            co_return CancelledRun();
        if (const QString report = ToolReport(verified); !report.isEmpty())
            Window().LogLine(report);
        tally.Verified(verified.Succeeded());
    }

    CloseBundleAccess();
    SetProgress(1);
    SetLabel(tally.EndTitle());
    if (tally.Outcome() == SigningTally::End::Failed)
        co_return FailedRun();
    Finish();
    co_return true;
}

QCoro::Task<CachedItem> SigningThread::FromCache(const SignedCopyCache* cache, const QString& key, const QString& item)
{
    if (!cache)
        co_return CachedItem();
    // Digest, lookup and restore in one trip off the GUI thread.
    const auto lookUp = [cache, key, item] { return LookUp(cache, key, item); };
    const CachedItem found = co_await RunOffThread(lookUp);
    co_return found;
}

void SigningThread::WatchForCancel()
{
    // The job looks at the cancel button after each item; a codesign that hangs on its item is
    // ended once it has had its grace.
    connect(Taskloom().get(), &Taskloom_ActivityListItem::CancelRequested, this, [this] {
        if (IsRunningTool() && !mCancelGrace.isActive())
            mCancelGrace.start(JobDelay::Scaled(CancelGraceMs));
    });
}

bool SigningThread::CancelledRun()
{
    mCancelGrace.stop();
    return CancelledEnd();
}

bool SigningThread::FailedRun()
{
    mCancelGrace.stop();
    return FailedEnd();
}
