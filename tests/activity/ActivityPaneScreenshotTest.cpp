// Draws the Activity pane with a running, a finished and a cancelled row into a picture, for a
// person to look at. Runs only when KESTREL_SCREENSHOT_DIR names a folder.
#include "activity/Taskloom_ActivityList.h"
#include "activity/Taskloom_ActivityListItem.h"
#include "activity/Taskloom_ThreadExtension.h"
#include "activity/widgets/ActivityContainer.h"
#include "platform/JobDelay.h"
#include "platform/JobTestSupport.h"

#include <QDir>
#include <QPixmap>

#include <gtest/gtest.h>

using ReportingJob = JobTestSupport::TestJob<Taskloom_ThreadExtension>;

TEST(ActivityPaneScreenshot, RunningFinishedAndCancelledRows)
{
    const QString folder = qEnvironmentVariable("KESTREL_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "KESTREL_SCREENSHOT_DIR is not set";

    ActivityContainer pane;
    pane.resize(560, 460);
    pane.show();
    Taskloom_ActivityList* list = pane.Taskloom_ActivityList1();

    ReportingJob update, signing, installer;
    update.SetActivityList(list);
    update.SetCancelable(true);
    update.SetLabel(QStringLiteral("Update App Bundle"));
    update.SetProgress(-1);
    update.SetProgressText(QStringLiteral("Copying icons"));
    update.Finish();

    signing.SetActivityList(list);
    signing.SetCancelable(true);
    signing.SetLabel(QStringLiteral("CodeSign App"));
    signing.SetProgress(0.4);
    signing.SetProgressText(QStringLiteral("Signing Contents/Frameworks/Sparkle.framework"));

    installer.SetActivityList(list);
    installer.SetCancelable(true);
    installer.SetLabel(QStringLiteral("Create Installer"));
    installer.SetProgress(-1);
    installer.Cancel();

    for (int i = 0; i < 12; ++i)
        pane.AddLine(QStringLiteral("/usr/bin/codesign --force --sign - item %1: replacing existing signature").arg(i));
    QTest::qWait(150);

    const QString path = QDir(folder).filePath(QStringLiteral("activity-pane.png"));
    ASSERT_TRUE(pane.grab().save(path));
    signing.Finish();
}
