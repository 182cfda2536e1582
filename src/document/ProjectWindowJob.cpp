#include "document/ProjectWindowJob.h"

#include "document/JobWindow.h"
#include "platform/JobStopped.h"
#include "support/TemporaryFiles.h"

#include <QElapsedTimer>

ProjectWindowJob::ProjectWindowJob(JobWindow* window)
    : mWindow(window), mWindowObject(window ? window->JobWindowObject() : nullptr)
{}

ProjectWindowJob::~ProjectWindowJob() = default;

JobWindow& ProjectWindowJob::Window() const
{
    if (!mWindowObject)
        throw JobStopped();
    return *mWindow;
}

void ProjectWindowJob::Log(const QString& line) const
{
    if (mWindowObject)
        mWindow->LogLine(line);
}

void ProjectWindowJob::BindToActivityList()
{
    SetActivityList(Window().JobActivityList());
}

bool ProjectWindowJob::OpenBundleAccess()
{
    mAccessStarted = Window().StartBundleAccess();
    return mAccessStarted;
}

void ProjectWindowJob::CloseBundleAccess()
{
    if (mAccessStarted && mWindowObject)
        mWindow->stopBundleAccess();
    mAccessStarted = false;
}

QCoro::Task<> ProjectWindowJob::RemoveLeftOverTemporaries(const QString& folder)
{
    const auto sweep = [folder] { return TemporaryFiles::RemoveLeftOvers(folder, TemporaryFiles::Depth::Tree); };
    const TemporaryFiles::Sweep swept = co_await RunOffThread(sweep);
    if (!swept.Removed.isEmpty()) {
        const QString what = swept.Removed.size() == 1 ? QStringLiteral("a temporary file")
                                                       : QStringLiteral("%1 temporary files").arg(swept.Removed.size());
        Log(QStringLiteral("Removed %1 that an interrupted run left in “%2”.").arg(what, folder));
    }
    if (!swept.Error.isEmpty())
        Log(swept.Error);
}

bool ProjectWindowJob::FailedEnd()
{
    SetProgressText(QString());
    CloseBundleAccess();
    SetProgress(1);
    // The title says what failed; whoever waits for the job (the IDE) is told the same.
    mFailureReason = Label();
    Finish(QStringLiteral("Failed"));
    return false;
}

bool ProjectWindowJob::CancelledEnd()
{
    // Read before the row is let go.
    const bool byUser = Canceled();
    SetProgressText(QString());
    CloseBundleAccess();
    SetProgress(0);
    Cancel();
    // The user stopped the job on its row, as a closed window does: whoever waits for it (the
    // IDE) hears that it was stopped, not that it failed.
    if (byUser)
        RequestStop();
    return false;
}

QCoro::Task<> ProjectWindowJob::WaitForIdentityList(std::function<bool()> listed, int maxMs)
{
    constexpr int pollMs = 50;
    QElapsedTimer waited;
    waited.start();
    while (!listed() && waited.elapsed() < maxMs)
        co_await Wait(pollMs);
}

QCoro::Task<> ProjectWindowJob::WaitWhilePending(std::function<bool()> pending, const QString& why)
{
    constexpr int pollMs = 20;
    if (!pending())
        co_return;
    SetProgressText(why);
    while (pending())
        co_await Wait(pollMs);
}
