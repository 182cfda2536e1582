/*
 * Feeds pointer positions straight to a list that has no window, and reads the outcome from row
 * state, button pictures, scroller values and painted pixels. The list's Event_ methods take list
 * coordinates, while HandleMouseDown and the row's button boxes count from the row's own corner,
 * so the tests add the row's Top, and where needed its Left, to convert. Hover and press results
 * are checked at once, but the end of a row reaches the list through the event loop and has to be
 * waited for.
 */
#include "activity/ActivityTestSupport.h"

#include "common/HangCeiling.h"
#include "common/TestEnvironment.h"
#include "platform/ToolRunner.h"
#include "windows/StandInStarter.h"

#include <QCoreApplication>
#include <QPainter>
#include <QTemporaryDir>

using ActivityPointerTest = ActivityListTest;
using JobTestSupport::RunUntil;

namespace {
// The glyph's colour where the disc is solid (its top, above the symbol).
QColor DiscColour(const PictureShape& button)
{
    // pixelColor counts device pixels, so the ratio itself is the row one logical pixel below the
    // top edge: a 22-pixel-wide picture at ratio 2 is read at (11, 2).
    const QImage& image = button.Image;
    return image.pixelColor(image.width() / 2, static_cast<int>(image.devicePixelRatio()));
}
} // namespace

// QRect(485, 24, 12, 12) covers x 485 to 496 and y 24 to 35. The misses lie one pixel left of it
// (484), just past its right side (498) and one pixel above it (23).
TEST_F(ActivityPointerTest, CancelButtonIsHitOnlyInsideItsBox)
{
    RowPointer row = AddRow();
    ASSERT_EQ(row->Width(), 500);
    ASSERT_EQ(row->Height(), 60);
    EXPECT_EQ(row->CancelRect(), QRect(485, 24, 12, 12));
    EXPECT_EQ(row->pauserect().left(), 470);
    const struct
    {
        int x, y;
        bool hit;
    } presses[] = {{490, 30, true}, {484, 30, false}, {498, 30, false}, {490, 23, false}};
    // A press that hits cancels its row, so each press gets a new one. The width is checked again
    // because the x values hold only for a row 500 wide.
    for (const auto& p : presses) {
        RowPointer fresh = AddRow();
        ASSERT_EQ(fresh->Width(), 500);
        fresh->HandleMouseDown(p.x, p.y);
        EXPECT_EQ(fresh->Canceled(), p.hit) << p.x << "," << p.y;
        // The row is ended even where the press missed. The loss of its bar shows that the list
        // has taken the end in, and only then is the list cleared for the next press.
        fresh->DoCancel();
        ASSERT_TRUE(RunUntil([&] { return !fresh->myProgressBar; }));
        mList->ClearListAction();
    }
}

// The return value says whether the list took the press. With one row 60 high, y 30 falls on it
// and y 100 below it; in an empty list the same point hits nothing.
TEST_F(ActivityPointerTest, PressOutsideEveryRowIsLeftToThePane)
{
    EXPECT_FALSE(mList->Event_MouseDown(100, 100));
    AddRow();
    EXPECT_TRUE(mList->Event_MouseDown(100, 30));
    EXPECT_FALSE(mList->Event_MouseDown(100, 100));
}

// The picture is swapped within the move event itself, so no refresh is awaited. A move to x 200,
// still on the same row, is enough to bring the resting colour back.
TEST_F(ActivityPointerTest, HoverTintsTheButtonUnderThePointer)
{
    RowPointer row = AddRow();
    EXPECT_EQ(DiscColour(row->cancelButton), QColor(170, 170, 170));
    mList->Event_MouseMove(490, row->Top() + 30);
    EXPECT_TRUE(row->mMouseInCancel);
    EXPECT_EQ(DiscColour(row->cancelButton), QColor(119, 119, 119));
    mList->Event_MouseMove(200, row->Top() + 30);
    EXPECT_FALSE(row->mMouseInCancel);
    EXPECT_EQ(DiscColour(row->cancelButton), QColor(170, 170, 170));
}

TEST_F(ActivityPointerTest, PauseButtonTogglesAndShowsTheOtherGlyphAtOnce)
{
    RowPointer row = AddRow();
    row->SetPauseable(true);
    // Both expected pictures use the selected colour, since a press leaves the button tinted even
    // though no move came before it. They show the action on offer: a paused row carries the
    // resume glyph.
    const QImage pauseHover =
        row->RenderButton(Taskloom_ActivityList::Taskloom_PauseButtonImage(), row->ButtonColorSelected);
    const QImage resumeHover =
        row->RenderButton(Taskloom_ActivityList::Taskloom_ResumeButtonImage(), row->ButtonColorSelected);
    mList->Event_MouseDown(475, row->Top() + 30);
    EXPECT_TRUE(row->Paused());
    EXPECT_EQ(row->pauseButton.Image, resumeHover);
    mList->Event_MouseDown(475, row->Top() + 30);
    EXPECT_FALSE(row->Paused());
    EXPECT_EQ(row->pauseButton.Image, pauseHover);
}

// One row of 60 fits the height of 133, so the wheel is refused; five rows do not fit. A step of 1
// adds 5 to the scroller and moves the first row to -5, and a step of -2 takes 10 off the maximum.
TEST_F(ActivityPointerTest, WheelMovesTheRowsFivePixelsPerStepWithinTheRange)
{
    AddRow();
    EXPECT_FALSE(mList->Event_MouseWheel(0, 0, 0, 1)) << "nothing to scroll";
    for (int i = 0; i < 4; ++i)
        AddRow();
    mList->SetScrollerValue(0);
    EXPECT_TRUE(mList->Event_MouseWheel(0, 0, 0, 1));
    EXPECT_EQ(mList->Controls().ScrollerValue, 5);
    EXPECT_EQ(Tops().first(), -5);
    mList->SetScrollerValue(mList->Controls().ScrollerMaximum);
    // At the maximum a further step down must return false and leave the row tops as they were.
    const QList<int> atBottom = Tops();
    EXPECT_FALSE(mList->Event_MouseWheel(0, 0, 0, 1));
    EXPECT_EQ(Tops(), atBottom);
    EXPECT_TRUE(mList->Event_MouseWheel(0, 0, 0, -2));
    EXPECT_EQ(mList->Controls().ScrollerValue, mList->Controls().ScrollerMaximum - 10);
}

TEST_F(ActivityPointerTest, DoubleClickOpensOnlyARowsResultFile)
{
    QStringList opened;
    // The opener belongs to the class, not to one list, and this one refers to a local variable.
    // It is therefore replaced at the end of the test.
    Taskloom_ActivityList::SetFileOpener([&](const QString& path) { opened << path; });
    RowPointer withFile = AddRow();
    RowPointer running = AddRow();
    withFile->DoFinish(QStringLiteral("Built"), QStringLiteral("/tmp/App.pkg"));
    ASSERT_TRUE(RunUntil([&] { return !withFile->myProgressBar; }));
    mList->SetScrollerValue(0);
    // Neither click may open anything: the first lands on a row without a file, the second at y
    // 400, below both rows.
    mList->ViewContainer_DoubleClick(100, running->Top() + 30);
    mList->ViewContainer_DoubleClick(100, 400);
    EXPECT_TRUE(opened.isEmpty());
    mList->ViewContainer_DoubleClick(100, withFile->Top() + 5);
    EXPECT_EQ(opened, QStringList{QStringLiteral("/tmp/App.pkg")});
    Taskloom_ActivityList::SetFileOpener({});
}

// The reveal button shows a row's file through a tool whose outcome nobody reads. The application
// object owns its runner, so that a tool still running when the program ends does not leave the
// runner behind; the runner's going then ends the tool.
TEST_F(ActivityPointerTest, RevealRunsItsToolUnderTheApplicationsOwnership)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    StandInStarter tools(folder.path());
    const QString pids = folder.path() + QStringLiteral("/open-pids");
    // The shell writes its own process id and then becomes the sleep through exec, so the id in
    // the file is that of the process that keeps running.
    tools.Script(QStringLiteral("open"),
                 QStringLiteral("echo $$ >> '%1'\nexec sleep %2\n").arg(pids).arg(SleepPastCeilingSeconds).toUtf8());
    // Runners that the application object already owns are noted first, so that only the one made
    // by this press is counted below.
    const QList<ToolRunner*> before =
        QCoreApplication::instance()->findChildren<ToolRunner*>(Qt::FindDirectChildrenOnly);
    RowPointer row = AddRow();
    row->DoFinish(QStringLiteral("Built"), QStringLiteral("/tmp/App.pkg"));
    ASSERT_TRUE(RunUntil([&] { return !row->myProgressBar; }));
    mList->SetScrollerValue(0);
    const QPoint reveal = row->RevealRect().center();
    ASSERT_TRUE(mList->Event_MouseDown(row->Left() + reveal.x(), row->Top() + reveal.y()));
    // A non-empty id file proves that the tool has really started; the request and the runner are
    // looked at only after that.
    ASSERT_TRUE(RunUntil([&] { return !TestEnvironment::ReadFile(pids).trimmed().isEmpty(); }));
    const qint64 tool = TestEnvironment::ReadFile(pids).trimmed().toLongLong();
    ASSERT_EQ(tools.Requests().size(), 1);
    EXPECT_EQ(tools.Requests().at(0).Arguments, (QStringList{QStringLiteral("-R"), QStringLiteral("/tmp/App.pkg")}));

    QList<ToolRunner*> owned;
    for (ToolRunner* runner : QCoreApplication::instance()->findChildren<ToolRunner*>(Qt::FindDirectChildrenOnly))
        if (!before.contains(runner))
            owned << runner;
    ASSERT_EQ(owned.size(), 1) << "the reveal's runner belongs to nobody";
    EXPECT_FALSE(owned.at(0)->IsFinished());
    // As the application object does when it goes.
    delete owned.at(0);
    ASSERT_TRUE(RunUntil([&] { return !TestEnvironment::ProcessRunning(tool); })) << "the reveal's tool went on";
}

TEST_F(ActivityPointerTest, PaintingDrawsTheBackgroundFrameAndVisibleRows)
{
    // A new QImage has undefined contents, so the colours checked below must come from the paint
    // call.
    QImage empty(500, 133, QImage::Format_RGB32);
    {
        // The painter has a block of its own so that it has finished with the image before pixels
        // are read.
        QPainter painter(&empty);
        mList->ViewContainer_Paint(painter, empty.height());
    }
    EXPECT_EQ(empty.pixelColor(0, 60), QColor(0, 0, 0)) << "1 px black frame";
    EXPECT_EQ(empty.pixelColor(250, 60), mList->BGColor());

    mList->SetItemBGColor2(QColor(200, 220, 240));
    AddRow();
    QImage withRow(500, 133, QImage::Format_RGB32);
    {
        QPainter painter(&withRow);
        mList->ViewContainer_Paint(painter, withRow.height());
    }
    // y 5 lies in the first row, which takes the second stripe colour; y 100 lies below its 60
    // pixels, where the list's background shows.
    EXPECT_EQ(withRow.pixelColor(300, 5), QColor(200, 220, 240));
    EXPECT_EQ(withRow.pixelColor(300, 100), mList->BGColor());
}

// An equal cacheKey means that two images share the same data, so nothing was drawn again. Storing
// a null image empties the slot, and the next request draws a picture with a new key but equal
// pixels.
TEST(ActivityButtonPictures, PicturesAreBuiltOnceAndRebuiltAfterBeingCleared)
{
    const QImage first = Taskloom_ActivityList::Taskloom_PauseButtonImage();
    EXPECT_EQ(first.size() / first.devicePixelRatio(), QSize(11, 11));
    EXPECT_EQ(Taskloom_ActivityList::Taskloom_PauseButtonImage().cacheKey(), first.cacheKey());
    Taskloom_ActivityList::SetTaskloom_PauseButtonImage(QImage());
    const QImage rebuilt = Taskloom_ActivityList::Taskloom_PauseButtonImage();
    EXPECT_NE(rebuilt.cacheKey(), first.cacheKey());
    EXPECT_EQ(rebuilt, first);
}
