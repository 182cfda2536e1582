#pragma once

#include <QVariantMap>

#include <optional>

// A control, window or pane container that supplies its own undo state to the undo engine instead
// of being captured like a plain control of its kind. The engine keeps a deep copy of
// GetCurrentState's dictionary as the recorded state, asks CheckForStateChange on every poll whether
// the object moved away from it, and hands a recorded change back to SetCurrentState on Undo and
// Redo.
class Palimpsest_CustomUndo
{
public:
    virtual ~Palimpsest_CustomUndo() = default;

    // The object's state now, as a new dictionary.
    virtual QVariantMap CustomUndo_GetCurrentState() = 0;
    // Brings the object back to the state of a change record made by CheckForStateChange; isUndo
    // tells undo from redo. True when the object was restored.
    virtual bool CustomUndo_SetCurrentState(const QVariantMap& change, bool isUndo) = 0;
    // Empty (nullopt) when the object is still in the previous state; otherwise the change record:
    // previous with "UndoType" set to the text the Edit menu shows after "Undo " and "Redo ".
    virtual std::optional<QVariantMap> CustomUndo_CheckForStateChange(const QVariantMap& previous, bool isRedo) = 0;
};

// An object that wants to hear the Undo and Redo texts whenever the histories change.
class Palimpsest_StateChangedNotifier
{
public:
    virtual ~Palimpsest_StateChangedNotifier() = default;
    virtual void StateChangedNotifier_UndoChanged(const QString& text, bool canUndo) = 0;
    virtual void StateChangedNotifier_RedoChanged(const QString& text, bool canRedo) = 0;
};

// A window that decides for itself whether its content differs from what was saved last (the
// project window compares its project content with the content at load and at each save). The
// engine asks it instead of comparing snapshots or counting undo steps when it recomputes the
// window's changed flag.
class Palimpsest_SavedContent
{
public:
    virtual ~Palimpsest_SavedContent() = default;
    virtual bool ContentDiffersFromSaved() = 0;
};
