#pragma once

#include "signing/widgets/ProjectWindowJob.h"

// The job behind "Update App Bundle": merges the project's Info.plist entries, document types and
// type declarations into the bundle's Contents/Info.plist (written atomically), copies the
// project's icons into Contents/Resources and the Copy Files entries into Resources, Frameworks,
// Helpers or PlugIns. It reports on one row of the window's activity list and logs every copy.
//
// Run() is true when everything was written and copied. A failure (no bundle, no access, an
// Info.plist that cannot be read or written, an entry that cannot be found, a copy that fails)
// ends the row under a title that says what failed, with the reason in the log; a cancel from the
// row is honoured between items. Every end closes the bundle access.
class BundleThread final : public ProjectWindowJob
{
    Q_OBJECT

public:
    explicit BundleThread(MainWindow* window);
    ~BundleThread() override;

protected:
    QCoro::Task<bool> Run() override;

private:
    QCoro::Task<bool> Update();
    // Copies one icon or Copy Files item into the folder; false (after a failed end) when it failed.
    QCoro::Task<bool> CopyInto(const QString& source, const QString& folder);
    bool CancelledEnd();
};
