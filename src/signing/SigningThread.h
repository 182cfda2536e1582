#pragma once

#include "document/JobWindow.h"
#include "document/ProjectWindowJob.h"

#include <QTimer>

class SignedCopyCache;

// The job behind "CodeSign App". When it starts it takes the window's signing snapshot (identity,
// options, exclusions, entitlements, target bundle), scans the target bundle as it is now (the
// CodeSign pane then shows that list), and signs every item that is not excluded, in signing
// order, reusing signed copies of unchanged files from the per-user cache when the snapshot asks
// for it, and verifies the bundle at the end when asked and every item was signed. It reports on
// one row of the window's activity list and writes the tools' output to the Activity pane's log.
//
// Run() is false when nothing was signed for want of an identity, bundle access or a bundle that
// can be scanned, when a signing command or the verification failed, and when the user
// cancelled. Every end closes the bundle access and tells the window the signing has ended.
class SigningThread final : public ProjectWindowJob
{
    Q_OBJECT

public:
    // How long the running codesign may go on with its item after the user cancelled, before it
    // is killed (scaled like the jobs' pauses).
    static constexpr int CancelGraceMs = 5000;
    // How long a run whose identity comes from the identity list waits for that list to answer.
    static constexpr int IdentityWaitMs = 20000;

    explicit SigningThread(JobWindow* window);
    ~SigningThread() override;

    // What the cache had for an item.
    struct CachedItem
    {
        QString Digest; // of the item before signing; empty: not cached
        bool Hit = false;
        bool Restored = false;
        QString Error;
    };

protected:
    QCoro::Task<bool> Run() override;

private:
    QCoro::Task<bool> SignAll();
    // The snapshot's identity, after waiting (bounded) for an identity list that has not answered.
    QCoro::Task<QString> AwaitIdentity();
    // Null cache: nothing cached (caching off, or a folder item).
    QCoro::Task<CachedItem> FromCache(const SignedCopyCache* cache, const QString& key, const QString& item);
    void WatchForCancel();
    bool CancelledRun();
    bool FailedRun();

    SigningSnapshot mSnapshot;
    QTimer mCancelGrace;
};
