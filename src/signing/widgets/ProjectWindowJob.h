#pragma once

#include "activity/Taskloom_ThreadExtension.h"

#include <QPointer>

class MainWindow;

// A reporting job of one project window: it reports on a row of the window's activity list and
// brackets its work on the target bundle with the window's bundle access.
class ProjectWindowJob : public Taskloom_ThreadExtension
{
    Q_OBJECT

public:
    explicit ProjectWindowJob(MainWindow* window);
    ~ProjectWindowJob() override;

    // The window the job works for; null once it has gone.
    QPointer<MainWindow> myWindow;

protected:
    // The window; JobStopped when it has gone, which ends the job like a stop.
    MainWindow& Window() const;
    // Binds the job to a new row of the window's activity list.
    void BindToActivityList();
    // StartBundleAccess of the window, kept so that CloseBundleAccess ends exactly it.
    bool OpenBundleAccess();
    void CloseBundleAccess();

private:
    bool mAccessStarted = false;
};
