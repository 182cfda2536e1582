#pragma once

#include "undo/UndoHost.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>

class QTimer;

// The undo engine's module state and the operations its source files share. Not for the rest of
// the program (Palimpsest.h) nor the menu items (PalimpsestInternals.h).
namespace PalimpsestInternals {

// One tracked object's entry of a step: what puts it back, with its "UndoType". The QPointer goes
// null when the object is destroyed, so a new object at the same address is never taken for it.
struct StepEntry
{
    QPointer<QObject> key;
    UndoDict change;
};
// A step: one entry per tracked object, in the order the changes were found.
using UndoStep = QList<StepEntry>;

struct EngineState
{
    int inited = -1;
    int period = 1000;
    QTimer* undoTimer = nullptr;
    QMetaObject::Connection pollConnection;
    bool itemsInstalled = false;

    QHash<QObject*, UndoDict> currentState;
    QHash<QObject*, QPointer<QObject>> controlWindows;
    QList<QObject*> weakRefs; // every control met, in the order met; walked by the sweep
    QSet<QObject*> weakRefSet;
    QSet<QObject*> ignoredControls;
    QSet<QObject*> ignoredWindows;
    QHash<QObject*, QString> savedStates;
    QSet<QObject*> watched;      // objects whose destroyed() the engine listens to
    QList<QObject*> lastWindows; // the window list of the previous poll, to notice closed ones

    QList<UndoStep> undoDicts;
    QList<UndoStep> redoDicts;

    bool monitorFrontWindowOnly = true;
    bool setsContentChangedFlags = true;
    bool stateIsLocked = false;
    bool isRedo = false;
};
EngineState& State();

UndoHost& Host();

// Start, pausing, options.
void _initUndo(int periodMs);
bool TimerIsRunning();
void _PauseUndoChecking();
void _ResumeUndoChecking();
void _IgnoreUndos(QObject* target, bool ignore);
bool IsIgnored(QObject* object);
// A window (as opposed to a pane container inside one).
bool IsTopLevel(QObject* windowOrContainer);
void Close();

// Watches an object's destruction (once), so that it leaves every registry and step at once.
void Watch(QObject* object);

// Polling and recording.
using Changes = QList<StepEntry>;
Changes FindAllChanges();
Changes GetStateChanges(QObject* windowOrContainer, Changes accumulated);
void GetState(QObject* windowOrContainer);
void GetStateOfAllWindows();
void _UpdateUndoStateNow(QObject* window, bool force);
void CheckPendingChanges(QObject* window);
QObject* GetFrontmostWindow();
// One step per change, the redo steps of each change's window dropped, the windows flagged (a window
// that compares with its saved content is flagged when it differs).
void RecordSteps(const Changes& changes);

// Control form of capture and comparison, with the engine's generic checks.
std::optional<UndoDict> GetControlState(QObject* control);
std::optional<UndoDict> GetControlStateChanges(QObject* control);
bool SetControlState(QObject* control, const UndoDict& change);
void CloneTo(const UndoDict& source, UndoDict& target);

// Applying steps.
std::optional<UndoStep> SetStateOfAllWindows(const UndoStep& step, bool isUndo);

// History maintenance.
void _DeleteUndos(QObject* controlOrWindow);
void _DeleteRedos(QObject* controlOrWindow);
void ClearClosedControlsFromDictionaries();
bool isWindowOpen(QObject* control);
bool IsKeyOpen(QObject* key);
QObject* GetTopLevelWindow(QObject* control);
void ShowWindowForKey(QObject* key);
// A step holds a control of the window or container (the container: a control inside it).
bool CheckDictForUndos(QObject* windowOrContainer, const UndoStep& step);

// Menu texts and the next step.
std::optional<UndoStep> GetNextUndo(bool remove);
std::optional<UndoStep> GetNextRedo(bool remove);
void RunStateChangedInterfaces();
// Sets the items' texts and enabling without polling first.
void RefreshUndoItems();

// Saved-state snapshot and changed flags.
struct SnapshotEntry
{
    QString name;
    QVariant value;               // a control's state (a QVariantMap)
    QList<SnapshotEntry> members; // a pane container's entries
    bool isContainer = false;
};
using SnapshotDict = QList<SnapshotEntry>;
SnapshotDict XMLGetStateAsDict(QObject* windowOrContainer);
std::optional<UndoDict> XMLGetStateForSaving(QObject* control);
QString XMLDictToDoc(const SnapshotDict& dict);
QString _XMLFromWindow(QObject* window);
void _SetSavedState(QObject* window, const QString& snapshot);
void SetChangedFlags();
bool _HasUndos(QObject* window);

} // namespace PalimpsestInternals
