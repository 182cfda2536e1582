#pragma once

#include <QString>

class QObject;

// The undo engine: application-wide Undo and Redo without the windows recording anything. Once a
// period it compares the tracked controls of the frontmost window with their recorded states and
// records each change as a step; it owns the Edit menu's Undo and Redo items and keeps every
// window's ContentsChanged flag. A "window" argument may also be a pane container; the host
// (UndoHost) tells windows and containers from controls.
namespace Palimpsest {

// Starts the engine once (later calls change nothing); the program passes 1000.
void Init(int periodMs);
// Excludes a control, or a window or container with all its controls, from tracking (false
// resumes it). Works before Init.
void IgnoreUndos(QObject* controlOrWindow, bool ignore);
// Window (or pane container): takes its present values as the recorded state and drops every undo
// and redo step of it; other windows and panes keep theirs. Control: takes its present state as the
// new baseline and drops its entries from all steps. Both recompute the changed flags.
void DeleteUndos(QObject* controlOrWindow);
// Drops redo steps of a window, or a control's entries in them.
void DeleteRedos(QObject* controlOrWindow);
// Compares the window's controls at once and records all their changes as one step (no flag).
void UpdateUndoStateNow(QObject* window, bool force = true);
// Records the window's pending changes as a poll would, one step per changed control, setting its
// changed flag as a poll does; used before the window is asked whether it has unsaved changes and when it stops
// being frontmost.
void CheckPendingChanges(QObject* window);
// The snapshot of the window's saveable state (an XML document as text), and its hand-over after a
// save, which recomputes the changed flags.
QString XML(QObject* window);
void SavedState(QObject* window, const QString& snapshot);
// Recomputes every open window's changed flag.
void RecomputeChangedFlags();
// Detaches the polling from the timer.
void Close();
void MonitorFrontWindowOnly(bool frontOnly);
void SetsContentsChangedFlags(bool sets);

} // namespace Palimpsest
