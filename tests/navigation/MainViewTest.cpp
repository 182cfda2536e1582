// Clicks go through the window, so they reach the list through the scroll view over it.
#define QTEST_QPA_MOUSE_HANDLING

#include "navigation/widgets/MainView.h"
#include "common/HangCeiling.h"
#include "common/TestEnvironment.h"
#include "navigation/PaneListGeometry.h"
#include "navigation/ScrollBars.h"
#include "navigation/widgets/ContentView.h"
#include "navigation/widgets/ListViewer.h"
#include "navigation/widgets/ScrollView.h"
#include "navigation/widgets/SplitterCanvas.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

// A pane with a few labelled fields, so that it looks like one.
QWidget* MakePane(const QString& title, QSize size, int rows, bool growsVertically = true)
{
    // The size set here matters beyond this function: the size a pane has when it is handed to
    // AddView later counts as its registered size, so the 900-pixel UTTypes pane keeps that width
    // when it is selected.
    auto* pane = new QWidget;
    pane->setObjectName(title);
    auto* form = new QFormLayout(pane);
    form->setContentsMargins(24, 20, 24, 20);
    auto* heading = new QLabel(title);
    QFont big = heading->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    heading->setFont(big);
    form->addRow(heading);
    for (int i = 0; i < rows; ++i) {
        // With i counted from 0, the fourth, eighth and so on become check boxes; the others are
        // line edits, one of which receives the wheel event in the scrolling test.
        if (i % 4 == 3)
            form->addRow(new QCheckBox(QStringLiteral("Option %1").arg(i + 1)));
        else
            form->addRow(QStringLiteral("Entry %1:").arg(i + 1),
                         new QLineEdit(QStringLiteral("%1 value %2").arg(title).arg(i + 1)));
    }
    // With the Maximum policy the pane may not grow taller than its size hint. The view then keeps
    // its height and centres it rather than stretching it over the area.
    if (!growsVertically)
        pane->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    pane->resize(size);
    return pane;
}

// A test window laid out as the project window lays out its navigator: four panes of different
// sizes, the first row selected, then the panes laid out.
class Navigator : public ::testing::Test
{
protected:
    // Beside the 200-pixel list the window leaves 772 by 594 pixels for content. Measured against
    // that, Summary is shorter, File Types is taller and UTTypes is wider, which gives the tests a
    // pane to centre, one to scroll down and one to scroll sideways.
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(972, 594);
        view = new MainView(window.get());
        view->setGeometry(window->rect());
        summary = MakePane(QStringLiteral("Summary"), QSize(500, 260), 5, false);
        plist = MakePane(QStringLiteral("Property List"), QSize(500, 400), 8);
        tall = MakePane(QStringLiteral("File Types"), QSize(520, 1500), 40);
        wide = MakePane(QStringLiteral("UTTypes"), QSize(900, 300), 6);
        view->AddView(QStringLiteral("Summary"), summary);
        view->AddView(QStringLiteral("Property List"), plist);
        view->AddView(QStringLiteral("File Types"), tall);
        view->AddView(QStringLiteral("UTTypes"), wide);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), HangCeilingMs));
        view->ListView()->SetSelectedIndex(0);
        view->AdjustPanes();
        // Ends any motion the selection started, so the tests begin with panes and band at rest.
        Settle();
    }

    // Scroll bars come and go through queued calls of the scroll area.
    static void Flush()
    {
        // Handling one queued call can queue another, hence several rounds.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // Drives both animations by hand instead of waiting for their timers, so the results do not
    // depend on timing. The first Flush applies pending scroll bar changes before the panes move,
    // the last one those that follow from their arrival.
    void Settle()
    {
        Flush();
        // AdvanceTransitions returns true while something still moves. A tick covers about half of
        // the remaining way, so a slide needs far fewer than 100 ticks; reaching the limit means
        // that it does not end. A failed assertion returns from Settle, not from the test that
        // called it.
        for (int guard = 0; view->AdvanceTransitions(); ++guard)
            ASSERT_LT(guard, 100);
        while (view->ListView()->AdvanceHighlight()) {
        }
        Flush();
    }

    // Ten pixels below its top is inside a 25-pixel row. A number past the last row clicks the
    // empty part of the list: row 6 gives y = 160, while the four rows end at 100.
    void ClickRow(int row)
    {
        const int y = row * view->ListView()->ItemHeight() + 10;
        QTest::mouseClick(view->ListView(), Qt::LeftButton, Qt::NoModifier, QPoint(60, y));
    }

    int Area() const { return view->AreaSize().height(); }
    // Where the panes after the selected one wait.
    int Below() const { return view->ContentView1()->height() + 1; }

    // The view is a child of this window and is deleted with it, so the raw pointer to it must not
    // be deleted here.
    std::unique_ptr<QWidget> window;
    MainView* view = nullptr;
    QWidget* summary = nullptr;
    QWidget* plist = nullptr;
    QWidget* tall = nullptr;
    QWidget* wide = nullptr;
};

} // namespace

// With row 0 selected no pane comes before it, so the other three wait hidden below the area. The
// band stands at 12, the row's centre of 12.5 without its fraction.
TEST_F(Navigator, ListsPanesInOrderAndRestsOnTheFirst)
{
    EXPECT_EQ(view->ListView()->Labels(), (QStringList{QStringLiteral("Summary"), QStringLiteral("Property List"),
                                                       QStringLiteral("File Types"), QStringLiteral("UTTypes")}));
    EXPECT_EQ(view->CurrentPane(), summary);
    EXPECT_FALSE(summary->isHidden());
    for (QWidget* pane : {plist, tall, wide}) {
        EXPECT_TRUE(pane->isHidden()) << qPrintable(pane->objectName());
        EXPECT_EQ(pane->y(), Below()) << qPrintable(pane->objectName());
    }
    // Summary does not grow vertically: centred in the taller area, as wide as the area.
    EXPECT_EQ(summary->size(), QSize(view->AreaSize().width(), 260));
    EXPECT_EQ(summary->pos(), QPoint(0, (Area() - 260) / 2));
    EXPECT_EQ(view->ListView()->HighLighterY(), 12);
}

// The click changes the current pane at once, while the positions follow tick by tick. Both panes
// stay visible during the slide, and the one that leaves is hidden only on arrival.
TEST_F(Navigator, ClickingARowBelowSlidesBothPanesUpAndBack)
{
    ClickRow(1);
    EXPECT_EQ(view->CurrentPane(), plist);
    EXPECT_TRUE(view->IsSliding());
    const int summaryTop = summary->y();
    view->AdvanceTransitions();
    // The current pane leaves upwards, the new one rises from below the area.
    EXPECT_LT(summary->y(), summaryTop);
    EXPECT_GT(plist->y(), 0);
    EXPECT_LT(plist->y(), Below());
    EXPECT_FALSE(summary->isHidden());
    EXPECT_FALSE(plist->isHidden());
    Settle();
    EXPECT_TRUE(summary->isHidden());
    // A pane before the selected one waits with its bottom edge on the area's top: Summary, 260
    // high, rests at -260.
    EXPECT_EQ(summary->y(), -summary->height());
    EXPECT_EQ(plist->pos(), QPoint(0, 0));
    EXPECT_EQ(plist->size(), view->AreaSize());
    EXPECT_EQ(view->ListView()->HighLighterY(), PaneListGeometry::BandCentre(1, 25));

    // Back up: the directions reverse.
    ClickRow(0);
    view->AdvanceTransitions();
    EXPECT_GT(plist->y(), 0);
    // Summary comes down from above, so after one tick it is still higher than its centred resting
    // place.
    EXPECT_LT(summary->y(), (Area() - summary->height()) / 2);
    Settle();
    EXPECT_TRUE(plist->isHidden());
    EXPECT_EQ(plist->y(), Below());
    EXPECT_EQ(summary->y(), (Area() - summary->height()) / 2);
}

// A new selection must not make panes jump: the UTTypes pane, caught on its way up, starts its way
// back from the position it had reached. Row 3 lies after row 1, so its new destination is below
// the area.
TEST_F(Navigator, ASecondSelectionRedirectsEveryPaneFromWhereItIs)
{
    ClickRow(3);
    view->AdvanceTransitions();
    view->AdvanceTransitions();
    const int wideTop = wide->y();
    // Makes sure that the pane is still on its way; at 0 it would have arrived and there would be
    // no slide to redirect.
    ASSERT_GT(wideTop, 0);
    ClickRow(1);
    view->AdvanceTransitions();
    EXPECT_GT(wide->y(), wideTop); // turned back downwards
    Settle();
    EXPECT_TRUE(wide->isHidden());
    EXPECT_EQ(wide->y(), Below());
    EXPECT_EQ(plist->pos(), QPoint(0, 0));
    EXPECT_FALSE(plist->isHidden());
    for (QWidget* pane : {summary, tall, wide})
        EXPECT_TRUE(pane->isHidden()) << qPrintable(pane->objectName());
}

// LastPane still names the previous pane while SelectionChanged is being delivered and catches up
// with CurrentPane afterwards. A receiver that needs the pane being left must therefore read it
// during the signal.
TEST_F(Navigator, SelectionChangedSeesTheNewCurrentAndTheOldLastPane)
{
    struct Seen
    {
        QString label;
        QWidget* pane;
        QWidget* current;
        QWidget* last;
    };
    QList<Seen> seen;
    // Both panes are recorded inside the handler, because LastPane gives a different answer once
    // the signal has returned.
    QObject::connect(view, &MainView::SelectionChanged, view, [&](const QString& label, QWidget* pane) {
        seen.append({label, pane, view->CurrentPane(), view->LastPane()});
    });
    ClickRow(2);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].label, QStringLiteral("File Types"));
    EXPECT_EQ(seen[0].pane, tall);
    EXPECT_EQ(seen[0].current, tall);
    EXPECT_EQ(seen[0].last, summary);
    EXPECT_EQ(view->LastPane(), tall);

    // Showing the current pane again still reports, with both the same pane.
    Settle();
    // The earlier selection already made this pane the last one, so this report carries it as both
    // current and last.
    view->ShowPane(tall);
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[1].current, tall);
    EXPECT_EQ(seen[1].last, tall);

    // A click below the last row changes nothing.
    ClickRow(6);
    EXPECT_EQ(seen.size(), 2);
    EXPECT_EQ(view->CurrentPane(), tall);
}

// Unlike a click, ShowPane starts no slide: pane and band are at their destinations before any
// tick has run, and Settle afterwards must not move the pane again.
TEST_F(Navigator, ShowPaneSwitchesAtOnceAndPlacesTheBand)
{
    view->ShowPane(wide);
    EXPECT_EQ(view->CurrentPane(), wide);
    EXPECT_EQ(view->ListView()->SelectedIndex(), 3);
    EXPECT_FALSE(wide->isHidden());
    EXPECT_EQ(wide->pos(), QPoint(0, 0));
    EXPECT_EQ(view->ListView()->HighLighterY(), PaneListGeometry::BandCentre(3, 25));
    Settle();
    EXPECT_EQ(wide->pos(), QPoint(0, 0));
    EXPECT_TRUE(summary->isHidden());

    // Panes that were never registered (or none at all) are left alone.
    QWidget stranger;
    view->ShowPane(&stranger);
    view->ShowPane(nullptr);
    EXPECT_EQ(view->CurrentPane(), wide);
    EXPECT_EQ(stranger.parentWidget(), nullptr);
    EXPECT_TRUE(stranger.isHidden());
}

// ShowPaneLater changes nothing until the event loop runs. Two requests made before that merge
// into one switch, so the File Types pane is never reported.
TEST_F(Navigator, DeferredShowPaneWaitsForTheLoopAndTheLastRequestWins)
{
    QSignalSpy changed(view, &MainView::SelectionChanged);
    view->ShowPaneLater(tall);
    view->ShowPaneLater(wide);
    EXPECT_EQ(view->CurrentPane(), summary);
    EXPECT_EQ(changed.count(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->CurrentPane() == wide; }, HangCeilingMs));
    // Gives a second, unwanted switch time to arrive before the signals are counted.
    QTest::qWait(5);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), QStringLiteral("UTTypes"));
    EXPECT_EQ(view->ListView()->SelectedIndex(), 3);
}

TEST_F(Navigator, DeferredShowPaneFromAnotherThreadReachesTheGuiThread)
{
    // The worker is joined before the event loop runs again, so the request has to outlive the
    // thread that made it. Widgets may be touched only from the GUI thread, which carries out the
    // switch while qWaitFor runs the loop.
    std::thread worker([this] { view->ShowPaneLater(plist); });
    worker.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->CurrentPane() == plist; }, HangCeilingMs));
    EXPECT_EQ(view->ListView()->SelectedIndex(), 1);
}

// The one test here that never advances an animation by hand; it waits for the view's own timers.
// The band ends at 62, two rows of 25 plus 12.
TEST_F(Navigator, TheTimersThemselvesFinishTheSlideAndTheBand)
{
    ClickRow(2);
    EXPECT_TRUE(view->IsSliding());
    EXPECT_TRUE(view->ListView()->HighlightMoving());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !view->IsSliding() && !view->ListView()->HighlightMoving(); }, HangCeilingMs));
    EXPECT_EQ(tall->pos(), QPoint(0, 0));
    EXPECT_TRUE(summary->isHidden());
    EXPECT_EQ(view->ListView()->HighLighterY(), PaneListGeometry::BandCentre(2, 25));
}

TEST_F(Navigator, ScrollingMovesTheTallPaneOnlyOnceTheSlideHasEnded)
{
    ClickRow(2);
    // Flush rather than Settle, since the scroll bar has to be in place while the slide is still
    // running; the assertion on IsSliding below confirms that it is.
    Flush();
    QScrollBar* vertical = FindScrollBar(view->ContentView1(), Qt::Vertical);
    ASSERT_NE(vertical, nullptr);
    ASSERT_TRUE(view->IsSliding());
    const QPoint during = tall->pos();
    // During a slide the transition owns the pane's position, so a scroll value must not shift it.
    vertical->setValue(100);
    EXPECT_EQ(tall->pos(), during);

    Settle();
    EXPECT_TRUE(vertical->isVisible());
    // The document is the pane less one pixel each way after the layout.
    EXPECT_EQ(view->myscrollview()->DocumentSize(), tall->size() - QSize(1, 1));
    // The scroll range is the document height less the visible height, and the document is one
    // pixel shorter than the pane.
    EXPECT_EQ(vertical->maximum(), tall->height() - 1 - Area());
    vertical->setValue(300);
    EXPECT_EQ(tall->pos(), QPoint(0, -300));

    // A wheel turn over a control that does not take it climbs to the area and scrolls.
    QWidget* field = tall->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    const QPointF at(10, 5);
    QWheelEvent wheel(at, field->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel); // as the window system delivers it
    // Called directly because sendEvent would clear the spontaneous mark, and Qt hands a wheel
    // event on to parent widgets only when it is spontaneous. Without the climb the line edit
    // would be the only receiver.
    QApplication::instance()->notify(field, &wheel);
    EXPECT_GT(vertical->value(), 300);
    EXPECT_EQ(tall->y(), -vertical->value());

    // Back to a short pane: the bar goes and the pane rests at the top.
    ClickRow(1);
    Settle();
    EXPECT_FALSE(vertical->isVisible());
    EXPECT_EQ(plist->pos(), QPoint(0, 0));
}

// Width and height are settled separately: 900 is wider than the area and is kept, while the
// registered height of 300 is less than the area's and grows to fill it.
TEST_F(Navigator, PaneLargerThanTheAreaKeepsItsRegisteredSize)
{
    ClickRow(3);
    Settle();
    EXPECT_EQ(wide->width(), 900);
    EXPECT_EQ(wide->height(), view->AreaSize().height());
    EXPECT_EQ(view->myscrollview()->DocumentSize(), wide->size() - QSize(1, 1));
    QScrollBar* horizontal = FindScrollBar(view->ContentView1(), Qt::Horizontal);
    ASSERT_NE(horizontal, nullptr);
    EXPECT_TRUE(horizontal->isVisible());
    horizontal->setValue(30);
    EXPECT_EQ(wide->pos(), QPoint(-30, 0));
}

TEST_F(Navigator, SplitterKeepsTheListBetweenItsLimits)
{
    SplitterCanvas* splitter = view->Splitter();
    EXPECT_EQ(splitter->geometry(), QRect(196, 0, 4, view->height()));
    // Presses 2 pixels inside the 4-pixel splitter and moves to toX, given in the view's
    // coordinates. The target is mapped to the splitter each time, because the splitter has moved
    // since the previous drag.
    const auto drag = [&](int toX) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 10), splitter->mapToGlobal(QPointF(2, 10)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(splitter, &press);
        const QPointF local = splitter->mapFrom(view, QPointF(toX, 10));
        QMouseEvent move(QEvent::MouseMove, local, splitter->mapToGlobal(local), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(splitter, &move);
    };
    // The list's right edge is the splitter's right edge, so the width is pointer - 2 + 4: 252
    // gives 254. The other two, 22 and 902, are held at the limits 154 and 354.
    for (const auto& [pointer, width] : {std::pair{252, 254}, std::pair{20, 154}, std::pair{900, 354}}) {
        drag(pointer);
        EXPECT_EQ(view->ListView()->width(), width) << pointer;
        EXPECT_EQ(view->Splitter()->x(), width - 4) << pointer;
        EXPECT_EQ(view->ContentView1()->geometry(), QRect(width, 0, view->width() - width, view->height())) << pointer;
    }
    Flush();
    EXPECT_EQ(summary->width(), view->AreaSize().width());
}

// A pixmap's cache key changes when its content is replaced, so an equal key after a second paint
// shows that the scaled background was reused. grab forces the paint that fills it.
TEST_F(Navigator, BackgroundIsRenderedOncePerSize)
{
    ContentView* area = view->ContentView1();
    area->grab();
    const qint64 first = area->BGScaled().cacheKey();
    ASSERT_FALSE(area->BGScaled().isNull());
    area->grab();
    EXPECT_EQ(area->BGScaled().cacheKey(), first);
    window->resize(window->width() + 1, window->height());
    // No layout ties the view to the window, so it has to be resized separately.
    view->resize(window->size());
    area->grab();
    EXPECT_NE(area->BGScaled().cacheKey(), first);
    // The background is kept in device pixels, so on a scaled display it is larger than the
    // widget's logical size.
    EXPECT_EQ(area->BGScaled().size(), area->size() * area->devicePixelRatio());
}

// Each step shows something the step before did not; the pictures stay in the test's temporary
// home for a person to look at (KESTREL_KEEP_TEST_HOME keeps it).
TEST_F(Navigator, Screenshots)
{
    // Saves the window's present look and returns it for comparison with the next step. A failed
    // save is reported but does not end the test.
    const auto shot = [&](const char* name) {
        const QImage picture = window->grab().toImage();
        EXPECT_FALSE(picture.isNull()) << name;
        EXPECT_TRUE(picture.save(TestEnvironment::ScreenshotPath(QString::fromLatin1(name)))) << name;
        return picture;
    };
    const QImage summary = shot("navigator-summary.png");
    ClickRow(1);
    Settle();
    const QImage second = shot("navigator.png");
    EXPECT_NE(second, summary);
    ClickRow(2);
    // Two ticks leave both panes part of the way, which makes this picture differ from the settled
    // one.
    view->AdvanceTransitions();
    view->AdvanceTransitions();
    const QImage sliding = shot("navigator-sliding.png");
    Settle();
    const QImage third = shot("navigator-settled.png");
    EXPECT_NE(sliding, third);
    EXPECT_NE(third, second);
    view->myscrollview()->SetScrollOrigin(QPoint(0, 300));
    EXPECT_NE(shot("navigator-scrolled.png"), third);
}
