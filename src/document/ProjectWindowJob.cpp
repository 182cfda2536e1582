#include "document/ProjectWindowJob.h"

#include "document/JobWindow.h"
#include "platform/JobStopped.h"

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

bool ProjectWindowJob::FailedEnd()
{
    SetProgressText(QString());
    CloseBundleAccess();
    SetProgress(1);
    Finish(QStringLiteral("Failed"));
    return false;
}

bool ProjectWindowJob::CancelledEnd()
{
    SetProgressText(QString());
    CloseBundleAccess();
    SetProgress(0);
    Cancel();
    return false;
}
