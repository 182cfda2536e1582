#pragma once

class QString;
class QWidget;

// The standard editing items (EditCut, EditCopy, EditPaste, EditClear, EditSelectAll) as the
// focused text control carries them out: a text field, a text area or an editable combo box.
namespace TextEditCommands {

bool IsEditCommand(const QString& name);

// The text control behind a focused widget, or null when it is none.
QWidget* TextControlOf(QWidget* focus);

// Whether the control allows the command in its present state (a selection to copy, text that
// may be changed).
bool Allows(QWidget* control, const QString& command);

void Perform(QWidget* control, const QString& command);

} // namespace TextEditCommands
