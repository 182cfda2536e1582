/*
 * Covers how messages and questions reach the user: through whichever prompter is currently
 * installed, through message boxes, or through standard error when none is installed. Modal calls
 * block in their own event loop, so those tests first arm a timer that finds the box and acts on
 * it from inside. The deferred calls return at once, so their tests run the event loop and search
 * the top-level windows for a box with the right text. The installed prompter is shared by the
 * process and is put back by each test that replaces it.
 */
#include "platform/Prompter.h"
#include "common/HangCeiling.h"
#include "platform/NoNestedLoop.h"
#include "platform/widgets/WidgetPrompter.h"

#include "common/ScriptedPrompter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// Runs handle on the next modal message box, from inside its own event loop.
void WhenMessageBoxShows(std::function<void(QMessageBox*)> handle)
{
    // Belongs to no parent and goes on polling until a modal box appears, even after the calling
    // function has returned, so an unused watch stays armed.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, handle] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            // Stopped before the handler runs, so that events processed in the handler cannot
            // start it a second time. The timer is deleted later because this code runs inside its
            // own signal.
            timer->stop();
            timer->deleteLater();
            handle(box);
        }
    });
    timer->start();
}

} // namespace

TEST(Prompter, AppInstallsMessageBoxesAndScriptsReplaceThem)
{
    // Relies on the test program having installed the widget prompter at startup.
    EXPECT_NE(dynamic_cast<WidgetPrompter*>(&Prompter::Current()), nullptr);
    {
        // Takes over as the current prompter only for this block; the check after it finds the
        // widget prompter back in place.
        ScriptedPrompter script;
        script.AnswerNext(1);
        Prompter::Current().ShowMessage(QStringLiteral("Hello"));
        EXPECT_EQ(Prompter::Current().Ask(QStringLiteral("T"), QStringLiteral("Q?"),
                                          {QStringLiteral("A"), QStringLiteral("B")}),
                  1);
        EXPECT_EQ(script.Messages(), QStringList{QStringLiteral("Hello")});
        ASSERT_EQ(script.Questions().size(), 1);
        EXPECT_EQ(script.Questions().first().buttons, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    }
    EXPECT_NE(dynamic_cast<WidgetPrompter*>(&Prompter::Current()), nullptr);
}

TEST(Prompter, WithoutOneInstalledMessagesGoToStandardError)
{
    // Install hands back the former prompter together with its ownership, which is what lets the
    // test restore it below.
    std::unique_ptr<Prompter> previous = Prompter::Install(nullptr);
    ::testing::internal::CaptureStderr();
    Prompter::Current().ShowMessage(QStringLiteral("The file could not be bookmarked."));
    const int answer = Prompter::Current().Ask(QStringLiteral("Title"), QStringLiteral("Continue?"),
                                               {QStringLiteral("Yes"), QStringLiteral("No")});
    const std::string output = ::testing::internal::GetCapturedStderr();
    Prompter::Install(std::move(previous));
    EXPECT_NE(output.find("The file could not be bookmarked."), std::string::npos);
    EXPECT_NE(output.find("Continue?"), std::string::npos);
    // Nobody can answer on standard error, so the result is -1, which is no valid button index.
    EXPECT_EQ(answer, -1);
}

TEST(WidgetPrompter, ShowsTheMessageText)
{
    QString shown;
    // The box must be closed here, or ShowMessage would not return.
    WhenMessageBoxShows([&shown](QMessageBox* box) {
        shown = box->text();
        box->accept();
    });
    WidgetPrompter().ShowMessage(QStringLiteral("The file does not exist."));
    EXPECT_EQ(shown, QStringLiteral("The file does not exist."));
}

TEST(WidgetPrompter, AskReturnsTheIndexOfTheButtonClicked)
{
    QString mainText;
    QString informative;
    QStringList labels;
    WhenMessageBoxShows([&](QMessageBox* box) {
        mainText = box->text();
        informative = box->informativeText();
        for (QAbstractButton* button : box->buttons())
            labels.append(button->text());
        EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Save"));
        // Looked up by label because a message box arranges its buttons by platform convention,
        // not in the order they were given.
        for (QAbstractButton* button : box->buttons())
            if (button->text() == QStringLiteral("Don't Save"))
                button->click();
    });
    const int answer =
        WidgetPrompter().Ask(QStringLiteral("Save changes?"), QStringLiteral("They are lost otherwise."),
                             {QStringLiteral("Save"), QStringLiteral("Don't Save"), QStringLiteral("Cancel")});
    // The answer counts in the caller's list: "Don't Save" is its second entry, so 1, wherever the
    // box placed the button.
    EXPECT_EQ(answer, 1);
    // The question is what the box says, not its title bar.
    EXPECT_EQ(mainText, QStringLiteral("Save changes?"));
    EXPECT_EQ(informative, QStringLiteral("They are lost otherwise."));
    // Sorted for the same reason, so the comparison does not depend on the platform's layout.
    labels.sort();
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Cancel"), QStringLiteral("Don't Save"), QStringLiteral("Save")}));
}

TEST(WidgetPrompter, EscapeChoosesCancel)
{
    struct Case
    {
        QStringList Buttons;
        int Expected;
    };
    // Cancel stands last in one list and first in the other, so the expected answers 2 and 0 show
    // that Escape follows the label and not a fixed position.
    const Case cases[] = {
        {{QStringLiteral("Save"), QStringLiteral("Don't Save"), QStringLiteral("Cancel")}, 2},
        {{QStringLiteral("Cancel"), QStringLiteral("Remove")}, 0},
    };
    for (const Case& c : cases) {
        // Has to be armed before Ask, which does not return until the box is closed.
        WhenMessageBoxShows([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
        EXPECT_EQ(WidgetPrompter().Ask(QStringLiteral("Q?"), QString(), c.Buttons), c.Expected);
    }
}

namespace {

// Counts only visible boxes with exactly this text, so a closed box not yet deleted, or one from
// another message, is left out.
QList<QMessageBox*> BoxesSaying(const QString& text)
{
    QList<QMessageBox*> boxes;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible() && box->text() == text)
            boxes.append(box);
    return boxes;
}

void CloseAllBoxes()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(window))
            box->close();
}

} // namespace

TEST(WidgetPrompter, AMessageShownLaterHoldsNoOneUpAndIsShownOnce)
{
    WidgetPrompter prompter;
    const QString text = QStringLiteral("Please save the Kestrel document and try again.");
    prompter.ShowMessageLater(text);
    prompter.ShowMessageLater(text);
    // Shown once its caller is done, and not modal.
    EXPECT_TRUE(BoxesSaying(text).isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return BoxesSaying(text).size() == 1; }, HangCeilingMs));
    // One more round of events, in which a second box for the repeated message would come up.
    QCoreApplication::processEvents();
    EXPECT_EQ(BoxesSaying(text).size(), 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    BoxesSaying(text).constFirst()->button(QMessageBox::Ok)->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return BoxesSaying(text).isEmpty(); }, HangCeilingMs));
    // The same text is shown again once its box has been closed; repeats are dropped only while
    // the first is pending or open.
    prompter.ShowMessageLater(text);
    EXPECT_TRUE(QTest::qWaitFor([&] { return BoxesSaying(text).size() == 1; }, HangCeilingMs));
    CloseAllBoxes();
}

TEST(WidgetPrompter, AMessageAboutAWindowOpensInFrontOfIt)
{
    WidgetPrompter prompter;
    QWidget project;
    // A child widget, not a window: the box is expected to attach to the window that contains it.
    QWidget* pane = new QWidget(&project);
    const QString text = QStringLiteral("The project could not be read.");
    // Asked for before its window is on screen, as while a project opens.
    prompter.ShowMessageLater(text, pane);
    project.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return BoxesSaying(text).size() == 1; }, HangCeilingMs));
    QMessageBox* box = BoxesSaying(text).constFirst();
    EXPECT_EQ(box->parentWidget(), &project);
    ASSERT_NE(box->windowHandle(), nullptr);
    // The transient parent is what tells the window system to keep the box in front of the project
    // window.
    EXPECT_EQ(box->windowHandle()->transientParent(), project.windowHandle());
    EXPECT_EQ(box->windowModality(), Qt::NonModal);
    CloseAllBoxes();
}

TEST(WidgetPrompter, WhereNothingMayWaitNoModalBoxIsShown)
{
    WidgetPrompter prompter;
    bool modalShown = false;
    // A modal box would hold this test in its own loop: it is noted and closed.
    WhenMessageBoxShows([&modalShown](QMessageBox* box) {
        modalShown = true;
        box->reject();
    });
    const QString text = QStringLiteral("Could not create Entitlements.plist");
    int answer = 0;
    {
        // While this guard lives, ShowMessage puts its text off until later and Ask returns -1
        // without asking.
        const NoNestedLoop noWaiting;
        prompter.ShowMessage(text);
        answer = prompter.Ask(QStringLiteral("Go on?"), QString(), {QStringLiteral("Yes"), QStringLiteral("No")});
    }
    EXPECT_FALSE(modalShown);
    EXPECT_EQ(answer, -1);
    // The message still comes, without waiting for anyone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return BoxesSaying(text).size() == 1; }, HangCeilingMs));
    EXPECT_EQ(BoxesSaying(text).constFirst()->windowModality(), Qt::NonModal);
    EXPECT_FALSE(modalShown);
    CloseAllBoxes();
    // Outside such code the modal box is shown as before; the watch above closes it.
    prompter.ShowMessage(text);
    // The watch armed at the top has met no modal box until now, so it is still polling and closes
    // this one.
    EXPECT_TRUE(modalShown);
}

TEST(WidgetPrompter, AQuestionAskedLaterHoldsOnlyItsWindowAndEscapeChoosesTheCancelAnswer)
{
    WidgetPrompter prompter;
    const QString title = QStringLiteral("The app has no CFBundleID!!");
    const QStringList buttons{QStringLiteral("Close and Fix Now"), QStringLiteral("Continue Anyway")};
    // Searches afresh on each call, because a box found earlier may have been closed since.
    const auto questionBox = [&]() -> QMessageBox* {
        const QList<QMessageBox*> boxes = BoxesSaying(title);
        return boxes.isEmpty() ? nullptr : boxes.constFirst();
    };
    struct Case
    {
        const char* Name;
        std::function<void(QMessageBox*)> Answer;
        int Expected;
    };
    // The call below names answer 1 as the cancel answer. Escape and closing the box both give 1,
    // while the default button is the first entry and gives 0.
    const Case cases[] = {
        {"Escape", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, 1},
        {"the default button", [](QMessageBox* box) { box->defaultButton()->click(); }, 0},
        {"closed without a choice", [](QMessageBox* box) { box->close(); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QWidget project;
        project.show();
        std::optional<int> answered;
        prompter.AskLater(title, QStringLiteral("Please be sure to set a BundleID."), buttons, 1, &project,
                          [&answered](int answer) { answered = answer; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return questionBox() != nullptr; }, HangCeilingMs));
        QMessageBox* box = questionBox();
        EXPECT_EQ(box->parentWidget(), &project);
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        // The box is up and the caller has gone on, yet no answer has been made up in the
        // meantime.
        EXPECT_FALSE(answered.has_value());
        c.Answer(box);
        ASSERT_TRUE(QTest::qWaitFor([&] { return answered.has_value(); }, HangCeilingMs));
        EXPECT_EQ(*answered, c.Expected);
        // All cases share one title, so the old box must be gone before the next case searches for
        // its own.
        EXPECT_TRUE(QTest::qWaitFor([&] { return questionBox() == nullptr; }, HangCeilingMs));
    }

    // The window went before the question came up: nothing is asked, no one is answered.
    bool called = false;
    {
        QWidget gone;
        prompter.AskLater(title, QString(), buttons, 1, &gone, [&called](int) { called = true; });
    }
    // The window was destroyed before any event was processed, so the deferred question finds it
    // gone when its turn comes here.
    QCoreApplication::processEvents();
    EXPECT_EQ(questionBox(), nullptr);
    EXPECT_FALSE(called);
}
