/*
 * Sets up the widgets' side of the undo engine: Install bundles four engine functions as callbacks
 * and hands them, with the two lookups for menus and windows, to a new WidgetUndoHost.
 */
#include "undo/widgets/QtUndoHost.h"

#include "undo/PalimpsestInternals.h"
#include "undo/widgets/WidgetUndoHost.h"

#include <memory>

namespace QtUndoHost {

void Install(std::function<QList<QMenu*>()> menus, std::function<QList<QWidget*>()> windows)
{
    UndoCommands commands;
    commands.Undo = &PalimpsestInternals::Undo;
    commands.Redo = &PalimpsestInternals::Redo;
    commands.UndoMenuEnable = &PalimpsestInternals::UndoMenuEnable;
    commands.RedoMenuEnable = &PalimpsestInternals::RedoMenuEnable;
    // The lookups go in as functions, not as lists, so windows opened later can be found too.
    UndoHost::Install(std::make_unique<WidgetUndoHost>(std::move(menus), std::move(windows), std::move(commands)));
}

void MarkContainer(QWidget* container, const QString& title)
{
    WidgetUndoHost::MarkContainer(container, title);
}

} // namespace QtUndoHost
