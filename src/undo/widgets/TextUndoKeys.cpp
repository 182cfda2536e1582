/*
 * Recognises undo and redo keys, finds the text control an event belongs to, and shows that
 * control's standard menu without Qt's own Undo and Redo. For a context menu, ContextMenuControl
 * turns the event's receiver into the control, and ShowContextMenu then builds and filters the
 * menu for it. Nothing is stored between calls.
 */
#include "undo/widgets/TextUndoKeys.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace TextUndoKeys {

Key KeyOf(const QKeyEvent* event)
{
    const QKeyCombination pressed = event->keyCombination();
    // The keypad flag is dropped because the modifiers are compared for equality: Ctrl+Z must not
    // also match Ctrl+Shift+Z, which is Redo. The matches calls add the platform's own bindings,
    // such as Ctrl+Y for Redo on Windows.
    const auto modifiers = pressed.keyboardModifiers() & ~Qt::KeypadModifier;
    if (event->matches(QKeySequence::Undo) || (pressed.key() == Qt::Key_Z && modifiers == Qt::ControlModifier))
        return Key::Undo;
    if (event->matches(QKeySequence::Redo) ||
        (pressed.key() == Qt::Key_Z && modifiers == (Qt::ControlModifier | Qt::ShiftModifier)))
        return Key::Redo;
    return Key::None;
}

bool IsTextControl(const QObject* object)
{
    // An editable combo box keeps the focus itself and hands its keys to its field directly.
    if (const auto* combo = qobject_cast<const QComboBox*>(object))
        return combo->isEditable();
    return qobject_cast<const QLineEdit*>(object) || qobject_cast<const QTextEdit*>(object) ||
           qobject_cast<const QPlainTextEdit*>(object);
}

QWidget* ContextMenuControl(QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QTextEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget))
        return widget;
    // The viewport is a child of its scroll area, so the area is the parent. Other scroll areas,
    // such as item views, fail IsTextControl and give null.
    auto* area = qobject_cast<QAbstractScrollArea*>(widget->parentWidget());
    if (area && area->viewport() == widget && IsTextControl(area))
        return area;
    return nullptr;
}

// The standard menus' Undo and Redo: named in newer Qt versions, known by their text before that.
bool IsOwnUndoItem(const QAction* action)
{
    const QString name = action->objectName();
    if (name == QLatin1String("edit-undo") || name == QLatin1String("edit-redo"))
        return true;
    // Standard menus may append the shortcut after a tab, as in "&Undo\tCtrl+Z"; the part before
    // it is compared with Qt's own translations, so the match holds in other languages.
    const QString text = action->text().section(QLatin1Char('\t'), 0, 0);
    for (const char* context : {"QLineEdit", "QWidgetTextControl"})
        for (const char* item : {"&Undo", "&Redo"})
            if (text == QCoreApplication::translate(context, item))
                return true;
    return false;
}

bool ShowContextMenu(QWidget* control, const QContextMenuEvent* event)
{
    if (control->contextMenuPolicy() != Qt::DefaultContextMenu)
        return false;
    // Stays null for a control of another class, such as an editable combo box, and the result is
    // then false.
    QMenu* menu = nullptr;
    if (auto* field = qobject_cast<QLineEdit*>(control))
        menu = field->createStandardContextMenu();
    else if (auto* styled = qobject_cast<QTextEdit*>(control))
        menu = styled->createStandardContextMenu();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
        menu = plain->createStandardContextMenu();
    if (!menu)
        return false;
    // actions() returns a copy of the list, so removing items inside the loop does not disturb it.
    for (QAction* action : menu->actions())
        if (IsOwnUndoItem(action))
            menu->removeAction(action);
    // The separator that followed Undo and Redo would now lead the menu.
    while (!menu->actions().isEmpty() && menu->actions().constFirst()->isSeparator())
        menu->removeAction(menu->actions().constFirst());
    // popup returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    return true;
}

} // namespace TextUndoKeys
