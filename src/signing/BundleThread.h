#pragma once

#include "document/JobWindow.h"
#include "document/ProjectWindowJob.h"

// The job behind "Update App Bundle". When it starts it takes the window's bundle-update snapshot
// (target bundle, project package, Info.plist entries, document and type declarations, Copy Files
// entries); then it merges the entries into the bundle's Contents/Info.plist (written atomically),
// copies the project's icons into Contents/Resources and the Copy Files entries into Resources,
// Frameworks, Helpers or PlugIns. It reports on one row of the window's activity list and logs
// every copy.
//
// Run() is true when everything was written and copied. A failure (no bundle, no access, a
// Contents that is a link, an Info.plist that cannot be read or written, an entry that cannot be
// found, a copy that fails) ends the row "Failed" under a title that says what failed, with the
// reason in the log; a cancel from the row is honoured between items. Every end closes the bundle
// access.
class BundleThread final : public ProjectWindowJob
{
    Q_OBJECT

public:
    explicit BundleThread(JobWindow* window);
    ~BundleThread() override;

protected:
    QCoro::Task<bool> Run() override;

private:
    QCoro::Task<bool> Update();
    // Copies one icon or Copy Files item into the folder; false (after a failed end) when it failed.
    QCoro::Task<bool> CopyInto(const QString& source, const QString& folder);
    // Ends the row "Failed" under title, with the reason in the log.
    bool FailWith(const QString& title, const QString& reason);
};
