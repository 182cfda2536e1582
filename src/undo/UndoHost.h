#pragma once

#include "platform/Seam.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <optional>

class Palimpsest_CustomUndo;
class Palimpsest_StateChangedNotifier;
class Palimpsest_SavedContent;

// A StateDictionary (a control's recorded state) or a ChangeDictionary (what puts a control back,
// with its "UndoType"). Keys are always written with the same capitals, so a case-sensitive map
// serves. Values: QString, int, bool, QVariantList, QVariantMap, QByteArray, a null QVariant (a
// key present with no value), QPointer<QObject> (a radio button) and the capture layer's own value
// types (styled text).
using UndoDict = QVariantMap;

// What the undo engine needs of the windows and controls it watches. The engine itself works only
// through this interface, so its core runs without a window system (tests give it fake controls);
// the program installs the Qt widgets' implementation (QtUndoHost).
//
// Objects are identified by pointer; every object the host hands out is alive at that moment. The
// engine watches QObject::destroyed of everything it registers, so no registry or step keeps an
// object that has gone (a new object at the same address is never taken for the old one).
class UndoHost : public Seam<UndoHost>
{
public:
    virtual ~UndoHost() = default;
    static UndoHost& Fallback();

    // --- Windows -------------------------------------------------------------------------------
    // The open top-level windows, front to back (the frontmost first).
    virtual QList<QObject*> Windows() = 0;
    // Shown on screen (not hidden or minimised away); only visible windows are polled.
    virtual bool IsWindowVisible(QObject* window) = 0;
    // The window still exists and has not been closed.
    virtual bool IsWindowOpen(QObject* window) = 0;
    // Brings the window to the front.
    virtual void ShowWindow(QObject* window) = 0;
    virtual bool ContentsChanged(QObject* window) = 0;
    virtual void SetContentsChanged(QObject* window, bool changed) = 0;

    // --- Structure -----------------------------------------------------------------------------
    struct Member
    {
        QObject* object = nullptr;
        bool isContainer = false; // a pane container: its own members are walked in its place
    };
    // The controls and pane containers of a window or container, in child order, depth first; the
    // members of a nested container are not included (they come from Members of that container).
    virtual QList<Member> Members(QObject* windowOrContainer) = 0;
    // A window or a pane container (as opposed to a control).
    virtual bool IsWindowOrContainer(QObject* object) = 0;
    // The top-level window that holds a control or container, or null.
    virtual QObject* TopLevelWindow(QObject* object) = 0;
    // A control's name for the snapshot, and a container's title (empty: left out of snapshots).
    virtual QString ControlName(QObject* control) = 0;
    virtual QString ContainerTitle(QObject* container) = 0;
    // The control is not hidden itself (whether its pane is on screen does not matter).
    virtual bool IsControlVisible(QObject* control) = 0;

    // The interfaces an object implements, or null.
    virtual Palimpsest_CustomUndo* CustomUndo(QObject* object) = 0;
    virtual Palimpsest_StateChangedNotifier* Notifier(QObject* object) = 0;
    virtual Palimpsest_SavedContent* SavedContent(QObject* window) = 0;

    // --- Control state, by the control's kind ----------------------------------------------------
    // The engine has already checked visibility and its ignore lists, and handles custom-undo
    // objects itself. nullopt from CaptureControl: a kind that is not captured (the engine then
    // ignores the control for good).
    virtual std::optional<UndoDict> CaptureControl(QObject* control) = 0;
    // Compares the control with its recorded state; nullopt when unchanged. A change brings
    // recorded up to date in place. May throw: the engine treats a failure as "no change".
    virtual std::optional<UndoDict> CompareControl(QObject* control, UndoDict& recorded) = 0;
    // Puts the control back from a change (and brings it into view: its pane, its page, the
    // focus). False when nothing was done.
    virtual bool RestoreControl(QObject* control, const UndoDict& change) = 0;
    // The control's saveable state for the saved-state snapshot; nullopt or empty when none.
    virtual std::optional<UndoDict> SavingState(QObject* control) = 0;
    // The engine has dropped the control (its window closed or it was destroyed): the host drops
    // whatever it keeps about it (radio groups, switched-off native undo).
    virtual void ForgetControl(QObject* control) = 0;

    // --- Edit menu -----------------------------------------------------------------------------
    // Puts the engine's Undo and Redo items into the application's Edit menu (found by its text
    // "&Edit"), after removing items whose text holds "Undo" or "Redo". False without an Edit menu.
    virtual bool InstallUndoItems() = 0;
    virtual void SetUndoItem(const QString& text, bool enabled) = 0;
    virtual void SetRedoItem(const QString& text, bool enabled) = 0;
};
