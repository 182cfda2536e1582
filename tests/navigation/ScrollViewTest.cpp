// Clicks go through the window, so they meet the scroll view over the host first.
#define QTEST_QPA_MOUSE_HANDLING

#include "navigation/widgets/ScrollView.h"
#include "common/HangCeiling.h"
#include "navigation/ScrollBars.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <optional>

#include <memory>

namespace {

// Counts the left and other button presses that get as far as the host, so a test can tell whether
// the scroll view let a click through.
class Host final : public QWidget
{
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// Each test gets a fresh 200 x 100 host with a scroll view over it whose document is just as
// large, so no bar is needed at the start. The host owns the widgets below it; scroll is a plain
// pointer into that tree and must not be deleted by a test.
class ScrollBridge : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host = std::make_unique<Host>();
        host->resize(200, 100);
        scroll = new ScrollView(host.get(), QSize(200, 100));
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get(), HangCeilingMs));
    }

    QScrollBar* Bar(Qt::Orientation orientation) const { return FindScrollBar(host.get(), orientation); }

    // Layout and visibility changes arrive as posted events, and handling one can post the next,
    // so a single pass may stop too early. Call it after SetDocumentSize and before reading a
    // bar's state.
    static void Flush()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // Sends the event straight to the viewport, so it is handled before the call returns and no
    // Flush is needed. The angle is in eighths of a degree: -120 is one notch of 15 degrees and
    // scrolls down.
    void Wheel(int angle)
    {
        QWidget* viewport = scroll->Viewport();
        const QPointF at(50, 40);
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
    }

    std::unique_ptr<Host> host;
    ScrollView* scroll = nullptr;
};

} // namespace

TEST_F(ScrollBridge, ReportsTheOriginAsTheOwnersExpectIt)
{
    QSignalSpy origins(scroll, &ScrollView::originChanged);
    scroll->SetDocumentSize(QSize(200, 100));
    Flush();
    EXPECT_FALSE(Bar(Qt::Vertical)->isVisible());
    EXPECT_FALSE(Bar(Qt::Horizontal)->isVisible());
    EXPECT_EQ(origins.count(), 0);

    scroll->SetDocumentSize(QSize(400, 300));
    Flush();
    ASSERT_TRUE(Bar(Qt::Vertical)->isVisible());
    ASSERT_TRUE(Bar(Qt::Horizontal)->isVisible());
    // Read only now, because the bars that have just appeared take their strips from the viewport.
    // ViewSize still gives the whole 200 x 100, bars included.
    const QSize view = scroll->Viewport()->size();
    EXPECT_LT(view.width(), 200);
    EXPECT_EQ(scroll->ViewSize(), QSize(200, 100));

    // Scrolled to the bottom: Y is the document's height less the visible height.
    Bar(Qt::Vertical)->setValue(Bar(Qt::Vertical)->maximum());
    ASSERT_FALSE(origins.isEmpty());
    // With bars 14 thick, for example, the visible height is 86 and the lowest origin is 300 - 86
    // = 214.
    EXPECT_EQ(origins.last().at(0).toPoint(), QPoint(0, 300 - view.height()));
    // Scrolled right: X is negative.
    Bar(Qt::Horizontal)->setValue(30);
    EXPECT_EQ(origins.last().at(0).toPoint(), QPoint(-30, 300 - view.height()));
    // ScrollOrigin gives both coordinates as positive offsets, while the signal negates X only: a
    // bar value of 30 is 30 here and -30 in the signal.
    EXPECT_EQ(scroll->ScrollOrigin(), QPoint(30, 300 - view.height()));

    scroll->ScrollToZero();
    EXPECT_EQ(origins.last().at(0).toPoint(), QPoint(0, 0));

    // Shrinking the document below the view brings the origin back and drops the bars.
    Bar(Qt::Vertical)->setValue(50);
    // The vertical bar stands at 50 here. The smaller document leaves nothing to scroll, so the
    // value must fall to 0 and the change must be signalled too.
    scroll->SetDocumentSize(QSize(100, 50));
    Flush();
    EXPECT_EQ(origins.last().at(0).toPoint(), QPoint(0, 0));
    EXPECT_FALSE(Bar(Qt::Vertical)->isVisible());
}

TEST_F(ScrollBridge, WheelIsOfferedToTheOwnerFirst)
{
    scroll->SetDocumentSize(QSize(200, 1000));
    Flush();
    QScrollBar* v = Bar(Qt::Vertical);

    Wheel(-120); // no handler: scrolls
    EXPECT_GT(v->value(), 0);

    QList<QList<int>> offered;
    bool take = true;
    // The handler's return value decides who scrolls: true keeps the event from the view, false
    // hands it on to the bars.
    scroll->MouseWheel = [&](int x, int y, int dx, int dy) {
        offered.append({x, y, dx, dy});
        return take;
    };
    const int before = v->value();
    Wheel(-120);
    EXPECT_EQ(v->value(), before);
    ASSERT_EQ(offered.size(), 1);
    // The position is the one Wheel uses. The angle arrives in degrees with its sign turned: -120
    // / 8 = -15, given as 15.
    EXPECT_EQ(offered[0], (QList<int>{50, 40, 0, 15}));

    take = false;
    Wheel(-120);
    EXPECT_GT(v->value(), before);
}

TEST_F(ScrollBridge, ClosedViewStillScrollsButReportsNothing)
{
    scroll->SetDocumentSize(QSize(200, 1000));
    Flush();
    QSignalSpy origins(scroll, &ScrollView::originChanged);
    scroll->close();
    // The event is delivered directly to the viewport, so it arrives even though the view is
    // closed. The bar moves, but originChanged must stay silent.
    Wheel(-120);
    EXPECT_GT(Bar(Qt::Vertical)->value(), 0);
    EXPECT_EQ(origins.count(), 0);
}

TEST_F(ScrollBridge, ClicksOutsideTheBarsReachTheHostAndTheAreaFollowsItsSize)
{
    QTest::mouseClick(host.get(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
    EXPECT_EQ(host->presses, 1);
    host->resize(300, 250);
    // There is no Flush between the resize and this check, so the view has to follow the host at
    // once.
    EXPECT_EQ(scroll->ViewSize(), QSize(300, 250));
}

// In this placement there is no viewport at all: the view supplies two bars and the arithmetic,
// and the host paints the document itself.
TEST(ScrollBridgeEdgeBars, BarsLieAlongTheEdgesAndNothingCoversTheHost)
{
    Host host;
    host.resize(300, 200);
    auto* scroll = new ScrollView(&host, QSize(1000, 800), ScrollView::Placement::EdgeBars);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host, HangCeilingMs));
    EXPECT_EQ(scroll->Viewport(), nullptr);
    QScrollBar* h = scroll->HorizontalBar();
    QScrollBar* v = scroll->VerticalBar();
    EXPECT_FALSE(h->isVisibleTo(&host)) << "the owner decides which bar shows";
    scroll->SetBarsShown(true, true);
    // QRect::bottom is top + height - 1, so the last row of a host 200 high is 199; right works
    // the same way.
    EXPECT_EQ(h->geometry().bottom(), 199);
    EXPECT_EQ(v->geometry().right(), 299);
    EXPECT_EQ(host.childAt(150, 100), nullptr) << "the middle of the host is the host's";

    // Scrolled to its end, the document's last pixels lie beside the bars, not under them: each
    // bar's range counts the strip the other bar covers.
    const int t = v->width();
    struct Case
    {
        bool horizontal;
        bool vertical;
        std::optional<QRect> area;
        int hMaximum;
        int vMaximum;
    };
    // Each maximum is the document's length less the visible length. With t = 14 and both bars
    // shown that is 1000 - 286 = 714 and 800 - 186 = 614. A hidden bar keeps a correct range as
    // well. In the last row the height counts to the area's bottom at 160, while the width stays
    // 300 although the area is only 200 wide.
    const Case cases[] = {
        {true, true, std::nullopt, 1000 - (300 - t), 800 - (200 - t)},
        {true, false, std::nullopt, 1000 - 300, 800 - (200 - t)},
        {false, true, std::nullopt, 1000 - (300 - t), 800 - 200},
        // Bars kept clear of controls along the left and the bottom.
        {true, true, QRect(100, 0, 200, 160), 1000 - (300 - t), 800 - (160 - t)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area ? c.area->height() : 0);
        scroll->SetBarArea(c.area);
        scroll->SetBarsShown(c.horizontal, c.vertical);
        EXPECT_EQ(h->maximum(), c.hMaximum);
        EXPECT_EQ(v->maximum(), c.vMaximum);
        // The page step is the visible width, so maximum and page step together make up the
        // document's 1000.
        EXPECT_EQ(h->pageStep(), 1000 - c.hMaximum);
    }
    scroll->SetBarArea(std::nullopt);
    scroll->SetBarsShown(true, true);

    QSignalSpy origins(scroll, &ScrollView::originChanged);
    scroll->ScrollBy(QPoint(30, 40));
    // The bars move one after the other and each move signals, so only the last of the two reports
    // holds both new coordinates.
    ASSERT_EQ(origins.size(), 2);
    EXPECT_EQ(origins.last().at(0).toPoint(), QPoint(-30, 40));

    QSignalSpy resized(scroll, &ScrollView::viewResized);
    host.resize(1000, 900);
    EXPECT_EQ(resized.size(), 1);
    // The visible height of 900 less the horizontal bar still exceeds the document's 800, so the
    // range is empty, not negative.
    EXPECT_EQ(v->maximum(), 0);
    EXPECT_EQ(h->geometry().bottom(), 899);
}
