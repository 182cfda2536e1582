#pragma once

class QContextMenuEvent;
class QKeyEvent;
class QObject;
class QWidget;

// Text fields keep an undo of their own that cannot be switched off: their Ctrl+Z and context
// menu are taken from them so that undo is always the engine's.
namespace TextUndoKeys {

enum class Key { None, Undo, Redo };
Key KeyOf(const QKeyEvent* event);

// A text field (also a list cell's editor), an editable combo box or a text area.
bool IsTextControl(const QObject* object);

// The text control whose context menu an event to this object opens (a text area's menu is asked
// for on its viewport), or null.
QWidget* ContextMenuControl(QObject* object);
// Shows the control's standard menu without its Undo and Redo items; false when the control
// shows a menu of its own.
bool ShowContextMenu(QWidget* control, const QContextMenuEvent* event);

} // namespace TextUndoKeys
