/*
 * Forwards the public calls to the engine in PalimpsestInternals and holds no state of its own.
 * Two of the settings are written straight into the shared engine state, where the next poll picks
 * them up.
 */
#include "undo/Palimpsest.h"

#include "undo/PalimpsestInternals.h"
#include "undo/PalimpsestState.h"

namespace Palimpsest {

void Init(int periodMs)
{
    PalimpsestInternals::_initUndo(periodMs);
}

void IgnoreUndos(QObject* controlOrWindow, bool ignore)
{
    PalimpsestInternals::_IgnoreUndos(controlOrWindow, ignore);
}

void DeleteUndos(QObject* controlOrWindow)
{
    PalimpsestInternals::_DeleteUndos(controlOrWindow);
}

void DeleteRedos(QObject* controlOrWindow)
{
    PalimpsestInternals::_DeleteRedos(controlOrWindow);
}

void UpdateUndoStateNow(QObject* window, bool force)
{
    PalimpsestInternals::_UpdateUndoStateNow(window, force);
}

void CheckPendingChanges(QObject* window)
{
    PalimpsestInternals::CheckPendingChanges(window);
}

QString XML(QObject* window)
{
    return PalimpsestInternals::_XMLFromWindow(window);
}

void SavedState(QObject* window, const QString& snapshot)
{
    PalimpsestInternals::_SetSavedState(window, snapshot);
}

void RecomputeChangedFlags()
{
    // Starts the engine if nothing has done so yet; once it has started, this call and its period
    // have no effect.
    PalimpsestInternals::_initUndo(1000);
    PalimpsestInternals::SetChangedFlags();
}

void Close()
{
    PalimpsestInternals::Close();
}

void MonitorFrontWindowOnly(bool frontOnly)
{
    // Read by FindAllChanges at each poll, so it can be switched while the engine runs.
    PalimpsestInternals::State().monitorFrontWindowOnly = frontOnly;
}

void SetsContentsChangedFlags(bool sets)
{
    PalimpsestInternals::State().setsContentChangedFlags = sets;
}

} // namespace Palimpsest
