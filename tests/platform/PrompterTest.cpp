#include "platform/Prompter.h"
#include "platform/widgets/WidgetPrompter.h"

#include "common/ScriptedPrompter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs handle on the next modal message box, from inside its own event loop.
void WhenMessageBoxShows(std::function<void(QMessageBox*)> handle)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, handle] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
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
    EXPECT_NE(dynamic_cast<WidgetPrompter*>(&Prompter::Current()), nullptr);
    {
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
    std::unique_ptr<Prompter> previous = Prompter::Install(nullptr);
    ::testing::internal::CaptureStderr();
    Prompter::Current().ShowMessage(QStringLiteral("The file could not be bookmarked."));
    const int answer = Prompter::Current().Ask(QStringLiteral("Title"), QStringLiteral("Continue?"),
                                               {QStringLiteral("Yes"), QStringLiteral("No")});
    const std::string output = ::testing::internal::GetCapturedStderr();
    Prompter::Install(std::move(previous));
    EXPECT_NE(output.find("The file could not be bookmarked."), std::string::npos);
    EXPECT_NE(output.find("Continue?"), std::string::npos);
    EXPECT_EQ(answer, -1);
}

TEST(WidgetPrompter, ShowsTheMessageText)
{
    QString shown;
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
        for (QAbstractButton* button : box->buttons())
            if (button->text() == QStringLiteral("Don't Save"))
                button->click();
    });
    const int answer =
        WidgetPrompter().Ask(QStringLiteral("Save changes?"), QStringLiteral("They are lost otherwise."),
                             {QStringLiteral("Save"), QStringLiteral("Don't Save"), QStringLiteral("Cancel")});
    EXPECT_EQ(answer, 1);
    // The question is what the box says, not its title bar.
    EXPECT_EQ(mainText, QStringLiteral("Save changes?"));
    EXPECT_EQ(informative, QStringLiteral("They are lost otherwise."));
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
    const Case cases[] = {
        {{QStringLiteral("Save"), QStringLiteral("Don't Save"), QStringLiteral("Cancel")}, 2},
        {{QStringLiteral("Cancel"), QStringLiteral("Remove")}, 0},
    };
    for (const Case& c : cases) {
        WhenMessageBoxShows([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
        EXPECT_EQ(WidgetPrompter().Ask(QStringLiteral("Q?"), QString(), c.Buttons), c.Expected);
    }
}

TEST(WidgetPrompter, AMessageShownLaterHoldsNoOneUpAndIsShownOnce)
{
    WidgetPrompter prompter;
    const auto boxesSaying = [](const QString& text) {
        int count = 0;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible() && box->text() == text)
                ++count;
        return count;
    };
    const QString text = QStringLiteral("Please save the Kestrel document and try again.");
    prompter.ShowMessageLater(text);
    prompter.ShowMessageLater(text);
    EXPECT_EQ(boxesSaying(text), 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(window); box && box->text() == text)
            box->button(QMessageBox::Ok)->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return boxesSaying(text) == 0; }));
    prompter.ShowMessageLater(text);
    EXPECT_EQ(boxesSaying(text), 1);
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(window))
            box->close();
}
