#include "WidgetKindCases.h"
#include "WidgetTestHost.h"
#include "common/HangCeiling.h"

#include "undo/Palimpsest.h"
#include "undo/PalimpsestInternals.h"
#include "undo/widgets/ControlRevealer.h"
#include "undo/widgets/QtUndoHost.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

namespace {

using namespace WidgetKindCases;

class Navigator : public QWidget, public ControlRevealer
{
public:
    using QWidget::QWidget;
    QList<QWidget*> revealed;
    void RevealControl(QWidget* control) override { revealed << control; }
};

// The engine on the widgets' host, as the program runs it: a window whose navigator holds a pane
// with the control, and the Edit menu.
class WidgetEngine : public ::testing::TestWithParam<size_t>
{
protected:
    void Start(const std::function<QWidget*(QWidget*)>& make)
    {
        PalimpsestInternals::ResetForTests();
        navigator = new Navigator(&window);
        auto* pane = new QWidget(navigator);
        QtUndoHost::MarkContainer(pane, QStringLiteral("Pane"));
        control = make(pane);
        auto* bar = new QMenuBar(&window);
        bar->addMenu(&edit);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, HangCeilingMs));
        edit.addAction(QStringLiteral("Undo"));
        edit.addAction(QStringLiteral("Cu&t"));
        QtUndoHost::Install([this] { return QList<QMenu*>{&edit}; }, [this] { return QList<QWidget*>{&window}; });
        Palimpsest::Init(1000);
        undoItem = edit.findChild<QAction*>(QStringLiteral("UndoMenuItem"));
        redoItem = edit.findChild<QAction*>(QStringLiteral("RedoMenuItem"));
        if (!undoItem)
            undoItem = edit.actions().value(0);
        if (!redoItem)
            redoItem = edit.actions().value(1);
    }
    void TearDown() override
    {
        PalimpsestInternals::ResetForTests();
        UndoHost::Install(nullptr);
    }

    QMenu edit{QStringLiteral("&Edit")};
    QWidget window;
    Navigator* navigator = nullptr;
    QWidget* control = nullptr;
    QAction* undoItem = nullptr;
    QAction* redoItem = nullptr;
};

// Each kind edited and, within the polling second, undone and redone with the keys in the focused
// control, and through the Edit menu's items.
TEST_P(WidgetEngine, UndoAndRedoWithinTheSecond)
{
    const KindCase& kind = Cases().at(GetParam());
    Start(kind.make);
    ASSERT_EQ(edit.actions().value(0), undoItem);
    ASSERT_EQ(undoItem->objectName(), QStringLiteral("UndoMenuItem"));
    const QString before = kind.value(control);
    const QString words = kind.undoType.isEmpty() ? QString() : QLatin1Char(' ') + kind.undoType;

    control->setFocus();
    kind.edit(control);
    const QString edited = kind.value(control);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(kind.value(control), before);
    EXPECT_EQ(PalimpsestInternals::GetRedoText(), QStringLiteral("Redo") + words);
    EXPECT_EQ(redoItem->text(), QStringLiteral("Redo") + words);
    EXPECT_TRUE(navigator->revealed.contains(control)) << "the pane comes forward";

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(kind.value(control), edited);
    EXPECT_EQ(PalimpsestInternals::GetUndoText(), QStringLiteral("Undo") + words);

    // The menu refreshes its items as it opens; they then act on the newest step.
    Q_EMIT edit.aboutToShow();
    undoItem->trigger();
    EXPECT_EQ(kind.value(control), before);
    Q_EMIT edit.aboutToShow();
    redoItem->trigger();
    EXPECT_EQ(kind.value(control), edited);
}

INSTANTIATE_TEST_SUITE_P(EachKind, WidgetEngine, ::testing::Range<size_t>(0, Cases().size()), CaseName);

// Typed into a focused field, Ctrl+Z within the second empties it and leaves the focus there;
// Ctrl+Shift+Z puts the text back.
TEST_F(WidgetEngine, CtrlZInAFocusedFieldReachesTheEngine)
{
    Start([](QWidget* pane) { return new QLineEdit(pane); });
    window.activateWindow();
    control->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, HangCeilingMs));

    QTest::keyClicks(control, QStringLiteral("abc"));
    QTest::keyClick(control, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(static_cast<QLineEdit*>(control)->text(), QString());
    EXPECT_EQ(QApplication::focusWidget(), control);
    EXPECT_EQ(PalimpsestInternals::GetRedoText(), QStringLiteral("Redo Typing"));

    QTest::keyClick(control, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(static_cast<QLineEdit*>(control)->text(), QStringLiteral("abc"));
}

} // namespace
