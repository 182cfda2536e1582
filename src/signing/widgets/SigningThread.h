#pragma once

#include "signing/widgets/ProjectWindowJob.h"
#include "support/PlistValue.h"

#include <QTimer>

class SignedCopyCache;
struct ToolResult;

// The job behind "CodeSign App": signs every item of the CodeSign pane's list that is not
// excluded, in the list's order, with the pane's identity (and the project's entitlements file for
// a sandboxed project), reusing signed copies of unchanged files from the per-user cache when the
// pane asks for it, and verifies the bundle at the end when the pane asks for that. It reports on
// one row of the window's activity list and writes the tools' output to the Activity pane's log.
//
// Run() is false when nothing was signed for want of an identity, bundle access or a readable
// bundle, when a signing command or the verification failed, and when the user cancelled. Every
// end closes the bundle access and clears the window's debugEnabled.
class SigningThread final : public ProjectWindowJob
{
    Q_OBJECT

public:
    // How long the running codesign may go on with its item after the user cancelled, before it
    // is killed (scaled like the jobs' pauses).
    static constexpr int CancelGraceMs = 5000;

    // Takes the snapshot of the project's entitlements that the run uses.
    explicit SigningThread(MainWindow* window);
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
    // Null cache: nothing cached (caching off, or a folder item).
    QCoro::Task<CachedItem> FromCache(const SignedCopyCache* cache, const QString& item);
    void WatchForCancel();
    bool CancelledEnd();
    bool FailedEnd();
    void ClearWindowFlags();
    // The tool's output for the log, with the reason when it did not run to a clean end.
    static QString Report(const ToolResult& result);

    PlistValue mEntitlements;
    QTimer mCancelGrace;
};
