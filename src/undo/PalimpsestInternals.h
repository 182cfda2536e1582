#pragma once

#include "undo/UndoHost.h"

#include <QString>

// The undo engine's own operations, for the Edit menu items, the host and tests. The rest of the
// program uses Palimpsest.
namespace PalimpsestInternals {

// One poll: records every change of the polled windows as a step of its own.
void CheckForUndos();
// Undo and Redo of the frontmost window's newest step (the Edit menu's items).
void Undo();
void Redo();
// Refresh the items' texts and enabling; UndoMenuEnable polls first, so an edit made since the
// last tick is undoable at once.
void UndoMenuEnable();
void RedoMenuEnable();
// "Cannot Undo", "Undo", or "Undo " followed by the next step's "UndoType" (likewise for Redo).
QString GetUndoText();
QString GetRedoText();

// Whether the polling timer is running (a history operation leaves it in the mode it found).
bool TimerIsRunning();

// Back to the state of a process that has not started the engine: registries, histories, options
// and timer. For tests only; the program never calls it.
void ResetForTests();

} // namespace PalimpsestInternals
