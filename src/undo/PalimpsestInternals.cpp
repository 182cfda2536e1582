/*
 * Polls the controls of the windows on a timer, compares them with their last recorded states and
 * turns the differences into steps that Undo and Redo move between two lists. A poll runs from
 * CheckForUndos through GetStateChanges, which descends into containers, to RecordSteps.
 * ApplyHistory takes a step, lets SetStateOfAllWindows restore it and puts the inverse on the
 * opposite list. Everything shared lives in the one EngineState: _initUndo must have completed
 * before steps are recorded, and stateIsLocked keeps polls from recording what the engine itself
 * restores.
 */
#include "undo/PalimpsestInternals.h"

#include "undo/PalimpsestState.h"
#include "undo/Palimpsest_CustomUndo.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

namespace PalimpsestInternals {

namespace {

// Receives the destroyed() signals of everything the engine holds; deleting it drops them all.
QObject*& Guard()
{
    // Handed out by reference so that Watch can create the object on first use and ResetForTests
    // can clear it.
    static QObject* guard = nullptr;
    return guard;
}

void Forget(QObject* object)
{
    // Runs while the object is being destroyed, so the pointer serves as a lookup key and must not
    // be used as a control or window.
    EngineState& s = State();
    s.watched.remove(object);
    s.currentState.remove(object);
    s.controlWindows.remove(object);
    s.ignoredControls.remove(object);
    s.ignoredWindows.remove(object);
    s.savedStates.remove(object);
    s.lastWindows.removeAll(object);
    const bool wasControl = s.weakRefSet.remove(object);
    s.weakRefs.removeAll(object);
    for (QList<UndoStep>* history : {&s.undoDicts, &s.redoDicts}) {
        for (qsizetype i = history->size() - 1; i >= 0; --i) {
            UndoStep& step = (*history)[i];
            // Guarded pointers are cleared before destroyed() is sent, so the entries of this
            // object are already null here.
            step.removeIf([](const StepEntry& entry) { return entry.key.isNull(); });
            if (step.isEmpty())
                history->removeAt(i);
        }
    }
    if (wasControl)
        Host().ForgetControl(object);
}

// Restores the lock, the redo flag and the timer however an Undo or Redo ends.
class RestoreGuard
{
public:
    explicit RestoreGuard(bool resume) : mResume(resume) {}
    ~RestoreGuard()
    {
        // The lock goes before the timer is resumed, so no poll can start while the state is still
        // locked.
        State().stateIsLocked = false;
        State().isRedo = false;
        if (mResume)
            _ResumeUndoChecking();
    }
    RestoreGuard(const RestoreGuard&) = delete;
    RestoreGuard& operator=(const RestoreGuard&) = delete;

private:
    bool mResume;
};

class PauseGuard
{
public:
    // The previous timer state is remembered, so nested pauses do not restart the timer too early.
    PauseGuard() : mWasRunning(TimerIsRunning()) { _PauseUndoChecking(); }
    ~PauseGuard()
    {
        if (mWasRunning)
            _ResumeUndoChecking();
    }
    PauseGuard(const PauseGuard&) = delete;
    PauseGuard& operator=(const PauseGuard&) = delete;

private:
    bool mWasRunning;
};

void AddChange(Changes& changes, QObject* key, const UndoDict& change)
{
    // Keeps one entry per key: a later change replaces the earlier one in the same position.
    for (StepEntry& entry : changes) {
        if (entry.key == key) {
            entry.change = change;
            return;
        }
    }
    changes.append({QPointer<QObject>(key), change});
}

void RegisterControl(QObject* control)
{
    EngineState& s = State();
    // The two registrations are checked separately because isWindowOpen can erase the window
    // mapping alone; the control is then mapped again while staying in the list.
    if (!s.controlWindows.contains(control)) {
        Watch(control);
        s.controlWindows.insert(control, QPointer<QObject>(GetTopLevelWindow(control)));
    }
    if (!s.weakRefSet.contains(control)) {
        Watch(control);
        s.weakRefSet.insert(control);
        s.weakRefs.append(control);
    }
}

// The state of every visible window that is not ignored (or of the frontmost one only).
Changes ChangesOfWindows(bool frontOnly)
{
    Changes changes;
    if (frontOnly) {
        if (QObject* front = GetFrontmostWindow())
            changes = GetStateChanges(front, changes);
        return changes;
    }
    // Hidden and ignored windows need no test here, since GetStateChanges returns the accumulated
    // changes untouched for them.
    for (QObject* window : Host().Windows())
        changes = GetStateChanges(window, changes);
    return changes;
}

// Records what changed since the last poll in every window, so that a snapshot of all windows that
// follows absorbs nothing the user did.
void RecordPendingChangesOfAllWindows()
{
    if (State().stateIsLocked)
        return;
    RecordSteps(ChangesOfWindows(false));
}

// The shared course of Undo and Redo: record what is pending, restore one step, store its inverse
// in the opposite list, then take new baselines. Recording first makes an edit since the last poll
// a step of its own, so Undo takes back that edit first, and for Redo it drops the window's redo
// steps.
template <typename TakeNext> void ApplyHistory(bool isRedo, TakeNext takeNext)
{
    _initUndo(1000);
    EngineState& s = State();
    s.isRedo = isRedo;
    // Created before the pause, because it has to see whether the timer was running.
    RestoreGuard restore(TimerIsRunning());
    _PauseUndoChecking();
    RecordPendingChangesOfAllWindows();
    QList<UndoStep>& from = isRedo ? s.redoDicts : s.undoDicts;
    if (!from.isEmpty()) {
        s.stateIsLocked = true;
        // A step that yields no inverse, for instance because its control has closed, is used up
        // and the next one is tried, so that one command does not end without effect while usable
        // steps remain.
        while (!from.isEmpty()) {
            std::optional<UndoStep> step = takeNext();
            if (!step)
                break;
            if (std::optional<UndoStep> inverse = SetStateOfAllWindows(*step, !isRedo)) {
                (isRedo ? s.undoDicts : s.redoDicts).append(*inverse);
                break;
            }
        }
    }
    SetChangedFlags();
    s.stateIsLocked = false;
    s.isRedo = false;
    // Restoring one control may alter others. Taking all present values as baselines keeps the
    // next poll from recording those side effects as the user's changes.
    GetStateOfAllWindows();
    RefreshUndoItems();
    RunStateChangedInterfaces();
}

} // namespace

EngineState& State()
{
    static EngineState state;
    return state;
}

UndoHost& Host()
{
    return UndoHost::Current();
}

bool IsTopLevel(QObject* windowOrContainer)
{
    QObject* window = Host().TopLevelWindow(windowOrContainer);
    // An object for which the host finds no top-level window counts as one itself.
    return !window || window == windowOrContainer;
}

void Watch(QObject* object)
{
    // One connection per object is enough, however often it is registered.
    if (!object || State().watched.contains(object))
        return;
    if (!Guard())
        Guard() = new QObject;
    State().watched.insert(object);
    QObject::connect(object, &QObject::destroyed, Guard(), [object] { Forget(object); });
}

void _initUndo(int periodMs)
{
    EngineState& s = State();
    // inited is -1 before the start, 0 during the setup and 1 when ready. Any value but -1 ends
    // the call, so the many functions that start the engine on demand can call this freely, even
    // from within the setup.
    if (s.inited != -1)
        return;
    s.inited = 0;
    if (!s.undoTimer) {
        s.undoTimer = new QTimer;
        s.period = periodMs;
        // With a negative period the timer exists but is not started here, so changes are recorded
        // only by explicit calls.
        if (periodMs >= 0)
            s.undoTimer->setInterval(periodMs);
        s.pollConnection = QObject::connect(s.undoTimer, &QTimer::timeout, [] { CheckForUndos(); });
        s.itemsInstalled = Host().InstallUndoItems();
        // Must be set before the calls below, which reach functions that do nothing until the
        // engine is ready.
        s.inited = 1;
        if (periodMs >= 0)
            s.undoTimer->start();
        RecordPendingChangesOfAllWindows();
        // Gives the visible windows their first baselines; later changes are measured against
        // these.
        GetStateOfAllWindows();
        RefreshUndoItems();
    }
}

bool TimerIsRunning()
{
    return State().undoTimer && State().undoTimer->isActive();
}

void _PauseUndoChecking()
{
    _initUndo(1000);
    if (State().inited > 0)
        State().undoTimer->stop();
}

void _ResumeUndoChecking()
{
    _initUndo(1000);
    if (State().inited > 0)
        State().undoTimer->start();
}

void _IgnoreUndos(QObject* target, bool ignore)
{
    if (!target)
        return;
    EngineState& s = State();
    // Windows and containers go into one set and controls into another, but IsIgnored looks in
    // both.
    QSet<QObject*>& registry = Host().IsWindowOrContainer(target) ? s.ignoredWindows : s.ignoredControls;
    if (ignore) {
        Watch(target);
        registry.insert(target);
    } else {
        // Removed from both sets, whichever the target was put in. This also lifts the exclusion
        // GetControlState sets for a kind that is not captured, so such a control is tried once
        // more.
        s.ignoredWindows.remove(target);
        s.ignoredControls.remove(target);
    }
}

bool IsIgnored(QObject* object)
{
    return State().ignoredControls.contains(object) || State().ignoredWindows.contains(object);
}

void Close()
{
    // Only the connection is cut. The timer may go on running, and explicit calls such as
    // CheckPendingChanges still record.
    if (State().pollConnection)
        QObject::disconnect(State().pollConnection);
}

// --- Polling -----------------------------------------------------------------------------------

QObject* GetFrontmostWindow()
{
    // The first visible window in the host's list counts as frontmost, so the order of that list
    // matters.
    for (QObject* window : Host().Windows()) {
        if (window && Host().IsWindowVisible(window))
            return window;
    }
    return nullptr;
}

void CloneTo(const UndoDict& source, UndoDict& target)
{
    // Merges: keys that the source lacks keep their value in the target.
    for (auto it = source.cbegin(); it != source.cend(); ++it)
        target.insert(it.key(), it.value());
}

std::optional<UndoDict> GetControlState(QObject* control)
{
    // No state here means "not now": the control may be ignored or hidden for the moment and is
    // not excluded by this.
    if (!control || IsIgnored(control) || !Host().IsControlVisible(control))
        return std::nullopt;
    std::optional<UndoDict> state;
    try {
        // A control with its own undo support goes before the built-in capture.
        if (Palimpsest_CustomUndo* custom = Host().CustomUndo(control))
            return custom->CustomUndo_GetCurrentState();
        state = Host().CaptureControl(control);
    } catch (...) {
        // Tried again at the next poll; a timer must not end the program.
        return std::nullopt;
    }
    // Reached only when the capture ended normally without a state, not after an exception.
    if (!state) {
        // A kind that is not captured is never looked at again.
        Watch(control);
        State().ignoredControls.insert(control);
    }
    return state;
}

std::optional<UndoDict> GetControlStateChanges(QObject* control)
{
    // Has to come first, since isWindowOpen answers from the mapping made here.
    RegisterControl(control);
    EngineState& s = State();
    if (!isWindowOpen(control) || !Host().IsControlVisible(control) || IsIgnored(control))
        return std::nullopt;
    // Without a baseline there is nothing to compare; GetStateChanges takes the first one.
    auto recorded = s.currentState.find(control);
    if (recorded == s.currentState.end())
        return std::nullopt;
    // One faulty control must not stop the poll, nor end the program from a timer.
    try {
        if (Palimpsest_CustomUndo* custom = Host().CustomUndo(control)) {
            std::optional<QVariantMap> change = custom->CustomUndo_CheckForStateChange(*recorded, s.isRedo);
            // No change leaves the baseline as it was, unlike an empty change, which still updates
            // it below but is not recorded.
            if (!change)
                return std::nullopt;
            UndoDict result = *change;
            const QVariantMap present = custom->CustomUndo_GetCurrentState();
            // Looked up again because the control's own code has run since and may have altered
            // the map, which would invalidate the iterator.
            recorded = s.currentState.find(control);
            if (recorded != s.currentState.end())
                CloneTo(present, *recorded);
            if (result.isEmpty())
                return std::nullopt;
            return result;
        }
        // The comparison works on a copy that is written back afterwards, so an exception halfway
        // leaves the baseline whole.
        UndoDict working = *recorded;
        std::optional<UndoDict> change = Host().CompareControl(control, working);
        recorded = s.currentState.find(control);
        if (recorded != s.currentState.end())
            *recorded = working;
        return change;
    } catch (...) {
        return std::nullopt;
    }
}

bool SetControlState(QObject* control, const UndoDict& change)
{
    // The same conditions as for reading a state: what cannot be captured now is not restored
    // either.
    if (!control || IsIgnored(control) || !Host().IsControlVisible(control))
        return false;
    try {
        return Host().RestoreControl(control, change);
    } catch (...) {
        return false;
    }
}

Changes GetStateChanges(QObject* windowOrContainer, Changes accumulated)
{
    EngineState& s = State();
    // While a step is being restored nothing is collected, and what the caller had gathered so far
    // is handed back unchanged.
    if (s.stateIsLocked || !windowOrContainer)
        return accumulated;
    UndoHost& host = Host();
    // Pane containers are polled whether or not their pane is on screen; only windows must be visible.
    if (IsTopLevel(windowOrContainer) && !host.IsWindowVisible(windowOrContainer))
        return accumulated;
    if (IsIgnored(windowOrContainer))
        return accumulated;

    // A window or container with its own undo support is handled as a whole under its own key; its
    // members are not visited.
    if (Palimpsest_CustomUndo* custom = host.CustomUndo(windowOrContainer)) {
        Watch(windowOrContainer);
        auto recorded = s.currentState.find(windowOrContainer);
        try {
            // The first visit only takes the baseline, so opening a window does not create a step.
            if (recorded == s.currentState.end()) {
                s.currentState.insert(windowOrContainer, custom->CustomUndo_GetCurrentState());
                return accumulated;
            }
            std::optional<QVariantMap> change = custom->CustomUndo_CheckForStateChange(*recorded, s.isRedo);
            if (!change)
                return accumulated;
            // The baseline moves on only after a change was found, and is replaced here, not
            // merged as for controls.
            s.currentState.insert(windowOrContainer, custom->CustomUndo_GetCurrentState());
            AddChange(accumulated, windowOrContainer, *change);
        } catch (...) {
        }
        return accumulated;
    }

    for (const UndoHost::Member& member : host.Members(windowOrContainer)) {
        QObject* object = member.object;
        if (!object || IsIgnored(object))
            continue;
        if (member.isContainer) {
            // The changes so far are passed down and come back extended, so nested panes end up in
            // the same list.
            accumulated = GetStateChanges(object, accumulated);
            continue;
        }
        RegisterControl(object);
        // A known control is compared. One met for the first time only gets its baseline, so a
        // control added at run time is not itself a change.
        if (s.currentState.contains(object)) {
            if (std::optional<UndoDict> change = GetControlStateChanges(object))
                AddChange(accumulated, object, *change);
        } else if (std::optional<UndoDict> state = GetControlState(object)) {
            s.currentState.insert(object, *state);
        }
    }
    return accumulated;
}

void GetState(QObject* windowOrContainer)
{
    // Overwrites the baselines without comparing, so a change not yet recorded is lost to the
    // history. _initUndo and ApplyHistory therefore record what is pending before they get here.
    EngineState& s = State();
    UndoHost& host = Host();
    if (!windowOrContainer || IsIgnored(windowOrContainer))
        return;
    if (IsTopLevel(windowOrContainer) && !host.IsWindowVisible(windowOrContainer))
        return;
    if (Palimpsest_CustomUndo* custom = host.CustomUndo(windowOrContainer)) {
        Watch(windowOrContainer);
        s.currentState.insert(windowOrContainer, custom->CustomUndo_GetCurrentState());
        return;
    }
    for (const UndoHost::Member& member : host.Members(windowOrContainer)) {
        QObject* object = member.object;
        if (!object || IsIgnored(object))
            continue;
        if (member.isContainer) {
            GetState(object);
            continue;
        }
        // A control that yields no state keeps its previous baseline.
        if (std::optional<UndoDict> state = GetControlState(object)) {
            Watch(object);
            s.currentState.insert(object, *state);
        }
        RegisterControl(object);
    }
}

void GetStateOfAllWindows()
{
    for (QObject* window : Host().Windows()) {
        if (window && !IsIgnored(window))
            GetState(window);
    }
}

Changes FindAllChanges()
{
    EngineState& s = State();
    // Both conditions give an empty list, which RecordSteps ignores.
    if (s.stateIsLocked || s.inited < 1)
        return {};
    return ChangesOfWindows(s.monitorFrontWindowOnly);
}

void RecordSteps(const Changes& changes)
{
    if (changes.isEmpty())
        return;
    EngineState& s = State();
    UndoHost& host = Host();
    for (const StepEntry& entry : changes) {
        if (!entry.key)
            continue;
        // Each entry becomes a step of its own: three controls changed within one period take
        // three Undo commands.
        s.undoDicts.append(UndoStep{entry});
        const bool isControl = !host.IsWindowOrContainer(entry.key);
        // A new change makes the redo steps of its own window obsolete, while those of other
        // windows stay. A control without a window passes null, which is ignored.
        _DeleteRedos(isControl ? GetTopLevelWindow(entry.key) : entry.key.data());
    }
    if (s.setsContentChangedFlags) {
        // Windows are gathered first so that one with several changed controls is asked and
        // flagged once.
        QList<QObject*> windows;
        for (const StepEntry& entry : changes) {
            // Only changes of controls set the flag here, not those recorded under a window or
            // container.
            if (!entry.key || host.IsWindowOrContainer(entry.key))
                continue;
            if (QObject* window = GetTopLevelWindow(entry.key); window && !windows.contains(window))
                windows.append(window);
        }
        for (QObject* window : std::as_const(windows)) {
            // A window that compares its content with the saved one decides: a change the user
            // took back by hand leaves it as saved, which a raised flag would deny for good.
            Palimpsest_SavedContent* content = host.SavedContent(window);
            host.SetContentsChanged(window, content ? content->ContentDiffersFromSaved() : true);
        }
    }
    // Follows the recording, because the texts are read from the updated lists.
    RefreshUndoItems();
    RunStateChangedInterfaces();
}

void CheckForUndos()
{
    EngineState& s = State();
    if (s.inited < 1)
        return;
    // A window that has gone since the last poll leaves its controls behind: sweep them.
    const QList<QObject*> windows = Host().Windows();
    // Not QList's own comparison: with one list empty it hands memcmp a null pointer.
    if (!std::equal(windows.cbegin(), windows.cend(), s.lastWindows.cbegin(), s.lastWindows.cend())) {
        // The sweep runs only when the window list has changed, which spares the usual poll a walk
        // over every control.
        ClearClosedControlsFromDictionaries();
        for (QObject* window : windows)
            Watch(window);
        s.lastWindows = windows;
    }
    RecordSteps(FindAllChanges());
}

void CheckPendingChanges(QObject* window)
{
    _initUndo(1000);
    if (State().inited < 1 || State().stateIsLocked || !window)
        return;
    // Looks at this window alone, whether or not it is in front, and goes through RecordSteps like
    // a poll.
    RecordSteps(GetStateChanges(window, {}));
}

void _UpdateUndoStateNow(QObject* window, bool /*force*/)
{
    _initUndo(1000);
    EngineState& s = State();
    if (s.inited < 1 || s.stateIsLocked)
        return;
    // Resumes the timer on leaving, if it was running before.
    PauseGuard pause;
    const Changes changes = GetStateChanges(window, {});
    // All changes are gathered into one step, so a single Undo takes them back together. Three
    // changed controls give one step here and three in RecordSteps.
    UndoStep step;
    for (const StepEntry& entry : changes) {
        if (entry.key)
            step.append(entry);
    }
    if (!step.isEmpty()) {
        // Clears the redo list as a whole, whereas RecordSteps drops the steps window by window.
        // Nothing is cleared when no change was found.
        s.redoDicts.clear();
        s.undoDicts.append(step);
    }
}

// --- Applying steps ----------------------------------------------------------------------------

std::optional<UndoStep> SetStateOfAllWindows(const UndoStep& step, bool isUndo)
{
    EngineState& s = State();
    UndoHost& host = Host();
    // Collects the way back while the step is being restored; the caller stores it in the opposite
    // list.
    UndoStep inverse;
    for (const StepEntry& entry : step) {
        QObject* key = entry.key;
        // Entries of closed objects are skipped, and the rest of the step is still applied.
        if (!key || !IsKeyOpen(key))
            continue;
        if (Palimpsest_CustomUndo* custom = host.CustomUndo(key)) {
            try {
                // Taken before the restore, because comparing the restored control with it gives
                // the inverse. If the baseline was "b" and the step brings back "a", the inverse
                // leads to "b" again.
                const QVariantMap before = s.currentState.value(key);
                if (!custom->CustomUndo_SetCurrentState(entry.change, isUndo))
                    continue;
                if (host.IsWindowOrContainer(key)) {
                    QObject* window = host.TopLevelWindow(key);
                    host.ShowWindow(window ? window : key);
                } else {
                    ShowWindowForKey(key);
                }
                std::optional<QVariantMap> back = custom->CustomUndo_CheckForStateChange(before, isUndo);
                // The control's own code has run and may have destroyed it. The plain pointer
                // would not show that, but the guarded one in the entry does, so it is tested
                // before key is used again.
                if (!entry.key)
                    continue;
                if (back && !back->isEmpty())
                    inverse.append({entry.key, *back});
                s.currentState.insert(key, custom->CustomUndo_GetCurrentState());
            } catch (...) {
                // A failed restore adds nothing to the inverse; the program goes on.
            }
            continue;
        }
        // Without its own undo support a window or container has no state to restore.
        if (host.IsWindowOrContainer(key))
            continue;
        if (!SetControlState(key, entry.change) || !entry.key)
            continue;
        ShowWindowForKey(key);
        // The baseline still holds the values from before the restore, so the ordinary comparison
        // yields the inverse. Taking the fresh state first would leave no difference to find.
        if (std::optional<UndoDict> back = GetControlStateChanges(key))
            inverse.append({entry.key, *back});
        if (!entry.key)
            continue;
        // Replaces the baseline with what the control really shows now, so the next poll sees no
        // change.
        if (std::optional<UndoDict> fresh = GetControlState(key))
            s.currentState.insert(key, *fresh);
    }
    // An object restored early may have been destroyed by a later entry of the same step.
    inverse.removeIf([](const StepEntry& e) { return e.key.isNull(); });
    // No inverse tells ApplyHistory that the step had no effect and that it should try the next
    // one.
    if (inverse.isEmpty())
        return std::nullopt;
    return inverse;
}

void Undo()
{
    // The step is taken off its list before it is applied, so one that cannot be restored is not
    // met again.
    ApplyHistory(false, [] { return GetNextUndo(true); });
}

void Redo()
{
    ApplyHistory(true, [] { return GetNextRedo(true); });
}

void ResetForTests()
{
    EngineState& s = State();
    // Goes first, so that objects destroyed later no longer reach Forget and the new state.
    delete Guard();
    Guard() = nullptr;
    // Deleted before the state is replaced, as the state holds the pointer to it; the poll
    // connection ends with it.
    delete s.undoTimer;
    s = EngineState();
}

} // namespace PalimpsestInternals
