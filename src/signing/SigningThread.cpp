#include "signing/SigningThread.h"

#include "activity/Taskloom_ActivityListItem.h"
#include "platform/AppFolders.h"
#include "platform/JobDelay.h"
#include "platform/ToolReport.h"
#include "platform/ToolRunner.h"
#include "signing/BundleDiscovery.h"
#include "signing/FileOperations.h"
#include "signing/SignedCopyCache.h"
#include "signing/SigningCommands.h"
#include "signing/SigningPlan.h"
#include "signing/SigningTally.h"
#include "signing/SigningTexts.h"
#include "support/Failure.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThread>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <map>
#include <memory>
#include <numeric>
#include <optional>

namespace {

// What the first pass found for an item.
struct PreparedItem
{
    bool Folder = false;
    QString Digest; // of the item before signing; empty: not cached
    bool Restored = false;
    QString Error; // of a restore that failed: the item is signed
};

// The first pass, before any tool runs: which items are folders, the digest of every file, and the
// cached copy of each unchanged one restored. Items are independent here, so they are done on all
// threads of the jobs' pool; the cache is only read.
std::vector<PreparedItem> Prepare(QThreadPool* pool, const QStringList& items,
                                  const std::shared_ptr<const SignedCopyCache>& cache, const QString& key)
{
    std::vector<PreparedItem> prepared(size_t(items.size()));
    std::vector<qsizetype> order(prepared.size());
    std::iota(order.begin(), order.end(), 0);
    QtConcurrent::blockingMap(pool, order, [&](qsizetype i) {
        PreparedItem& p = prepared[size_t(i)];
        const QString& item = items.at(i);
        p.Folder = QFileInfo(item).isDir();
        if (!cache || p.Folder)
            return;
        p.Digest = SignedCopyCache::GetMD5ForFile(item);
        if (!cache->Lookup(p.Digest, key))
            return;
        const Status restored = cache->Restore(p.Digest, key, item);
        p.Restored = restored.ok();
        p.Error = restored.error();
    });
    return prepared;
}

// A signed file whose copy goes into the cache.
struct StoreRequest
{
    qsizetype Item = 0;
    QString Digest;
    QString Path;
    QString Report; // for the log, once stored
};

QString joined(const QString& first, const QString& second)
{
    if (first.isEmpty() || second.isEmpty())
        return first + second;
    return first + QLatin1Char('\n') + second;
}

} // namespace

// What one run keeps while it signs its items.
struct SigningThread::ItemRun
{
    QStringList Items;
    std::vector<PreparedItem> Prepared;
    std::optional<SigningPlan> Plan;
    SigningTally Tally;
    SigningCommands::SigningTools Tools;
    QString Identity;
    QString Identifier;
    QString EntitlementsFile;
    std::shared_ptr<SignedCopyCache> Cache;
    QString CacheKey;
    std::map<ToolRunner*, qsizetype> Signing; // codesigns running, with their items
    std::vector<StoreRequest> ToStore;        // signed copies waiting for the cache
    std::vector<StoreRequest> InStore;        // the batch being stored
    std::optional<QFuture<std::vector<Status>>> Storing;
    std::optional<ItemsEnd> Stopping;
    qsizetype Reached = 0; // items restored or started
};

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
    if (mSnapshot.Identity.isEmpty())
        co_await WaitForIdentityList([this] { return Window().SigningIdentitiesListed(); }, IdentityWaitMs);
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

    if (!mSnapshot.EntitlementsError.isEmpty()) {
        SetLabel(mSnapshot.EntitlementsError);
        Window().LogLine(mSnapshot.EntitlementsError);
        co_return FailedRun();
    }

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

    ItemRun run;
    run.Items = items;
    run.Identity = identity;
    run.Identifier = mSnapshot.Identifier;
    run.EntitlementsFile = entitlementsFile;
    run.Tools = SigningCommands::FindSigningTools();
    if (cache) {
        // Shared with the work off the GUI thread, which may outlive a stopped run.
        run.Cache = std::make_shared<SignedCopyCache>(std::move(*cache));
        run.CacheKey = run.Cache->SignatureKey(run.Identifier, SigningCommands::SigningFlags());
    }
    const ItemsEnd itemsEnd = co_await SignItems(run);
    if (itemsEnd == ItemsEnd::Cancelled)
        co_return CancelledRun();
    SigningTally& tally = run.Tally;

    if (run.Cache) {
        const std::shared_ptr<const SignedCopyCache> index = run.Cache;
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

int SigningThread::ConcurrentSignings()
{
    return std::max(1, QThread::idealThreadCount());
}

QCoro::Task<SigningThread::ItemsEnd> SigningThread::SignItems(ItemRun& run)
{
    const QStringList items = run.Items;
    const std::shared_ptr<const SignedCopyCache> cache = run.Cache;
    const QString cacheKey = run.CacheKey;
    // Every value handed to a step is a named one (see Job::RunTool).
    QThreadPool* const pool = WorkPool();
    const auto prepare = [pool, items, cache, cacheKey] { return Prepare(pool, items, cache, cacheKey); };
    run.Prepared = co_await RunOffThread(prepare);

    std::vector<bool> folders;
    for (const PreparedItem& p : run.Prepared)
        folders.push_back(p.Folder);
    run.Plan.emplace(items, folders);
    SigningPlan& plan = *run.Plan;
    const qsizetype count = plan.Count();
    for (qsizetype i = 0; i < count; ++i) {
        const PreparedItem& p = run.Prepared[size_t(i)];
        if (!p.Restored)
            continue;
        SetProgressText(SigningTexts::CopyingCached(BundleDiscovery::ItemName(items.at(i))));
        plan.End(i, QString());
        ++run.Reached;
    }
    if (run.Reached > 0)
        SetProgress(double(run.Reached) / double(count));

    for (;;) {
        // The cancel button is looked at before items start and after each ends; it stops what is
        // left, so a run with everything signed or restored is not undone by it.
        if (!plan.AllEnded() && Canceled())
            StopStarting(run, ItemsEnd::Cancelled);
        if (!run.Stopping)
            StartReadyItems(run);
        for (const QString& report : plan.TakeReports())
            Window().LogLine(report);
        if (run.Signing.empty() && !run.Storing)
            break;
        co_await WaitForStarted();
        CollectSignedItems(run);
        CollectStoredCopies(run);
    }
    for (const QString& report : plan.TakeAllReports())
        Window().LogLine(report);
    if (!run.Stopping && !plan.AllEnded())
        throw Failure(QStringLiteral("The signing order left items unsigned."));
    co_return run.Stopping.value_or(ItemsEnd::Signed);
}

void SigningThread::StartReadyItems(ItemRun& run)
{
    SigningPlan& plan = *run.Plan;
    const int slots = ConcurrentSignings();
    while (int(run.Signing.size()) < slots && !plan.Ready().empty()) {
        const qsizetype i = *plan.Ready().begin();
        plan.Start(i);
        const QString& item = run.Items.at(i);
        ++run.Reached;
        SetProgress(double(run.Reached) / double(plan.Count()));
        SetProgressText(SigningTexts::Signing(BundleDiscovery::ItemName(item)));
        const ToolRequest command = SigningCommands::SigningCommand(run.Tools, item, run.Prepared[size_t(i)].Folder,
                                                                    run.Identifier, run.Identity, run.EntitlementsFile);
        run.Signing.emplace(StartTool(command), i);
    }
}

void SigningThread::CollectSignedItems(ItemRun& run)
{
    for (auto it = run.Signing.begin(); it != run.Signing.end();) {
        ToolRunner* runner = it->first;
        if (!runner->IsFinished()) {
            ++it;
            continue;
        }
        const qsizetype item = it->second;
        const ToolResult result = runner->Result();
        ReleaseTool(runner);
        it = run.Signing.erase(it);
        ItemSigned(run, item, result);
    }
}

void SigningThread::ItemSigned(ItemRun& run, qsizetype i, const ToolResult& result)
{
    const QString& item = run.Items.at(i);
    const PreparedItem& prepared = run.Prepared[size_t(i)];
    QString report = joined(prepared.Error, ToolReport(result));
    if (result.Cancelled()) {
        // Killed after a cancel: the item may be half signed, so it is not counted and its copy is
        // not kept.
        StopStarting(run, ItemsEnd::Cancelled);
        run.Plan->End(i, joined(prepared.Error, SigningTexts::SigningStopped(item)));
        return;
    }
    const bool signedWell = result.Succeeded();
    run.Tally.ItemSigned(item, signedWell);
    if (!signedWell) {
        // The other items are still signed, as one at a time they were; the run ends failed.
        SetLabel(SigningTexts::WithError(Label(), report));
        run.Plan->End(i, report);
        return;
    }
    // Only a good signature is worth keeping: a stored copy is restored later unsigned-for-signed.
    // The item ends once its copy is stored, so no container is signed while the copy is read.
    if (run.Cache && !prepared.Folder) {
        run.ToStore.push_back(StoreRequest{i, prepared.Digest, item, report});
        StoreSignedCopies(run);
        return;
    }
    run.Plan->End(i, report);
}

void SigningThread::StoreSignedCopies(ItemRun& run)
{
    if (run.Storing || run.ToStore.empty())
        return;
    // One trip to the pool for every copy waiting; the copies are made on all of its threads, the
    // index is changed by one thread at a time.
    run.InStore = std::exchange(run.ToStore, {});
    const std::shared_ptr<SignedCopyCache> cache = run.Cache;
    const QString key = run.CacheKey;
    const std::vector<StoreRequest> batch = run.InStore;
    QThreadPool* const pool = WorkPool();
    run.Storing = StartOffThread([cache, key, batch, pool] {
        std::vector<SignedCopyCache::StoreItem> items;
        items.reserve(batch.size());
        for (const StoreRequest& request : batch)
            items.push_back(SignedCopyCache::StoreItem{request.Digest, key, request.Path});
        return cache->StoreAll(items, pool);
    });
}

void SigningThread::CollectStoredCopies(ItemRun& run)
{
    if (!run.Storing || !run.Storing->isFinished())
        return;
    const std::vector<Status> stored = run.Storing->result();
    run.Storing.reset();
    const std::vector<StoreRequest> batch = std::exchange(run.InStore, {});
    for (size_t k = 0; k < batch.size(); ++k)
        run.Plan->End(batch[k].Item,
                      k < stored.size() && !stored[k] ? joined(batch[k].Report, stored[k].error()) : batch[k].Report);
    StoreSignedCopies(run);
}

void SigningThread::StopStarting(ItemRun& run, ItemsEnd why)
{
    if (run.Stopping)
        return;
    run.Stopping = why;
    if (IsRunningTool() && !mCancelGrace.isActive())
        mCancelGrace.start(JobDelay::Scaled(CancelGraceMs));
}

void SigningThread::WatchForCancel()
{
    // The job looks at the cancel button as items end; codesigns that hang on their items are
    // ended once they have had their grace.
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
