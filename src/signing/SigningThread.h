#pragma once

#include "document/JobWindow.h"
#include "document/ProjectWindowJob.h"

#include <QTimer>

// The job behind "CodeSign App". When it starts it takes the window's signing snapshot (identity,
// options, exclusions, entitlements, target bundle), scans the target bundle as it is now (the
// CodeSign pane then shows that list), and signs every item that is not excluded, in signing
// order, reusing signed copies of unchanged files from the per-user cache when the snapshot asks
// for it, and verifies the bundle at the end when asked and every item was signed. It reports on
// one row of the window's activity list and writes the tools' output to the Activity pane's log.
//
// Items that do not contain one another are signed at once, up to one codesign per core; a
// container only after everything inside it (SigningPlan). Every file is digested and every cached
// copy restored in one pass before the first codesign, and each signed copy goes into the cache
// while other codesigns run. A failed item ends the run failed once every other item is signed; a
// cancel and a stop let no further item start, and the codesigns still running are killed (after
// their grace, for a cancel).
//
// Run() is false when nothing was signed for want of an identity, bundle access or a bundle that
// can be scanned, when a signing command or the verification failed, and when the user
// cancelled. Every end closes the bundle access and tells the window the signing has ended.
class SigningThread final : public ProjectWindowJob
{
    Q_OBJECT

public:
    // How long the codesigns still running may go on with their items after the user cancelled or
    // an item failed, before they are killed (scaled like the jobs' pauses).
    static constexpr int CancelGraceMs = 5000;
    // How long a run whose identity comes from the identity list waits for that list to answer.
    static constexpr int IdentityWaitMs = 20000;

    explicit SigningThread(JobWindow* window);
    ~SigningThread() override;

    // How many codesigns run at once: one per core.
    static int ConcurrentSignings();

protected:
    QCoro::Task<bool> Run() override;

private:
    struct ItemRun;
    enum class ItemsEnd { Signed, Cancelled };

    QCoro::Task<bool> SignAll();
    // The snapshot's identity, after waiting (bounded) for an identity list that has not answered.
    QCoro::Task<QString> AwaitIdentity();
    // Signs the items of the run, several at once in the order SigningPlan allows, and writes their
    // reports to the log in list order.
    QCoro::Task<ItemsEnd> SignItems(ItemRun& run);
    void StartReadyItems(ItemRun& run);
    void CollectSignedItems(ItemRun& run);
    void ItemSigned(ItemRun& run, qsizetype item, const ToolResult& result);
    void StoreSignedCopies(ItemRun& run);
    void CollectStoredCopies(ItemRun& run);
    // No item starts after this; tools still running get their grace to end their item.
    void StopStarting(ItemRun& run, ItemsEnd why);
    void WatchForCancel();
    bool CancelledRun();
    bool FailedRun();

    SigningSnapshot mSnapshot;
    QTimer mCancelGrace;
};
