/*
 * Checks the logo's falling motion as plain numbers, then the about window that uses it: its
 * texts, flags, closing, stacking, return from minimised, and drawing without pictures. Tests that
 * go through the menu bar first open the app if no earlier test has. The window deletes itself
 * when closed, so tests hold it in a QPointer and wait for that to become null. Where the drop
 * matters, its timer's Action is called directly instead of waiting in real time.
 */
#include "windows/widgets/about.h"

#include "app/Pictures.h"
#include "app/widgets/App.h"
#include "app/widgets/MenuBar1.h"
#include "common/HangCeiling.h"
#include "common/TestEnvironment.h"
#include "platform/ProgramBundle.h"
#include "signing/widgets/SigningCerificateBox.h"
#include "windows/IconDropMotion.h"
#include "windows/widgets/IconDrop.h"
#include "windows/widgets/LaunchWindow.h"
#include "windows/widgets/prefWin.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

TEST(IconDropMotionTest, FallsBouncesAndStopsAsDesigned)
{
    IconDropMotion motion;
    motion.Start(-186);
    ASSERT_TRUE(motion.running);
    QList<int> floorTicks;
    QList<double> rebounds;
    int ticks = 0;
    int lastTop = 0;
    double lastPosition = 0;
    // The cap ends the loop if the motion never stops.
    while (motion.running && ticks < 1000) {
        // Position and speed are read before Step changes them, so after the loop lastPosition is
        // where the control stood before the final tick.
        lastPosition = motion.floaty;
        const double before = motion.velocity;
        lastTop = motion.Step();
        ++ticks;
        // A speed that turns from downward to upward within one step marks a bounce.
        if (motion.velocity < 0 && before >= 0) {
            floorTicks << ticks;
            rebounds << motion.velocity;
        }
    }
    EXPECT_EQ(floorTicks, (QList<int>{16, 26}));
    ASSERT_EQ(rebounds.size(), 2);
    EXPECT_NEAR(rebounds[0], -6.72, 1e-9);
    EXPECT_NEAR(rebounds[1], -2.184, 1e-9);
    EXPECT_EQ(ticks, 26);
    // The last top applied is the position of the tick before, 1.88 pixels above the floor.
    EXPECT_NEAR(lastPosition, -1.88, 1e-9);
    // -1.88 loses its fraction toward zero and gives -1; rounding would give -2.
    EXPECT_EQ(lastTop, -1);
}

// The floor is at 0. A control that starts there or lower is not moved, and its first step is also
// its last: one tick's speed of 1.4 turned round gives -1.4 * 0.3 = -0.42.
TEST(IconDropMotionTest, AControlAtOrBelowItsFloorStaysAndStops)
{
    for (const int top : {0, 5}) {
        IconDropMotion motion;
        motion.Start(top);
        EXPECT_EQ(motion.Step(), top);
        EXPECT_FALSE(motion.running) << top;
        EXPECT_NEAR(motion.velocity, -0.42, 1e-9);
    }
}

TEST(AboutTest, ShowsNameAndVersionAndDropsTheLogo)
{
    QPointer<about> w = new about;
    EXPECT_EQ(w->Label1()->text(), QStringLiteral("Kestrel"));
    // The version exactly as the program's own Info.plist gives it.
    EXPECT_EQ(w->Label2()->text(), ProgramBundle::ShortVersion());
    // The literal is checked as well, since the comparison above would also hold if both sides
    // were wrong in the same way.
    EXPECT_EQ(w->Label2()->text(), QStringLiteral("2.0"));
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::Tool));
    // The same start as in the motion test, so the window must also need 26 ticks and end at -1.
    EXPECT_EQ(w->Canvas1()->y(), -186);
    EXPECT_TRUE(w->Timer1()->isActive());
    EXPECT_EQ(w->Timer1()->interval(), 20);

    int ticks = 0;
    while (w->Timer1()->isActive() && ticks < 100) {
        // No events are processed in this loop, so the real timer cannot add ticks of its own to
        // the count.
        w->Timer1()->Action();
        ++ticks;
    }
    EXPECT_EQ(ticks, 26);
    EXPECT_EQ(w->Canvas1()->y(), -1);
    w->close();
    // The deletion happens in the event loop, which the wait keeps running.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, HangCeilingMs));
}

// The window closes from the keyboard: Escape, and the File menu's Close (Ctrl+W).
TEST(AboutTest, EscapeAndCloseCloseIt)
{
    if (!TheApp()->IsOpened())
        TheApp()->Event_Open();
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "Ctrl+W");
        QPointer<about> w = new about;
        w->show();
        // The menu's Close is triggered without naming a window, so the about window has to be the
        // active one first.
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w, HangCeilingMs));
        if (escape)
            QTest::keyClick(w, Qt::Key_Escape);
        else
            TheApp()->MenuBar()->Item(QStringLiteral("FileClose"))->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, HangCeilingMs));
    }
}

// Opened from its menu item, the window has a title and a close button and nothing else: without
// the customising hint the window manager would add its minimise and maximise buttons.
TEST(AboutTest, TheWindowFromItsMenuItemHasOnlyACloseButton)
{
    if (!TheApp()->IsOpened())
        TheApp()->Event_Open();
    TheApp()->MenuBar()->Item(QStringLiteral("FileAboutKestrel"))->trigger();
    QPointer<about> w;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The window is looked for among the shown top-level widgets, so this also proves that
            // the menu item really put it on screen.
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* shown = qobject_cast<about*>(window); shown && shown->isVisible())
                    w = shown;
            return !w.isNull();
        },
        HangCeilingMs));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w, HangCeilingMs));
    ASSERT_NE(w->windowHandle(), nullptr);
    // The flags are read from the native window, since those are what the window manager is given.
    const Qt::WindowFlags flags = w->windowHandle()->flags();
    for (const Qt::WindowType wanted :
         {Qt::Tool, Qt::CustomizeWindowHint, Qt::WindowTitleHint, Qt::WindowCloseButtonHint})
        EXPECT_TRUE(flags.testFlag(wanted)) << int(wanted);
    for (const Qt::WindowType unwanted :
         {Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint, Qt::WindowFullscreenButtonHint})
        EXPECT_FALSE(flags.testFlag(unwanted)) << int(unwanted);
    w->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, HangCeilingMs));
}

// The window floats above the program's other windows: one of them activated by a click leaves it
// shown, and still a tool window that the window manager keeps above them.
TEST(AboutTest, StaysAboveAProjectWindowThatIsClicked)
{
    if (!TheApp()->IsOpened())
        TheApp()->Event_Open();
    QMainWindow project;
    project.resize(500, 400);
    project.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&project, HangCeilingMs));
    TheApp()->MenuBar()->Item(QStringLiteral("FileAboutKestrel"))->trigger();
    QPointer<about> w = about::Instance();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, HangCeilingMs));

    QTest::mouseClick(&project, Qt::LeftButton, {}, QPoint(250, 200));
    // The simulated click is delivered inside Qt and the window manager does not see it, so the
    // activation a real click would bring is asked for here.
    project.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&project, HangCeilingMs));
    ASSERT_FALSE(w.isNull());
    EXPECT_TRUE(w->isVisible());
    ASSERT_NE(w->windowHandle(), nullptr);
    const Qt::WindowFlags flags = w->windowHandle()->flags();
    EXPECT_TRUE(flags.testFlag(Qt::Tool));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint)) << "a click on the project window would cover it";
    w->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, HangCeilingMs));
}

// Asked for again once minimised, from the File menu or the start window's button, the window comes
// back: shown as it was, it would stay an icon and the command would seem to do nothing.
TEST(AboutTest, AskedForAgainItComesBackFromMinimised)
{
    if (!TheApp()->IsOpened())
        TheApp()->Event_Open();
    LaunchWindow start;
    start.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&start, HangCeilingMs));
    // The buttons slide in first.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The click below is aimed at where the button is, so it must no longer be moving.
            for (QTimer* t : {start.Timer1(), start.Timer2(), start.Timer3(), start.Timer4(), start.Timer5()})
                if (t->isActive())
                    return false;
            return true;
        },
        HangCeilingMs));
    const QList<std::pair<const char*, std::function<void()>>> routes{
        {"File > About", [] { TheApp()->MenuBar()->Item(QStringLiteral("FileAboutKestrel"))->trigger(); }},
        {"the start window's About button",
         [&start] {
             QPushButton* button = start.PushButton3();
             // The click goes to the native window, and Qt finds the widget under that point as it
             // would for a real mouse.
             QTest::mouseClick(start.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                               button->mapTo(&start, button->rect().center()));
         }},
    };
    for (const auto& [name, ask] : routes) {
        SCOPED_TRACE(name);
        ask();
        QPointer<about> w = about::Instance();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w, HangCeilingMs));
        w->showMinimized();
        // Minimising may take effect later, so the state is waited for; otherwise the second
        // request could come too early to test anything.
        ASSERT_TRUE(QTest::qWaitFor([&] { return w && w->isMinimized(); }, HangCeilingMs));

        ask();
        ASSERT_EQ(about::Instance(), w.data()) << "the one window, not a new one";
        EXPECT_FALSE(w->isMinimized());
        EXPECT_TRUE(w->isVisible());
        ASSERT_NE(w->windowHandle(), nullptr);
        // The native window's state is checked besides the widget's own, as the two are kept
        // separately.
        EXPECT_FALSE(w->windowHandle()->windowStates().testFlag(Qt::WindowMinimized));
        ASSERT_TRUE(QTest::qWaitForWindowActive(w, HangCeilingMs));
        // Closed so that the next route starts without an about window.
        w->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, HangCeilingMs));
    }
}

TEST(AboutTest, AMissingPictureDrawsNothingAndNothingEnds)
{
    QTemporaryDir empty;
    // The contents folder is now empty, with neither pictures nor an Info.plist to read.
    ProgramBundle::SetContentsFolderForTesting(empty.path());
    Pictures::ResetForTesting();
    {
        // The inner block destroys both windows before the built bundle is put back.
        about window;
        // The logo starts at -186, above the visible area, where grab would not paint it. Moving
        // it into view makes the missing picture matter.
        window.Canvas1()->move(17, 0);
        const QImage shot = window.grab().toImage();
        EXPECT_FALSE(shot.isNull());
        EXPECT_EQ(window.Label2()->text(), ProgramBundle::ShortVersion()); // the built-in version
        LaunchWindow start;
        EXPECT_FALSE(start.grab().toImage().isNull());
    }
    // The checks above are EXPECTs, so a failed one does not return from the test and skip this
    // restoring, which later tests rely on.
    TestEnvironment::UseBuiltBundle();
    Pictures::ResetForTesting();
}

// Draws the about window after its drop and the preferences window, for a person to look at.
// Runs only when KESTREL_SCREENSHOT_DIR names a folder.
TEST(AboutTest, Screenshot)
{
    const QString folder = qEnvironmentVariable("KESTREL_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "KESTREL_SCREENSHOT_DIR is not set";
    if (!TheApp()->IsOpened())
        TheApp()->Event_Open();
    about window;
    window.show();
    // Runs the drop to its end at once, so the picture shows the logo at rest.
    while (window.Timer1()->isActive())
        window.Timer1()->Action();
    EXPECT_TRUE(window.grab().save(folder + QStringLiteral("/about.png")));

    prefWin prefs;
    prefs.show();
    // The certificate field is filled some time after the window is shown. A timeout counts as a
    // failure, but the picture is still saved.
    EXPECT_TRUE(QTest::qWaitFor([&] { return prefs.AppCertField()->IsFilled(); }, HangCeilingMs));
    EXPECT_TRUE(prefs.grab().save(folder + QStringLiteral("/preferences.png")));
}
