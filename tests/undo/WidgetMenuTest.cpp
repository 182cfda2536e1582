/*
 * Checks how a WidgetUndoHost takes over undo in a widgets program. It puts its own Undo and Redo
 * items into the edit menu, receives the undo keys pressed in focused text controls, and keeps
 * undo items out of text context menus. The tests drive real Qt menus, key events and context-menu
 * events while a RecordingHost is alive. Where commands matter, they compare the host's Calls
 * list, which shows which commands ran and in what order.
 */
#include "WidgetTestHost.h"
#include "common/HangCeiling.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

// Separators come out as "-", so one list comparison covers both the order of the items and where
// the separators stand.
QStringList Texts(const QMenu& menu)
{
    QStringList texts;
    for (const QAction* action : menu.actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

TEST(WidgetMenu, UndoItemsReplaceTheEditMenusOwn)
{
    QMenu file(QStringLiteral("&File"));
    // The title and "REDO it" are in capitals here, so finding the menu and its old items must not
    // depend on case.
    QMenu edit(QStringLiteral("&EDIT"));
    edit.addAction(QStringLiteral("Undo Typing"));
    edit.addAction(QStringLiteral("Cu&t"));
    edit.addAction(QStringLiteral("REDO it"));
    edit.addSeparator();
    edit.addAction(QStringLiteral("Select &All"));
    // The menus are declared before the host, so they outlive it, and the host can be given their
    // addresses.
    RecordingHost host([&] { return QList<QMenu*>{&file, &edit}; });

    ASSERT_TRUE(host->InstallUndoItems());
    // The menu starts with 5 entries, loses its own undo and redo items and gains the host's two:
    // 5 - 2 + 2 = 5. The size alone would not show a change, so the next checks compare the items
    // themselves.
    ASSERT_EQ(edit.actions().size(), 5);
    EXPECT_EQ(edit.actions().at(0), host->UndoItem());
    EXPECT_EQ(edit.actions().at(1), host->RedoItem());
    EXPECT_EQ(host->UndoItem()->objectName(), QStringLiteral("UndoMenuItem"));
    EXPECT_EQ(host->RedoItem()->objectName(), QStringLiteral("RedoMenuItem"));
    EXPECT_EQ(host->UndoItem()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(host->RedoItem()->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    EXPECT_EQ(Texts(edit).mid(2), Strings({"Cu&t", "-", "Select &All"}));
    EXPECT_TRUE(file.actions().isEmpty());

    // The host's item now carries the same text as one that was replaced, so the second install
    // below must still end up with one pair.
    host->SetUndoItem(QStringLiteral("Undo Typing"), true);
    host->SetRedoItem(QStringLiteral("Cannot Redo"), false);
    EXPECT_EQ(host->UndoItem()->text(), QStringLiteral("Undo Typing"));
    EXPECT_FALSE(host->RedoItem()->isEnabled());

    ASSERT_TRUE(host->InstallUndoItems()) << "installing again keeps one pair";
    EXPECT_EQ(edit.actions().size(), 5);

    // The items poll before they act; a disabled item does nothing (the enabling before a menu opens
    // or a key is matched keeps it up to date).
    host->UndoItem()->setEnabled(false);
    host->UndoItem()->trigger();
    host->UndoItem()->setEnabled(true);
    host->UndoItem()->trigger();
    // SetRedoItem disabled this item above, and a disabled action ignores trigger().
    host->RedoItem()->setEnabled(true);
    host->RedoItem()->trigger();
    // Four entries from three triggers: the disabled one adds nothing, and each enabled one polls
    // and then acts. Redo polls through UndoMenuEnable too.
    EXPECT_EQ(host.Calls, Strings({"UndoMenuEnable", "Undo", "UndoMenuEnable", "Redo"}));

    host.Calls.clear();
    // Emitting the signal stands for opening the menu without putting a popup on screen. Here both
    // enabling commands run, unlike the single poll before a trigger.
    Q_EMIT edit.aboutToShow();
    EXPECT_EQ(host.Calls, Strings({"UndoMenuEnable", "RedoMenuEnable"}));
}

TEST(WidgetMenu, AnEditMenuWithoutItsAmpersandIsNotTheEditMenu)
{
    // The title must contain the ampersand. Without it the install reports false and leaves the
    // menu's own Undo in place.
    QMenu edit(QStringLiteral("Edit"));
    edit.addAction(QStringLiteral("Undo"));
    RecordingHost host([&] { return QList<QMenu*>{&edit}; });
    EXPECT_FALSE(host->InstallUndoItems());
    EXPECT_EQ(Texts(edit), Strings({"Undo"}));
}

// One text control to try. The widget made is a child of the window, which deletes it.
struct KeyCase
{
    const char* name;
    std::function<QWidget*(QWidget* window)> make; // answers the widget that has the focus
};

// Ctrl+Z and Ctrl+Shift+Z in a focused text control go to the engine, never to the control's
// own undo.
TEST(WidgetMenu, UndoKeysInTextControlsReachTheEngine)
{
    const std::vector<KeyCase> cases{
        {"text field", [](QWidget* w) { return new QLineEdit(w); }},
        {"combo box",
         [](QWidget* w) {
             auto* combo = new QComboBox(w);
             // Only an editable combo box takes typed text. The box itself holds the focus and
             // passes the keys on to its inner line edit, so the box is what is returned.
             combo->setEditable(true);
             return combo;
         }},
        {"plain text area", [](QWidget* w) { return new QPlainTextEdit(w); }},
        {"styled text area", [](QWidget* w) { return new QTextEdit(w); }},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh host for each case starts with empty Calls. It gets no menus and installs no
        // items, so the keys must reach the commands without a menu item's shortcut.
        RecordingHost host;
        QWidget window;
        QWidget* focus = c.make(&window);
        window.show();
        window.activateWindow();
        focus->setFocus();
        // Focus set on an inactive window takes effect once the window is active, so the keys must
        // wait for that.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, HangCeilingMs));

        // The typing gives the control something of its own to undo. Without it, unchanged text at
        // the end would prove nothing.
        QTest::keyClicks(focus, QStringLiteral("abc"));
        QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(host.Calls, Strings({"UndoMenuEnable", "Undo"}));
        QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(host.Calls, Strings({"UndoMenuEnable", "Undo", "UndoMenuEnable", "Redo"}));
        // The controls keep their text under different property names; both kinds of text area use
        // plainText.
        const char* property = qobject_cast<QLineEdit*>(focus)   ? "text"
                               : qobject_cast<QComboBox*>(focus) ? "currentText"
                                                                 : "plainText";
        const QString text = focus->property(property).toString();
        EXPECT_EQ(text, QStringLiteral("abc")) << "the control's own undo did not act";
    }
}

TEST(WidgetMenu, TextContextMenusHaveNoUndoItems)
{
    RecordingHost host;
    QWidget window;
    auto* field = new QLineEdit(QStringLiteral("text"), &window);
    auto* area = new QPlainTextEdit(QStringLiteral("text"), &window);
    auto* styled = new QTextEdit(&window);
    window.show();
    // These menus are made by calling Qt directly, so they still hold the undo items and serve as
    // the measure. The text areas get their event through the viewport, which is where a scroll
    // area receives the mouse.
    const std::vector<std::pair<QWidget*, QMenu*>> targets{
        {field, field->createStandardContextMenu()},
        {area->viewport(), area->createStandardContextMenu()},
        {styled->viewport(), styled->createStandardContextMenu()},
    };
    for (const auto& [target, standard] : targets) {
        // createStandardContextMenu hands the menu to its caller, who must delete it.
        const std::unique_ptr<QMenu> own(standard);
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), target->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(target, &event);
        // The menu opened by the event is found as the active popup; it must be a different one
        // from the reference menu.
        QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        ASSERT_NE(menu, standard);
        // Undo, Redo and the separator after them are gone; the rest of the standard menu stays.
        EXPECT_EQ(menu->actions().size(), standard->actions().size() - 3);
        ASSERT_FALSE(menu->actions().isEmpty());
        // The count would also fit if the separator had stayed and another item had gone, so the
        // top of the menu is checked too.
        EXPECT_FALSE(menu->actions().constFirst()->isSeparator());
        for (const QAction* action : menu->actions())
            EXPECT_FALSE(action->text().contains(QLatin1String("undo"), Qt::CaseInsensitive) ||
                         action->text().contains(QLatin1String("redo"), Qt::CaseInsensitive))
                << action->text().toStdString();
        // Closed so that the next target's active popup is its own.
        menu->close();
    }
}

} // namespace
