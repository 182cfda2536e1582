// Boxes that come later (from a project's opening or from a job) belong to the window they are
// about, with the program's own message boxes in place: they stay in front of it, go with it, and
// answer the keys as soon as they show.
#include "document/ProjectFixture.h"

#include "common/HangCeiling.h"
#include "common/TestEnvironment.h"
#include "document/widgets/MainWindow.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <functional>

using namespace ProjectFixture;

namespace {

QMessageBox* boxSaying(const QString& part)
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible() && box->text().contains(part))
            return box;
    return nullptr;
}

// The message boxes of the program, not the test's scripted answers.
class WindowMessages : public ProjectWindowTest
{
protected:
    void SetUp() override
    {
        ProjectWindowTest::SetUp();
        prompter.reset();
    }
    void TearDown() override
    {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(window))
                box->close();
        prompter = std::make_unique<ScriptedPrompter>();
        ProjectWindowTest::TearDown();
    }

    // An application whose Resources hold an icon file cut off in its first element.
    QString BundleWithDamagedIcon(const QString& name)
    {
        const QString bundle = Bundle(name + QStringLiteral(".app"), QStringLiteral("com.example.") + name);
        QByteArray damaged("icns\0\0\0\xc8ic07\0\0\0\x96\x89PNG\r\n\x1a\n", 24);
        damaged.append(20, 'x');
        EXPECT_TRUE(TestEnvironment::WriteFile(bundle + QStringLiteral("/Contents/Resources/AppIcon.icns"), damaged));
        return bundle;
    }
};

} // namespace

TEST_F(WindowMessages, ABoxShownLaterStaysWithItsWindowAndAnswersTheKeys)
{
    struct Case
    {
        const char* name;
        std::function<MainWindow*(int)> open;
        QString text;
        // Return chooses the first answer, which closes the window (a question); Escape the other.
        bool returnClosesTheWindow;
    };
    const QList<Case> cases{
        {"a damaged icon found as the project opens",
         [this](int n) { return Open(BundleWithDamagedIcon(QStringLiteral("Icon%1").arg(n))); },
         QStringLiteral("could not be read whole"), false},
        {"a job's message",
         [this](int n) -> MainWindow* {
             MainWindow* window =
                 Open(Bundle(QStringLiteral("Job%1.app").arg(n), QStringLiteral("com.example.job%1").arg(n)));
             if (!window || !QTest::qWaitFor([&] { return window->IsComplete(); }, HangCeilingMs))
                 return nullptr;
             // No signing identity is set: the job ends with a message for its window.
             QTest::mouseClick(window->CodeSignButton(), Qt::LeftButton);
             return window;
         },
         QStringLiteral("Please select a signing certificate and try again"), false},
        {"a question asked as the project opens",
         [this](int n) {
             PlistValue info = InfoPlist(QString());
             return Open(MakeBundle(apps->path(), QStringLiteral("NoId%1.app").arg(n), info));
         },
         QStringLiteral("The app has no CFBundleID!!"), true},
    };
    enum class Ending { Return, Escape, WindowClosed };
    int n = 0;
    for (const Case& c : cases) {
        for (const Ending ending : {Ending::Return, Ending::Escape, Ending::WindowClosed}) {
            SCOPED_TRACE(std::string(c.name) + (ending == Ending::Return   ? ", Return"
                                                : ending == Ending::Escape ? ", Escape"
                                                                           : ", its window closed"));
            QPointer<MainWindow> window = c.open(++n);
            ASSERT_FALSE(window.isNull());
            QPointer<QMessageBox> box;
            ASSERT_TRUE(QTest::qWaitFor([&] { return (box = boxSaying(c.text)) != nullptr; }, HangCeilingMs));
            ASSERT_NE(box->windowHandle(), nullptr);
            EXPECT_EQ(box->windowHandle()->transientParent(), window->windowHandle());
            // Shown, it has the keyboard: a key lands where the focus is, as a real one would.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return box && QApplication::focusWidget() && box->isAncestorOf(QApplication::focusWidget()); },
                HangCeilingMs));
            switch (ending) {
            case Ending::Return:
            case Ending::Escape:
                QTest::keyClick(QApplication::focusWidget(),
                                ending == Ending::Return ? Qt::Key_Return : Qt::Key_Escape);
                EXPECT_TRUE(QTest::qWaitFor([&] { return box.isNull() || !box->isVisible(); }, HangCeilingMs));
                if (ending == Ending::Return && c.returnClosesTheWindow) {
                    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, HangCeilingMs));
                } else {
                    ASSERT_FALSE(window.isNull());
                    EXPECT_TRUE(QTest::qWaitFor([&] { return window->IsComplete(); }, HangCeilingMs));
                    CloseAndWait(window);
                }
                break;
            case Ending::WindowClosed:
                window->close();
                ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, HangCeilingMs));
                // Nothing is left over the windows behind it.
                EXPECT_TRUE(QTest::qWaitFor([&] { return box.isNull() || !box->isVisible(); }, HangCeilingMs));
                break;
            }
            EXPECT_EQ(boxSaying(c.text), nullptr);
        }
    }
}
