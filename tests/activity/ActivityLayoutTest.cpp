/*
 * Checks the activity list's geometry on two levels. The ActivityLayoutArithmetic tests feed
 * tables of plain numbers to the ActivityListLayout functions and need no list. The
 * ActivityLayoutTest tests add, end and clear rows in the fixture's list, 500 × 133 at the start,
 * and then read the outcome from Controls(), the rows' tops and the rows themselves. Where ending
 * a row changes the layout, a test waits or calls Settle() before it looks.
 */
#include "activity/ActivityListLayout.h"
#include "activity/ActivityTestSupport.h"

using namespace ActivityListLayout;
using ActivityLayoutTest = ActivityListTest;

TEST(ActivityLayoutArithmetic, ScrollRangeIsTheOverflow)
{
    // The maximum is the rows' total height minus the canvas height, never below 0: 134 in 133
    // leaves 1 pixel to scroll, 120 in 133 none.
    const struct
    {
        int total, canvas, maximum;
    } cases[] = {{0, 133, 0}, {120, 133, 0}, {133, 133, 0}, {134, 133, 1}, {300, 133, 167}};
    for (const auto& c : cases)
        EXPECT_EQ(ScrollMaximum(c.total, c.canvas), c.maximum) << c.total << " in " << c.canvas;
}

TEST(ActivityLayoutArithmetic, RowsTouchingAnEdgeAreInView)
{
    // Both edges count as inside: a row is in view while its top is at most 133 and its top plus
    // height is at least 0.
    const struct
    {
        int top, height;
        bool inView;
    } cases[] = {
        {133, 60, true},  // top on the bottom edge
        {134, 60, false}, // one pixel lower
        {-60, 60, true},  // bottom on the top edge
        {-61, 60, false}, // one pixel higher
        {-30, 60, true},  {0, 20, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InView(c.top, c.height, 133), c.inView) << c.top << "+" << c.height;
}

TEST(ActivityLayoutArithmetic, RowsStackFromTheTopMinusTheScroll)
{
    EXPECT_EQ(StackTops({60, 20, 61}, 0), (QList<int>{0, 60, 80}));
    // Each top is the sum of the heights above it minus the scroll: the third row is at 60 + 20 -
    // 25 = 55.
    EXPECT_EQ(StackTops({60, 20, 61}, 25), (QList<int>{-25, 35, 55}));
    EXPECT_TRUE(StackTops({}, 10).isEmpty());
}

TEST(ActivityLayoutArithmetic, BarsAndButtonsFollowTheRowsSize)
{
    // The bar starts 15 after the icon's width. On its right it gives up 15, or 20 with a cancel
    // button, and 15 more with a pause button: 500 - 15 - 20 - 15 = 450. An icon of 32 moves the
    // left edge to 47 and leaves 500 - 47 - 20 = 433.
    const struct
    {
        int rowWidth, icon;
        bool pauseable, cancelable;
        int left, width;
    } bars[] = {
        {500, 0, false, true, 15, 465},
        {500, 0, true, true, 15, 450},
        {500, 0, false, false, 15, 470},
        {500, 32, false, true, 47, 433},
    };
    for (const auto& b : bars) {
        EXPECT_EQ(BarLeft(b.icon), b.left);
        EXPECT_EQ(BarWidth(b.rowWidth, b.icon, b.pauseable, b.cancelable), b.width);
    }
    EXPECT_EQ(BarTop(100, false), 120);
    EXPECT_EQ(BarTop(100, true), 113);

    // The 12-pixel hit squares are centred in the row's height: (60 - 12) / 2 = 24. Cancel and
    // reveal share one square, and pause lies 15 further left.
    const struct
    {
        int width, height, hitTop;
    } rows[] = {{500, 60, 24}, {500, 50, 19}, {500, 20, 4}};
    for (const auto& r : rows) {
        EXPECT_EQ(CancelRect(r.width, r.height), QRect(r.width - 15, r.hitTop, 12, 12));
        EXPECT_EQ(RevealRect(r.width, r.height), CancelRect(r.width, r.height));
        EXPECT_EQ(PauseRect(r.width, r.height), QRect(r.width - 30, r.hitTop, 12, 12));
    }
}

TEST(ActivityLayoutArithmetic, TitleRoomStopsBeforeTheStatusOrTheEdge)
{
    // Room is the right limit minus the title's left: 430 - 10 - 15 = 405 beside a status, 500 -
    // 15 - 15 = 470 without one. The last case would give 20 - 10 - 15 = -5 and is held at 0.
    const struct
    {
        double titleLeft;
        int rowWidth;
        bool statusBeside;
        double statusLeft;
        double room;
    } cases[] = {
        {15, 500, true, 430, 405}, // ended: a gap of 10 before the status
        {15, 500, false, 0, 470},  // running: a margin of 15 before the edge
        {45, 500, true, 430, 375}, // after an icon
        {15, 100, true, 20, 0},    // no room at all
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ActivityListLayout::TitleRoom(c.titleLeft, c.rowWidth, c.statusBeside, c.statusLeft), c.room)
            << c.titleLeft << " " << c.rowWidth << " " << c.statusBeside;
}

TEST(ActivityLayoutArithmetic, WheelScrollsOnlyTowardsAnEndNotYetReached)
{
    // Positive steps move towards the maximum and negative ones towards 0. Zero steps scroll
    // nothing, even from the middle of the range.
    const struct
    {
        int steps, value, maximum;
        bool scrolls;
    } cases[] = {{1, 0, 100, true},   {1, 100, 100, false}, {-1, 0, 100, false},
                 {-1, 50, 100, true}, {1, 0, 0, false},     {0, 50, 100, false}};
    for (const auto& c : cases)
        EXPECT_EQ(WheelScrolls(c.steps, c.value, c.maximum), c.scrolls) << c.steps << " " << c.value;
}

TEST_F(ActivityLayoutTest, EmptyListUsesItsWholeArea)
{
    const ActivityListControls& controls = mList->Controls();
    EXPECT_EQ(controls.ScrollerMaximum, 0);
    EXPECT_FALSE(controls.ScrollerVisible);
    EXPECT_FALSE(controls.ClearButtonVisible);
    EXPECT_EQ(controls.ViewContainer, QRect(0, 0, 500, 133));
    EXPECT_EQ(mList->BGShape().Size, QSizeF(500, 133));
}

TEST_F(ActivityLayoutTest, OverflowShowsTheScrollBarAndNarrowsEveryRow)
{
    AddRow();
    AddRow();
    EXPECT_EQ(mList->Controls().ScrollerMaximum, 0) << "120 px of rows fit 133";
    EXPECT_FALSE(mList->Controls().ScrollerVisible);
    // Three more rows of 60 make 300, which is 167 more than the canvas holds.
    for (int i = 0; i < 3; ++i)
        AddRow();
    const ActivityListControls& controls = mList->Controls();
    EXPECT_EQ(controls.ScrollerMaximum, 300 - 133);
    EXPECT_TRUE(controls.ScrollerVisible);
    EXPECT_EQ(controls.ScrollerValue, controls.ScrollerMaximum) << "scrolled to the newest row";
    EXPECT_EQ(controls.ViewContainer.width(), 500 - ScrollerWidth);
    for (const RowPointer& row : mList->ProcessItems())
        EXPECT_EQ(row->Width(), 500 - ScrollerWidth);
    // Scrolled by 167, the first row starts at -167 and the last at 73, so its bottom, 73 + 60,
    // meets the canvas's edge at 133.
    EXPECT_EQ(Tops(), (QList<int>{-167, -107, -47, 13, 73}));
}

TEST_F(ActivityLayoutTest, CleanUpRemovesOnlyEndedRowsAndRestripes)
{
    QList<RowPointer> rows;
    for (int i = 0; i < 5; ++i)
        rows << AddRow(QStringLiteral("job %1").arg(i));
    // Both ways of ending are covered: row 1 finishes and row 3 is cancelled. The cancelled row
    // has ended once its progress bar is gone.
    FinishRow(rows[1]);
    rows[3]->DoCancel();
    JobTestSupport::RunUntil([&] { return !rows[3]->myProgressBar; });
    Settle();
    EXPECT_TRUE(mList->Controls().ClearButtonVisible);
    EXPECT_EQ(mList->Controls().ViewContainer.height(), 133 - ClearButtonHeight);

    mList->ClearListAction();
    const auto& kept = mList->ProcessItems();
    ASSERT_EQ(kept.size(), 3);
    EXPECT_EQ(kept.at(0), rows[0]);
    EXPECT_EQ(kept.at(1), rows[2]);
    EXPECT_EQ(kept.at(2), rows[4]);
    // Stripes go by position, not by row: rows[2] moves from index 2 to index 1 and so changes
    // colour, while rows[4] moves from 4 to 2 and keeps its own.
    EXPECT_EQ(kept.at(1)->BackColor(), mList->ItemBGColor1());
    EXPECT_EQ(kept.at(2)->BackColor(), mList->ItemBGColor2());
    EXPECT_FALSE(mList->Controls().ClearButtonVisible);
    EXPECT_EQ(mList->Controls().ViewContainer.height(), 133);
    // The test's own pointer keeps the removed row alive, so its broken link to the list can still
    // be read.
    EXPECT_EQ(rows[1]->TargetList(), nullptr) << "released";
}

TEST_F(ActivityLayoutTest, CleaningUpAtTheBottomPullsTheScrollBackIntoRange)
{
    QList<RowPointer> rows;
    for (int i = 0; i < 6; ++i)
        rows << AddRow();
    // Four of the six rows end, so the clean-up leaves 2 × 60 = 120 pixels, which fit in 133. The
    // old scroll value would then lie past the new maximum of 0.
    for (int i = 0; i < 4; ++i)
        FinishRow(rows[i]);
    Settle();
    const ActivityListControls& controls = mList->Controls();
    ASSERT_EQ(controls.ScrollerValue, controls.ScrollerMaximum);
    // Copied as a number, because controls is a reference and shows the new maximum after the
    // clean-up.
    const int before = controls.ScrollerMaximum;
    mList->ClearListAction();
    EXPECT_LT(controls.ScrollerMaximum, before);
    EXPECT_EQ(controls.ScrollerValue, controls.ScrollerMaximum);
    EXPECT_EQ(Tops(), (QList<int>{0, 60}));
}

TEST_F(ActivityLayoutTest, AutoClearListRemovesEndedRowsAtOnceAndNeverShowsTheButton)
{
    mList->SetAutoClearList(true);
    RowPointer ended = AddRow();
    RowPointer running = AddRow();
    ended->DoFinish();
    ASSERT_TRUE(JobTestSupport::RunUntil([&] { return mList->ProcessItems().size() == 1; }));
    Settle();
    EXPECT_EQ(mList->ProcessItems().first(), running);
    // The survivor moves from index 1 to index 0, and the first row's stripe is ItemBGColor2.
    EXPECT_EQ(running->BackColor(), mList->ItemBGColor2());
    EXPECT_FALSE(mList->Controls().ClearButtonVisible);
}

TEST_F(ActivityLayoutTest, ResizingTheListReachesTheRows)
{
    RowPointer row = AddRow();
    mList->SetListSize(QSize(640, 300));
    EXPECT_EQ(mList->Controls().ViewContainer, QRect(0, 0, 640, 300));
    EXPECT_EQ(row->Width(), 640);
    // The hit square follows the new width: 640 - 15 = 625.
    EXPECT_EQ(row->CancelRect().left(), 625);
}
