/*
 * Maintains the undo and redo lists once steps are in them: it drops the steps of windows,
 * controls and closed objects, finds the step to apply next, and derives the menu texts and
 * notifications from that. Both lists hold the newest step last and are shared by all windows, so
 * a step's window is found through the controlWindows map in the engine state. Dropping a
 * control's steps goes together with taking its present state as the new baseline, or the next
 * poll would record the difference again.
 */
#include "undo/PalimpsestInternals.h"

#include "undo/PalimpsestState.h"
#include "undo/Palimpsest_CustomUndo.h"
#include "undo/UndoKeys.h"

#include <QCoreApplication>
#include <QTimer>

namespace PalimpsestInternals {

namespace {

void RemoveEmptySteps(QList<UndoStep>& history)
{
    history.removeIf([](const UndoStep& step) { return step.isEmpty(); });
}

void RemoveKey(UndoStep& step, QObject* key)
{
    step.removeIf([key](const StepEntry& entry) { return entry.key.data() == key; });
}

// Removes the object's own entries, then every step that holds a control of it.
void DropStepsOfWindow(QList<UndoStep>& history, QObject* window)
{
    // Runs backwards so that removing a step does not shift the ones still to be visited.
    for (qsizetype i = history.size() - 1; i >= 0; --i) {
        UndoStep& step = history[i];
        RemoveKey(step, window);
        if (step.isEmpty() || CheckDictForUndos(window, step))
            history.removeAt(i);
    }
}

void DropStepsOfControl(QList<UndoStep>& history, QObject* control)
{
    // Only this control's entries go; a step shared with other controls survives with the rest.
    for (qsizetype i = history.size() - 1; i >= 0; --i)
        RemoveKey(history[i], control);
    RemoveEmptySteps(history);
}

void Rebaseline(QObject* control)
{
    // An ignored, hidden or failing control yields no state and keeps its old baseline.
    if (std::optional<UndoDict> state = GetControlState(control)) {
        Watch(control);
        State().currentState.insert(control, *state);
    }
}

// Entries of closed controls and windows leave the history, and the steps they leave empty.
void Prune(QList<UndoStep>& history)
{
    for (qsizetype i = history.size() - 1; i >= 0; --i) {
        UndoStep& step = history[i];
        for (qsizetype j = step.size() - 1; j >= 0; --j) {
            // The key is a guarded pointer, so it is null once its object has been destroyed.
            QObject* key = step[j].key;
            if (!key || !IsKeyOpen(key))
                step.removeAt(j);
        }
        if (step.isEmpty())
            history.removeAt(i);
    }
}

// The window of a step is that of its first entry. Steps of other windows are passed over but stay
// in place, which gives each window its own order within the one list: with steps for A, B, A and
// B in front, the middle one is returned. With remove false the step is only looked at.
std::optional<UndoStep> NextStep(QList<UndoStep>& history, bool remove)
{
    QObject* front = GetFrontmostWindow();
    if (!front)
        return std::nullopt;
    const EngineState& s = State();
    for (qsizetype i = history.size() - 1; i >= 0; --i) {
        const UndoStep& step = history[i];
        if (step.isEmpty() || !step.first().key)
            continue;
        auto window = s.controlWindows.constFind(step.first().key.data());
        if (window == s.controlWindows.constEnd() || window->data() != front)
            continue;
        // Copied before removeAt, which would invalidate the reference.
        UndoStep found = step;
        if (remove)
            history.removeAt(i);
        return found;
    }
    return std::nullopt;
}

QString ItemText(QList<UndoStep>& history, bool redo)
{
    _initUndo(1000);
    const QString verb = redo ? QStringLiteral("Redo") : QStringLiteral("Undo");
    // RefreshUndoItems, the menu enablers and the notifier compare against these exact texts to
    // tell whether the item is enabled, so they must change together.
    const QString cannot = redo ? QStringLiteral("Cannot Redo") : QStringLiteral("Cannot Undo");
    // Pruned first, so that a step whose controls have closed cannot keep the item enabled.
    Prune(history);
    if (history.isEmpty())
        return cannot;
    const std::optional<UndoStep> step = NextStep(history, false);
    if (!step)
        return cannot;
    // Only the first entry names the action. An UndoType of "Typing" gives "Undo Typing"; without
    // the key the bare verb is shown.
    const UndoDict& change = step->first().change;
    if (!change.contains(UndoKeys::kUndoType))
        return verb;
    return verb + QLatin1Char(' ') + change.value(UndoKeys::kUndoType).toString();
}

bool Contains(QObject* container, QObject* control)
{
    // Searches nested containers depth first.
    for (const UndoHost::Member& member : Host().Members(container)) {
        if (member.object == control)
            return true;
        if (member.isContainer && Contains(member.object, control))
            return true;
    }
    return false;
}

} // namespace

// --- History maintenance -------------------------------------------------------------------------

void _DeleteUndos(QObject* controlOrWindow)
{
    _initUndo(1000);
    // The engine is not ready while _initUndo is still setting it up, so a call arriving then does
    // nothing.
    if (State().inited < 1 || !controlOrWindow)
        return;
    EngineState& s = State();
    // Remembered so that a timer somebody else has stopped stays stopped afterwards.
    const bool wasRunning = TimerIsRunning();
    _PauseUndoChecking();
    if (Host().IsWindowOrContainer(controlOrWindow)) {
        // The recorded states take the present values; what changed is dropped with the rest of
        // the window's history, and no other window's redo steps go with it.
        GetStateChanges(controlOrWindow, {});
        DropStepsOfWindow(s.undoDicts, controlOrWindow);
        _DeleteRedos(controlOrWindow);
    } else {
        Rebaseline(controlOrWindow);
        DropStepsOfControl(s.undoDicts, controlOrWindow);
        _DeleteRedos(controlOrWindow);
    }
    if (wasRunning)
        _ResumeUndoChecking();
    // Flags and menu items come last because they reflect the history as it stands after the
    // removal.
    SetChangedFlags();
    RefreshUndoItems();
}

void _DeleteRedos(QObject* controlOrWindow)
{
    _initUndo(1000);
    if (State().inited < 1 || !controlOrWindow)
        return;
    EngineState& s = State();
    // For a window only its redo steps go. The baselines stay, which lets RecordSteps call this
    // after each recorded change.
    if (Host().IsWindowOrContainer(controlOrWindow)) {
        DropStepsOfWindow(s.redoDicts, controlOrWindow);
        return;
    }
    const bool wasRunning = TimerIsRunning();
    _PauseUndoChecking();
    // For a control the present state becomes the baseline here too, not just its redo entries
    // removed.
    Rebaseline(controlOrWindow);
    DropStepsOfControl(s.redoDicts, controlOrWindow);
    if (wasRunning)
        _ResumeUndoChecking();
}

void ClearClosedControlsFromDictionaries()
{
    EngineState& s = State();
    // A copy is walked because the loop body removes from the original list.
    const QList<QObject*> controls = s.weakRefs;
    for (QObject* control : controls) {
        // The set is asked again in case the control was forgotten since the copy was made.
        if (!s.weakRefSet.contains(control) || isWindowOpen(control))
            continue;
        s.currentState.remove(control);
        s.ignoredControls.remove(control);
        s.controlWindows.remove(control);
        s.weakRefSet.remove(control);
        s.weakRefs.removeAll(control);
        Host().ForgetControl(control);
    }
}

bool isWindowOpen(QObject* control)
{
    EngineState& s = State();
    auto entry = s.controlWindows.find(control);
    if (!control || entry == s.controlWindows.end())
        return false;
    QObject* window = entry->data();
    if (window && Host().IsWindowOpen(window))
        return true;
    // A dead mapping is erased as a side effect, so that RegisterControl looks the window up
    // afresh if the control is met again.
    s.controlWindows.erase(entry);
    return false;
}

bool IsKeyOpen(QObject* key)
{
    // Controls are judged by their recorded window, windows and containers by asking the host
    // directly.
    if (!Host().IsWindowOrContainer(key))
        return isWindowOpen(key);
    QObject* window = Host().TopLevelWindow(key);
    // A key without a top-level window is taken to be the window itself.
    return Host().IsWindowOpen(window ? window : key);
}

QObject* GetTopLevelWindow(QObject* control)
{
    return control ? Host().TopLevelWindow(control) : nullptr;
}

void ShowWindowForKey(QObject* key)
{
    auto entry = State().controlWindows.constFind(key);
    if (entry != State().controlWindows.constEnd() && !entry->isNull())
        Host().ShowWindow(entry->data());
}

bool CheckDictForUndos(QObject* windowOrContainer, const UndoStep& step)
{
    UndoHost& host = Host();
    const bool isWindow = IsTopLevel(windowOrContainer);
    for (const StepEntry& entry : step) {
        QObject* key = entry.key;
        if (!key || host.IsWindowOrContainer(key))
            continue;
        // A window owns a control when it is its top-level window; a container has to be searched
        // for it.
        if (isWindow) {
            QObject* window = host.TopLevelWindow(key);
            // Falls back on the window recorded at registration when the host no longer finds one.
            if (!window)
                window = State().controlWindows.value(key);
            if (window == windowOrContainer)
                return true;
        } else if (Contains(windowOrContainer, key)) {
            return true;
        }
    }
    return false;
}

// --- Menu items and notifiers --------------------------------------------------------------------

std::optional<UndoStep> GetNextUndo(bool remove)
{
    return NextStep(State().undoDicts, remove);
}

std::optional<UndoStep> GetNextRedo(bool remove)
{
    return NextStep(State().redoDicts, remove);
}

QString GetUndoText()
{
    return ItemText(State().undoDicts, false);
}

QString GetRedoText()
{
    return ItemText(State().redoDicts, true);
}

void RefreshUndoItems()
{
    if (!State().itemsInstalled)
        return;
    // Fetching a text also prunes its list, so refreshing the items cleans up the history.
    const QString undo = GetUndoText();
    Host().SetUndoItem(undo, undo != QLatin1String("Cannot Undo"));
    const QString redo = GetRedoText();
    Host().SetRedoItem(redo, redo != QLatin1String("Cannot Redo"));
}

void UndoMenuEnable()
{
    // Polls first, so that an edit made since the last timer tick is already offered when the menu
    // opens.
    CheckForUndos();
    if (!State().itemsInstalled)
        return;
    const QString text = GetUndoText();
    Host().SetUndoItem(text, text != QLatin1String("Cannot Undo"));
}

void RedoMenuEnable()
{
    if (!State().itemsInstalled)
        return;
    const QString text = GetRedoText();
    Host().SetRedoItem(text, text != QLatin1String("Cannot Redo"));
}

void RunStateChangedInterfaces()
{
    // Both texts are taken once, before any listener runs, so all listeners get the same values.
    const QString undo = GetUndoText();
    const QString redo = GetRedoText();
    const bool canUndo = undo != QLatin1String("Cannot Undo");
    const bool canRedo = redo != QLatin1String("Cannot Redo");
    QList<QObject*> listeners;
    // The application is told before the windows; listeners without a notifier are skipped.
    if (QCoreApplication* app = QCoreApplication::instance())
        listeners.append(app);
    listeners.append(Host().Windows());
    for (QObject* listener : listeners) {
        if (Palimpsest_StateChangedNotifier* notifier = listener ? Host().Notifier(listener) : nullptr) {
            notifier->StateChangedNotifier_UndoChanged(undo, canUndo);
            notifier->StateChangedNotifier_RedoChanged(redo, canRedo);
        }
    }
}

} // namespace PalimpsestInternals
