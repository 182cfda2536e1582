#pragma once

#include "platform/Job.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

// Told why a pushed job failed: what the job's activity row shows.
using JobFailureListener = std::function<void(const QString& reason)>;

// The three jobs the IDE can ask a project window for.
enum class IdeJob {
    UpdateAppBundle, // the "Update App Bundle" button
    CodeSign,        // the "CodeSign App" button
    CreateInstaller, // the "Create Installer" button
};

// What the IDE's requests use of a project window. The project window implements it; tests put
// a fake in its place.
class IdeRequestWindow
{
public:
    virtual ~IdeRequestWindow() = default;

    // The project has a package (it has been saved).
    virtual bool HasSavedProject() const = 0;
    // What the window asks the user before its project can be made (empty: nothing). The request
    // is refused with it at once; the question stays open for the user.
    virtual QString PendingQuestion() const { return {}; }
    // The next signing uses the debug entitlements.
    virtual void SetDebugEnabled(bool enabled) = 0;
    // Pushes the job's button as a click does and ends when the job it asked for has ended.
    // The job is queued before this returns, so pushes run in the order they were made; a
    // CodeSign push keeps the debug setting it was pushed with, whatever later requests set. The
    // task must end in every case, without touching the window once it is gone: NotRun when no
    // job was started (nothing to run it on, or its request was dropped), Stopped when the
    // window closed while the job ran.
    virtual QCoro::Task<JobOutcome> PushJobButton(IdeJob which) = 0;
    // As PushJobButton, for a request whose sender may go away and wants to know why a job
    // failed: when stillWanted (if given) answers false at the job's turn, the job is not started
    // and the push ends NotRun; each job of the push that fails with a reason tells failed (if
    // given) before the push ends. A window that can do neither runs the job as PushJobButton does.
    virtual QCoro::Task<JobOutcome> PushJobButtonFor(IdeJob which, std::function<bool()> stillWanted,
                                                     JobFailureListener failed)
    {
        Q_UNUSED(stillWanted);
        Q_UNUSED(failed);
        return PushJobButton(which);
    }
    // Why the last push started no job, when the window refused it at once with a message of its
    // own (the one it shows); empty otherwise. Asked right after the push.
    virtual QString PushRefusal() const { return {}; }
};

// Finds or opens the project window for an application bundle or a project package; null when
// the item is not accepted. The window is used at once and not kept.
using IdeWindowLookup = std::function<IdeRequestWindow*(const QString& path)>;
