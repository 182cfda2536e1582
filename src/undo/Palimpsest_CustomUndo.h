#pragma once

#include "support/PlistValue.h"

// A control that supplies its own undo state to the undo engine instead of being captured like a
// plain control of its kind. The engine keeps a deep copy of GetCurrentState's dictionary as the
// control's recorded state, asks CheckForStateChange on every poll whether the control moved away
// from it, and hands a recorded change back to SetCurrentState on Undo and Redo.
class Palimpsest_CustomUndo
{
public:
    virtual ~Palimpsest_CustomUndo() = default;

    // The control's state now, as a new dictionary.
    virtual PlistValue CustomUndo_GetCurrentState() = 0;
    // Brings the control back to state (a change record made by CheckForStateChange); isUndo tells
    // undo from redo. True when the control was restored. A state that is not a dictionary is a
    // failure (Failure is thrown).
    virtual bool CustomUndo_SetCurrentState(const PlistValue& state, bool isUndo) = 0;
    // Null when the control is still in the previous state; otherwise the change record: previous
    // with "UndoType" set to the text the Edit menu shows after "Undo " and "Redo ". A previous
    // state that is not a dictionary is a failure (Failure is thrown).
    virtual PlistValue CustomUndo_CheckForStateChange(const PlistValue& previous, bool isUndo) = 0;
};
