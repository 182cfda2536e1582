#include "platform/Prompter.h"
#include "platform/widgets/WidgetPrompter.h"

#include "common/ScriptedPrompter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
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
    QString title;
    QStringList labels;
    WhenMessageBoxShows([&](QMessageBox* box) {
        title = box->windowTitle();
        for (QAbstractButton* button : box->buttons())
            labels.append(button->text());
        EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Save"));
        for (QAbstractButton* button : box->buttons())
            if (button->text() == QStringLiteral("Cancel"))
                button->click();
    });
    const int answer =
        WidgetPrompter().Ask(QStringLiteral("Kestrel"), QStringLiteral("Save changes?"),
                             {QStringLiteral("Save"), QStringLiteral("Don't Save"), QStringLiteral("Cancel")});
    EXPECT_EQ(answer, 2);
    EXPECT_EQ(title, QStringLiteral("Kestrel"));
    labels.sort();
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Cancel"), QStringLiteral("Don't Save"), QStringLiteral("Save")}));
}
