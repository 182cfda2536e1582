#pragma once

#include "undo/UndoHost.h"

#include <functional>

class QMenu;
class QWidget;

// The undo engine's view of the Qt widgets: top-level windows, pane containers, and the state of
// each kind of control (text fields, plain and styled text areas, combo boxes, pop-up menus, check
// boxes, radio buttons, sliders, project list boxes).
namespace QtUndoHost {

// Installs the widgets' host for the engine, and the filter that hands Ctrl+Z and Ctrl+Shift+Z in a
// text control (a text field's own undo cannot be switched off) to the engine. menus gives the
// application's top-level menus, where the Edit menu is looked for; windows gives the top-level
// windows front to back (Qt does not report the stacking order; the application keeps it).
void Install(std::function<QList<QMenu*>()> menus, std::function<QList<QWidget*>()> windows);

// Marks a widget as a pane container: its controls are walked as a group, and its title names the
// group in saved-state snapshots.
void MarkContainer(QWidget* container, const QString& title);

} // namespace QtUndoHost
