/*
 * Gives window jobs guarded access to their window, its activity list and its bundle access, with
 * mAccessStarted pairing each successful open with one close.
 */
#include "signing/widgets/ProjectWindowJob.h"

#include "activity/widgets/ActivityContainer.h"
#include "document/widgets/MainWindow.h"
#include "platform/JobStopped.h"

ProjectWindowJob::ProjectWindowJob(MainWindow* window) : myWindow(window) {}

ProjectWindowJob::~ProjectWindowJob() = default;

MainWindow& ProjectWindowJob::Window() const
{
    if (!myWindow)
        throw JobStopped();
    return *myWindow;
}

void ProjectWindowJob::BindToActivityList()
{
    ActivityContainer* activity = Window().myActivityView;
    SetActivityList(activity ? activity->Taskloom_ActivityList1() : nullptr);
}

bool ProjectWindowJob::OpenBundleAccess()
{
    mAccessStarted = Window().StartBundleAccess();
    return mAccessStarted;
}

void ProjectWindowJob::CloseBundleAccess()
{
    // Uses myWindow directly because scope guards call this while unwinding, where a throw from
    // Window() would terminate the program.
    if (mAccessStarted && myWindow)
        myWindow->stopBundleAccess();
    mAccessStarted = false;
}
