/*
 * Drives the program's one error window through whole reports and checks its layout, its buttons
 * and the way the program ends. The fixture swaps the end-of-program callback for one that records
 * the status, so a report can run to its end inside the test process. Report() queues the test's
 * steps before DoError() shows the window, and those steps run while DoError() waits for a button.
 * The window instance is shared by the tests, so the fixture resets it each time. The death test
 * puts the saved callback back in a child process to see the real exit status.
 */
#include "app/widgets/ErrorWindow.h"
#include "app/ErrorReport.h"
#include "common/HangCeiling.h"
#include "common/Installed.h"
#include "common/RecordingUrlOpener.h"
#include "platform/ProgramBundle.h"
#include "platform/UrlOpener.h"
#include "support/Failure.h"
#include "support/GeneralMethods.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Adds nothing to its base, so it shows that DoError() ignores types derived from an ignored kind
// and not just the exact type.
class SubclassedEnd : public ThreadAccessingUIException
{};

// Drives reports to their end without ending the test program: the end is recorded instead.
class ErrorWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The callback captures this fixture, so it must be taken out again before the fixture is
        // destroyed; TearDown() does that with the value saved here.
        mPreviousEnd = ErrorWindow::SetEndProgram([this](int status) {
            mEnds.append(status);
            if (QThread::currentThread() != qApp->thread())
                mEndedOffGuiThread = true;
        });
        Window().hide();
        // The description survives from one report to the next, so text typed in an earlier test
        // would otherwise show up in this one.
        Window().TextArea2()->clear();
    }
    void TearDown() override
    {
        Window().hide();
        ErrorWindow::SetEndProgram(std::move(mPreviousEnd));
    }

    static ErrorWindow& Window() { return ErrorWindow::Instance(); }

    // Runs a report, with `whileShown` run once the window is up (it must leave through a button).
    void Report(const std::exception& e, const QString& location, std::function<void()> whileShown)
    {
        // The timer is queued first because DoError() does not return while the window is up. It
        // fires from the event loop that runs during that wait, when the window is already
        // visible.
        QTimer::singleShot(0, qApp, [whileShown] {
            EXPECT_TRUE(Window().isVisible());
            EXPECT_TRUE(Window().isModal());
            whileShown();
        });
        Window().DoError(e, location);
    }

    void ExpectEndedWithFailureStatus() const
    {
        // Stops here when nothing was recorded, since the loop below would pass on an empty list.
        // The number of ends is left open because the recording callback returns, so nested
        // reports may each record one.
        ASSERT_FALSE(mEnds.isEmpty());
        for (int status : mEnds)
            EXPECT_EQ(status, ErrorWindow::ExitStatus);
        // Without this check the comparisons above would still pass if the constant itself were 0,
        // which means success.
        EXPECT_NE(ErrorWindow::ExitStatus, 0);
    }

    Installed<RecordingUrlOpener> mOpener;
    QList<int> mEnds;
    // Atomic because the callback may set it on a worker thread while the test body reads it on
    // the GUI thread.
    std::atomic<bool> mEndedOffGuiThread = false;
    ErrorWindow::EndProgram mPreviousEnd;

private:
};

// Follows Qt's circular focus chain from the widget after start until it comes round again,
// keeping enabled widgets that Tab can reach. The start widget itself is not in the result.
QList<QWidget*> tabChain(QWidget* start)
{
    QList<QWidget*> chain;
    for (QWidget* w = start->nextInFocusChain(); w != start; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled())
            chain.append(w);
    return chain;
}

} // namespace

TEST_F(ErrorWindowTest, LayoutAndTexts)
{
    ErrorWindow& w = Window();
    EXPECT_EQ(&w, &ErrorWindow::Instance());
    EXPECT_EQ(w.size(), QSize(600, 400));
    // Equal minimum and maximum sizes mean that the user cannot resize the window.
    EXPECT_EQ(w.minimumSize(), w.maximumSize());
    EXPECT_FALSE(w.windowFlags() & Qt::WindowCloseButtonHint);

    EXPECT_EQ(w.Label4()->text(),
              GeneralMethods::AppDisplayName() + QStringLiteral("v") + ProgramBundle::ShortVersion());
    EXPECT_TRUE(w.Label4()->font().bold());
    EXPECT_EQ(w.Label1()->text(), QStringLiteral("An Error has occured.The Application Must Exit.\n"
                                                 "Click \"Send Now\" to report this error via email."));
    EXPECT_EQ(w.Label2()->text(), QStringLiteral("Describe any actions or changes leading up to this error:"));
    EXPECT_EQ(w.Label3()->text(), QStringLiteral("Technical details:"));
    EXPECT_EQ(w.PushButton1()->text(), QStringLiteral("Send Now"));
    EXPECT_EQ(w.PushButton2()->text(), QStringLiteral("Quit"));
    EXPECT_EQ(w.TextArea2()->geometry(), QRect(21, 110, 558, 89));
    EXPECT_EQ(w.TextArea1()->geometry(), QRect(21, 236, 558, 112));
    // The button pair is centred in the 600 wide window: 214 pixels lie left of Quit, and Send Now
    // ends at 306 + 80 = 386, which leaves 214 on the right.
    EXPECT_EQ(w.PushButton2()->geometry(), QRect(214, 360, 80, 20));
    EXPECT_EQ(w.PushButton1()->geometry(), QRect(306, 360, 80, 20));
    EXPECT_TRUE(w.TextArea1()->tabChangesFocus());
    EXPECT_TRUE(w.TextArea2()->tabChangesFocus());
    EXPECT_FALSE(w.TextArea1()->isReadOnly());

    // Return presses "Send Now" whichever button has the focus; neither button cancels.
    EXPECT_TRUE(w.PushButton1()->isDefault());
    EXPECT_FALSE(w.PushButton2()->isDefault());
    // An auto-default button in a Qt dialog takes over Return while it has the focus, so this must
    // be off for Quit.
    EXPECT_FALSE(w.PushButton2()->autoDefault());

    const QList<QWidget*> chain = tabChain(w.TextArea1());
    const QList<QWidget*> expected{w.PushButton1(), w.PushButton2(), w.TextArea2()};
    // Just the first three are compared, because the chain may go on with other widgets.
    EXPECT_EQ(chain.mid(0, 3), expected);
}

TEST_F(ErrorWindowTest, IgnoredKindsReturnAtOnce)
{
    // Compared with its own earlier value, not a fixed text, because a previous test may have set
    // the title. An unchanged title shows that the window was left untouched.
    const QString title = Window().windowTitle();
    Window().DoError(EndException(), QStringLiteral("App.Close"));
    Window().DoError(ThreadAccessingUIException(), QStringLiteral("Job.Run"));
    Window().DoError(SubclassedEnd(), QStringLiteral("Job.Run"));
    EXPECT_FALSE(Window().isVisible());
    EXPECT_TRUE(mEnds.isEmpty());
    EXPECT_EQ(Window().windowTitle(), title);
}

TEST_F(ErrorWindowTest, QuitEndsTheProgramWithAFailureStatus)
{
    const Failure failure(QStringLiteral("broken"));
    Report(failure, QStringLiteral("MainWindow.SaveDoc"), [this] {
        EXPECT_EQ(Window().windowTitle(), QStringLiteral("An Error has Occured"));
        // The window can only be left through its buttons.
        QTest::keyClick(&Window(), Qt::Key_Escape);
        Window().close();
        EXPECT_TRUE(Window().isVisible());
        EXPECT_TRUE(mEnds.isEmpty());
        QTest::mouseClick(Window().PushButton2(), Qt::LeftButton);
    });
    EXPECT_FALSE(Window().isVisible());
    EXPECT_TRUE(mOpener->Opened.isEmpty());
    ExpectEndedWithFailureStatus();
    // The details text separates lines with carriage returns (13), while a QPlainTextEdit gives
    // its text back with line feeds (10).
    EXPECT_EQ(Window().TextArea1()->toPlainText(),
              ErrorReport::DetailsText(failure, QStringLiteral("MainWindow.SaveDoc")).replace(QChar(13), QChar(10)));
}

TEST_F(ErrorWindowTest, SendNowMailsTheTextsAsTheyStand)
{
    Report(Failure(QStringLiteral("broken")), QStringLiteral("App.Open"), [] {
        QTest::keyClicks(Window().TextArea2(), QStringLiteral("Opened a project"));
        Window().TextArea1()->appendPlainText(QStringLiteral("added by the user"));
        // The key goes to the window and not to a button, so this also exercises Send Now as the
        // default button.
        QTest::keyClick(&Window(), Qt::Key_Return);
    });
    EXPECT_FALSE(Window().isVisible());
    ExpectEndedWithFailureStatus();
    ASSERT_EQ(mOpener->Opened.size(), 1);
    const QUrl url = mOpener->Opened.first();
    EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(url.path(), ErrorReport::ReportAddress());
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
              GeneralMethods::AppDisplayName() + QStringLiteral(" error report"));
    const QString body = query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded);
    EXPECT_TRUE(body.startsWith(QStringLiteral("Opened a project\r\rTechnical details:\rApplication: ")))
        << qPrintable(body);
    EXPECT_TRUE(body.contains(QStringLiteral("Error: Failure in App.Open\r")));
    EXPECT_TRUE(body.endsWith(QStringLiteral("\radded by the user")));
    EXPECT_FALSE(body.contains(QLatin1Char('\n')));
}

TEST_F(ErrorWindowTest, ASecondReportReusesTheWindowAndKeepsTheDescription)
{
    bool secondShown = false;
    Report(Failure(QStringLiteral("first")), QStringLiteral("First.Place"), [&] {
        QTest::keyClicks(Window().TextArea2(), QStringLiteral("typed so far"));
        // Changed on purpose, so that the check in the second report passes only if DoError() sets
        // the title again.
        Window().setWindowTitle(QStringLiteral("changed"));
        // Runs while the first DoError() is still waiting. The single click on Quit below has to
        // bring both calls to their end, as the outer steps press no button of their own.
        Report(std::runtime_error("second"), QStringLiteral("Second.Place"), [&] {
            secondShown = true;
            EXPECT_EQ(Window().windowTitle(), QStringLiteral("An Error has Occured"));
            const QString details = Window().TextArea1()->toPlainText();
            EXPECT_TRUE(details.contains(QStringLiteral("Error: std::runtime_error in Second.Place")));
            EXPECT_FALSE(details.contains(QStringLiteral("First.Place")));
            EXPECT_EQ(Window().TextArea2()->toPlainText(), QStringLiteral("typed so far"));
            EXPECT_TRUE(mEnds.isEmpty());
            QTest::mouseClick(Window().PushButton2(), Qt::LeftButton);
        });
    });
    EXPECT_TRUE(secondShown);
    EXPECT_FALSE(Window().isVisible());
    ExpectEndedWithFailureStatus();
}

TEST_F(ErrorWindowTest, FailuresOffTheGuiThreadAreReportedOnIt)
{
    // The application object made the window the handler of unexpected failures at start-up.
    QTimer quit;
    // The moment when the worker's report shows the window is not known in advance, so a repeating
    // timer looks for it every 5 ms and presses Quit.
    QObject::connect(&quit, &QTimer::timeout, qApp, [] {
        if (Window().isVisible())
            Window().PushButton2()->click();
    });
    quit.start(5);
    bool done = false;
    std::thread worker([&done] {
        CatchAll(QStringLiteral("Job.Worker"), [] { throw Failure(QStringLiteral("off the GUI thread")); });
        done = true;
    });
    // Waiting has to come before join(): the window needs this thread's event loop, and a blocked
    // join() would keep it from running.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !mEnds.isEmpty(); }, HangCeilingMs));
    worker.join();
    EXPECT_TRUE(done);
    EXPECT_FALSE(mEndedOffGuiThread);
    EXPECT_TRUE(Window().TextArea1()->toPlainText().contains(QStringLiteral("Error: Failure in Job.Worker")));
    ExpectEndedWithFailureStatus();
}

using ErrorWindowDeathTest = ErrorWindowTest;

// GoogleTest runs suites whose names end in DeathTest ahead of the others.
TEST_F(ErrorWindowDeathTest, TheProgramEndsWithAFailureStatus)
{
    // In this style the child process starts the test binary afresh instead of continuing from a
    // bare fork, which matters when the parent has several threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // If the report returned, _Exit(0) would end the child with 0, which differs from ExitStatus
    // and fails the test.
    EXPECT_EXIT(
        {
            ErrorWindow::SetEndProgram(mPreviousEnd);
            // Leave the window as soon as it is up; the program must not go on after the report.
            QTimer::singleShot(0, qApp, [] { Window().PushButton2()->click(); });
            ReportUnexpectedFailure(Failure(QStringLiteral("broken")), QStringLiteral("App.Open"));
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(ErrorWindow::ExitStatus), "");
}
