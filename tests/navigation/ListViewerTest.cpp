// Clicks go through the window, so they reach the list through the scroll view over it.
#define QTEST_QPA_MOUSE_HANDLING

#include "navigation/widgets/ListViewer.h"
#include "common/HangCeiling.h"
#include "navigation/PaneListGeometry.h"
#include "navigation/ScrollBars.h"
#include "navigation/widgets/ScrollView.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

class PaneList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        list = std::make_unique<ListViewer>();
        list->SetItemHeight(25);
        list->SetTextSize(16);
        list->resize(200, 600);
        list->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get(), HangCeilingMs));
    }

    void AddRows(int count)
    {
        for (int i = 0; i < count; ++i)
            list->Add(QStringLiteral("Row %1").arg(i));
    }

    void Click(int y) { QTest::mouseClick(list.get(), Qt::LeftButton, Qt::NoModifier, QPoint(50, y)); }

    std::unique_ptr<ListViewer> list;
};

} // namespace

TEST_F(PaneList, ClicksSelectRowsAndRestartTheBand)
{
    AddRows(4);
    QSignalSpy selected(list.get(), &ListViewer::SelectionChanged);
    Click(80); // row 3
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).toString(), QStringLiteral("Row 3"));
    EXPECT_EQ(selected.at(0).at(1).toInt(), 3);
    EXPECT_TRUE(list->HighlightMoving());
    list->SetHighLighterY(0);
    int moving = 0;
    while (list->AdvanceHighlight())
        ++moving;
    EXPECT_EQ(moving, 12);
    EXPECT_EQ(list->HighLighterY(), 87);
    EXPECT_FALSE(list->HighlightMoving());

    // The selected row again: reported again, and the band stops at its next tick.
    Click(80);
    EXPECT_EQ(selected.count(), 2);
    EXPECT_TRUE(list->HighlightMoving());
    EXPECT_FALSE(list->AdvanceHighlight());

    // Below the last row: nothing.
    Click(101);
    EXPECT_EQ(selected.count(), 2);
    EXPECT_EQ(list->SelectedIndex(), 3);
}

TEST_F(PaneList, EmptyListIgnoresClicksAndPaints)
{
    QSignalSpy selected(list.get(), &ListViewer::SelectionChanged);
    Click(5);
    list->SetSelectedIndex(0);
    EXPECT_EQ(selected.count(), 0);
    list->BuildList();
    EXPECT_EQ(list->scrollView()->DocumentSize(), QSize(200, 0));
    while (list->AdvanceHighlight()) {
    }
    EXPECT_EQ(list->HighLighterY(), 12);
    EXPECT_FALSE(list->grab().isNull());
}

TEST_F(PaneList, ScrolledListSelectsTheRowUnderThePointer)
{
    AddRows(40); // 1000 pixels of rows in a 600-pixel list
    EXPECT_EQ(list->scrollView()->DocumentSize(), QSize(200, 1000));
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    QScrollBar* v = FindScrollBar(list.get(), Qt::Vertical);
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(v->isVisible());
    v->setValue(100);
    QSignalSpy selected(list.get(), &ListViewer::SelectionChanged);
    Click(10); // 10 + 100 lies in row 4
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(1).toInt(), 4);

    // A narrower list (the splitter dragged left) narrows the document with it: no sideways bar.
    list->resize(154, 600);
    EXPECT_EQ(list->scrollView()->DocumentSize(), QSize(154, 1000));
}
