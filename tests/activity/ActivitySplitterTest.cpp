#include "activity/widgets/ActivityContainer.h"
#include "common/HangCeiling.h"

#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

void Send(QWidget* to, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), to->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(to, &event);
}

} // namespace

// After the splitter has been dragged once, a later drag that starts on a row of the list (whose
// moves reach the pane as well) must not move the log.
TEST(ActivitySplitter, ALaterDragOnARowLeavesTheSplitWhereItIs)
{
    ActivityContainer pane;
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane, HangCeilingMs));
    QPlainTextEdit* log = pane.TextArea1();
    const int bandY = log->y() - 1;
    QWidget* band = pane.childAt(10, bandY);
    ASSERT_NE(band, nullptr);
    const QPoint inBand = band->mapFrom(&pane, QPoint(10, bandY));

    Send(band, QEvent::MouseButtonPress, inBand, Qt::LeftButton);
    Send(band, QEvent::MouseMove, band->mapFrom(&pane, QPoint(10, 200)), Qt::LeftButton);
    Send(band, QEvent::MouseButtonRelease, band->mapFrom(&pane, QPoint(10, 200)), Qt::NoButton);
    ASSERT_EQ(log->y(), 200);
    EXPECT_FALSE(pane.ResizingLog());

    // A row's press is taken by the list; the moves of its drag climb to the pane.
    Send(&pane, QEvent::MouseMove, QPoint(30, 40), Qt::LeftButton);
    Send(&pane, QEvent::MouseMove, QPoint(30, 90), Qt::LeftButton);
    EXPECT_EQ(log->y(), 200) << "the split jumped to the pointer";
}
