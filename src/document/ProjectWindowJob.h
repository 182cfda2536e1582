#pragma once

#include "activity/Taskloom_ThreadExtension.h"

#include <QPointer>

#include <functional>

class JobWindow;

// A reporting job of one project window: it reports on a row of the window's activity list and
// brackets its work on the target bundle with the window's bundle access. It reaches its window
// only through JobWindow, and only until the window goes.
class ProjectWindowJob : public Taskloom_ThreadExtension
{
    Q_OBJECT

public:
    explicit ProjectWindowJob(JobWindow* window);
    ~ProjectWindowJob() override;

    // The window is still there.
    bool HasWindow() const { return !mWindowObject.isNull(); }
    // The row's title when the run ended Failed (FailedEnd): what failed.
    QString FailureReason() const override { return mFailureReason; }

protected:
    // The window; JobStopped when it has gone, which ends the job like a stop.
    JobWindow& Window() const;
    // Appends to the window's log when the window is still there.
    void Log(const QString& line) const;
    // Binds the job to a new row of the window's activity list.
    void BindToActivityList();
    // StartBundleAccess of the window, kept so that CloseBundleAccess ends exactly it.
    bool OpenBundleAccess();
    void CloseBundleAccess();
    // Removes, off the GUI thread, the temporary files that killed runs left in folder and below
    // it (see TemporaryFiles), so this run does not ship them; says in the log what went.
    QCoro::Task<> RemoveLeftOverTemporaries(const QString& folder);
    // Waits, a step at a time, until listed() says an identity list has answered, for at most
    // maxMs: a job started before the list answered would otherwise run without its identity.
    QCoro::Task<> WaitForIdentityList(std::function<bool()> listed, int maxMs);
    // Waits, a step at a time, while pending() holds, saying why on the row: for a file the window
    // is still writing (an icon, the installer's background) that the job is about to read.
    QCoro::Task<> WaitWhilePending(std::function<bool()> pending, const QString& why);
    // Ends the row as failed: "Failed" under the title that says what failed.
    bool FailedEnd();
    // Ends the row as cancelled; when the user pressed its cancel button, the run ends Stopped.
    bool CancelledEnd();

private:
    JobWindow* mWindow;
    QPointer<QObject> mWindowObject;
    bool mAccessStarted = false;
    QString mFailureReason;
};
