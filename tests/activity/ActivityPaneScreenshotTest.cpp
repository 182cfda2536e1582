// Draws the Activity pane with a running, a finished and a cancelled row into a picture, kept in
// the test's temporary home for a person to look at (KESTREL_KEEP_TEST_HOME keeps it).
#include "activity/Taskloom_ActivityList.h"
#include "activity/Taskloom_ActivityListItem.h"
#include "activity/Taskloom_ThreadExtension.h"
#include "activity/widgets/ActivityContainer.h"
#include "common/HangCeiling.h"
#include "common/TestEnvironment.h"
#include "platform/JobDelay.h"
#include "platform/JobTestSupport.h"

#include <QImage>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

using ReportingJob = JobTestSupport::TestJob<Taskloom_ThreadExtension>;

TEST(ActivityPaneScreenshot, RunningFinishedAndCancelledRows)
{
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pane.IsLogFlushArmed() && !list->IsRefreshArmed(); }, HangCeilingMs));
    EXPECT_EQ(list->ProcessItems().size(), 3);
    EXPECT_EQ(pane.TextArea1()->toPlainText().count(QStringLiteral("replacing existing signature")), 12);

    const QImage picture = pane.grab().toImage();
    ASSERT_TRUE(picture.save(TestEnvironment::ScreenshotPath(QStringLiteral("activity-pane.png"))));
    // Rows, bars and text are drawn: the picture holds many colours, not a blank pane.
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 3)
        for (int x = 0; x < picture.width(); x += 3)
            colours.insert(picture.pixel(x, y));
    EXPECT_GT(colours.size(), 20);
    signing.Finish();
}
