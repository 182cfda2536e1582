/*
 * Carries out named edit commands on the three kinds of Qt text widget. TextControlOf turns a
 * focused widget into the control that Allows and Perform work on. Both translate the name with
 * commandOf and read the control's state afresh on each call, so nothing is remembered between
 * calls. Perform asks Allows first, so a command that the state forbids does nothing.
 */
#include "app/widgets/TextEditCommands.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>
#include <QTextEdit>

namespace {

enum class Command { None, Cut, Copy, Paste, Clear, SelectAll };

Command commandOf(const QString& name)
{
    if (name == QLatin1String("EditCut"))
        return Command::Cut;
    if (name == QLatin1String("EditCopy"))
        return Command::Copy;
    if (name == QLatin1String("EditPaste"))
        return Command::Paste;
    if (name == QLatin1String("EditClear"))
        return Command::Clear;
    if (name == QLatin1String("EditSelectAll"))
        return Command::SelectAll;
    return Command::None;
}

// What the enabling needs to know of a control, whatever its kind.
struct TextState
{
    // These defaults are what a null or unknown control gets: no selection, read-only and empty,
    // so Allows refuses all five commands for it.
    bool hasSelection = false;
    bool readOnly = true;
    bool copyable = true; // a password field keeps its text to itself
    bool empty = true;
};

TextState stateOf(QWidget* control)
{
    TextState s;
    if (auto* line = qobject_cast<QLineEdit*>(control)) {
        s.hasSelection = line->hasSelectedText();
        s.readOnly = line->isReadOnly();
        // Any echo mode other than Normal masks or hides the typed text, so cut and copy are
        // refused for it.
        s.copyable = line->echoMode() == QLineEdit::Normal;
        s.empty = line->text().isEmpty();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
        s.hasSelection = plain->textCursor().hasSelection();
        s.readOnly = plain->isReadOnly();
        s.empty = plain->document()->isEmpty();
    } else if (auto* rich = qobject_cast<QTextEdit*>(control)) {
        s.hasSelection = rich->textCursor().hasSelection();
        s.readOnly = rich->isReadOnly();
        s.empty = rich->document()->isEmpty();
    }
    return s;
}

// Perform gets here only after Allows has found a selection; without one, del() would delete the
// character to the right of the cursor.
void removeSelection(QLineEdit* line)
{
    line->del(); // with a selection, removes exactly the selection
}

template <typename TextArea> void removeSelection(TextArea* area)
{
    // textCursor() returns a copy. Removing through it edits the document itself, and setting it
    // back leaves the widget's cursor where the text was.
    QTextCursor cursor = area->textCursor();
    cursor.removeSelectedText();
    area->setTextCursor(cursor);
}

// The widget classes share the names cut, copy, paste and selectAll, so one body serves them all.
// Only Clear differs: a QLineEdit picks the plain removeSelection overload, the text areas the
// template.
template <typename Edit> void performOn(Edit* edit, Command command)
{
    switch (command) {
    case Command::Cut:
        edit->cut();
        break;
    case Command::Copy:
        edit->copy();
        break;
    case Command::Paste:
        edit->paste();
        break;
    case Command::Clear:
        removeSelection(edit);
        break;
    case Command::SelectAll:
        edit->selectAll();
        break;
    case Command::None:
        break;
    }
}

} // namespace

namespace TextEditCommands {

bool IsEditCommand(const QString& name)
{
    return commandOf(name) != Command::None;
}

QWidget* TextControlOf(QWidget* focus)
{
    // An editable combo box keeps its text in an inner line edit, so that is the control to work
    // on.
    if (auto* combo = qobject_cast<QComboBox*>(focus))
        return combo->isEditable() ? combo->lineEdit() : nullptr;
    if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus) || qobject_cast<QTextEdit*>(focus))
        return focus;
    return nullptr;
}

bool Allows(QWidget* control, const QString& name)
{
    const TextState s = stateOf(control);
    switch (commandOf(name)) {
    case Command::Cut:
        return s.hasSelection && s.copyable && !s.readOnly;
    case Command::Copy:
        return s.hasSelection && s.copyable;
    case Command::Paste:
        // The clipboard is not looked at, so Paste is allowed even when there is nothing to
        // insert.
        return !s.readOnly;
    case Command::Clear:
        // Clear does not need copyable, since deleting masked text puts nothing on the clipboard.
        return s.hasSelection && !s.readOnly;
    case Command::SelectAll:
        return !s.empty;
    case Command::None:
        break;
    }
    return false;
}

void Perform(QWidget* control, const QString& name)
{
    // This also stops unknown names and a null control, so performOn is not reached with None from
    // here.
    if (!Allows(control, name))
        return;
    const Command command = commandOf(name);
    if (auto* line = qobject_cast<QLineEdit*>(control)) {
        performOn(line, command);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
        performOn(plain, command);
    } else if (auto* rich = qobject_cast<QTextEdit*>(control)) {
        performOn(rich, command);
    }
}

} // namespace TextEditCommands
