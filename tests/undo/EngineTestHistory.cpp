/*
 * Checks what is left of the undo and redo histories after one target's part of them is deleted.
 * Hand-made steps are written straight into the shared State() once the engine has started, a
 * deletion runs on a window, pane or control, and the keys left in undoDicts and redoDicts are
 * compared. A poll with CheckForUndos() after DeleteUndos() shows whether a pending edit was
 * absorbed or still waits. The timer test runs the history operations in both timer modes.
 */
#include "EngineFakes.h"

#include "undo/PalimpsestState.h"

using namespace PalimpsestInternals;

namespace {

// Entries keep the order of the keys, which the tests rely on when they read step[0]. A window may
// be a key as well as a control.
UndoStep StepOf(std::initializer_list<QObject*> keys)
{
    UndoStep step;
    for (QObject* key : keys)
        step.append({key, UndoDict{{"Value", "0"}}});
    return step;
}

} // namespace

TEST_F(EngineTest, DroppingAWindowsOrPanesHistoryKeepsEveryOtherAndMakesPendingEditsTheBaseline)
{
    FakeWindow* window = AddWindow("w");
    FakeWindow* other = AddWindow("other");
    auto* pane = new FakeContainer(window, "Pane");
    auto* field = new FakeControl(pane, "f", "1");
    auto* beside = new FakeControl(window, "b", "1");
    auto* otherField = new FakeControl(other, "o", "1");
    Start();
    const struct
    {
        const char* name;
        QObject* target;
        QList<QObject*> undoKept;
        QList<QObject*> redoKept;
    } cases[] = {
        {"window", window, {otherField}, {otherField}},
        // A pane loads another entry: only its own history goes.
        {"pane", pane, {otherField, beside}, {otherField, beside}},
    };
    // Both cases share the controls, so field grows to 1pending and then 1pendingpending, and the
    // second case starts from the baseline the first one left.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        State().undoDicts = {StepOf({otherField}), StepOf({field}), StepOf({beside}), StepOf({window})};
        State().redoDicts = {StepOf({field}), StepOf({otherField}), StepOf({beside})};
        field->value += "pending";

        Palimpsest::DeleteUndos(c.target);
        QList<QObject*> undone;
        for (const UndoStep& step : State().undoDicts)
            undone.append(step[0].key);
        QList<QObject*> redone;
        for (const UndoStep& step : State().redoDicts)
            redone.append(step[0].key);
        // In the window case this entry is not filtered out, so there it must be gone.
        if (c.target == pane) // the window's own entry is no step of the pane
            undone.removeAll(window);
        EXPECT_EQ(undone, c.undoKept);
        EXPECT_EQ(redone, c.redoKept) << "a pending edit recorded here takes no other redo step";
        // Counted after the deletion, so an unchanged count proves that field's pending text was
        // not left for the poll to find.
        const qsizetype steps = State().undoDicts.size();
        CheckForUndos();
        EXPECT_EQ(State().undoDicts.size(), steps) << "the pending edit is the new baseline";
    }
    // other was never edited; its flag comes from the hand-made otherField step that outlived both
    // deletions.
    EXPECT_TRUE(other->contentsChanged) << "the flags are recomputed";
}

TEST_F(EngineTest, DroppingAControlsHistoryKeepsTheOtherEntriesOfItsSteps)
{
    FakeWindow* window = AddWindow("w");
    auto* field = new FakeControl(window, "f", "1");
    auto* other = new FakeControl(window, "o", "1");
    Start();
    State().undoDicts = {StepOf({field}), StepOf({field, other})};
    State().redoDicts = {StepOf({other, field}), StepOf({field})};
    field->value = "new";
    // Steps holding field alone vanish, while shared ones shrink to other, so two steps in each
    // history become one.
    Palimpsest::DeleteUndos(field);
    ASSERT_EQ(State().undoDicts.size(), 1);
    ASSERT_EQ(State().undoDicts[0].size(), 1);
    EXPECT_EQ(State().undoDicts[0][0].key, other);
    ASSERT_EQ(State().redoDicts.size(), 1);
    EXPECT_EQ(State().redoDicts[0][0].key, other);
    CheckForUndos();
    EXPECT_EQ(State().undoDicts.size(), 1) << "the control's present state is its new baseline";
}

TEST_F(EngineTest, HistoryOperationsLeaveTheTimerInTheModeTheyFound)
{
    FakeWindow* window = AddWindow("w");
    auto* field = new FakeControl(window, "f", "1");
    for (bool running : {false, true}) {
        SCOPED_TRACE(running ? "running" : "stopped");
        // Init takes effect once, so each timer mode needs a reset before it.
        PalimpsestInternals::ResetForTests();
        Palimpsest::Init(running ? 1000 : -1);
        // No field is edited, so Undo and Redo run here with nothing to take.
        const QList<std::function<void()>> operations{[&] { Palimpsest::DeleteUndos(window); },
                                                      [&] { Palimpsest::DeleteUndos(field); },
                                                      [&] { Palimpsest::DeleteRedos(window); },
                                                      [&] { Palimpsest::DeleteRedos(field); },
                                                      [&] { Palimpsest::UpdateUndoStateNow(window); },
                                                      [] { Undo(); },
                                                      [] { Redo(); }};
        for (const auto& operation : operations) {
            operation();
            EXPECT_EQ(TimerIsRunning(), running);
        }
    }
}

TEST_F(EngineTest, DroppingAWindowsRedoStepsTouchesNoUndoStep)
{
    FakeWindow* window = AddWindow("w");
    FakeWindow* other = AddWindow("other");
    auto* field = new FakeControl(window, "f", "1");
    auto* otherField = new FakeControl(other, "o", "1");
    Start();
    State().undoDicts = {StepOf({field})};
    State().redoDicts = {StepOf({field}), StepOf({otherField}), StepOf({otherField, field})};
    // The mixed step goes whole: trimming it, as DeleteUndos does for a control, would leave two
    // steps keyed by otherField instead of one.
    Palimpsest::DeleteRedos(window);
    EXPECT_EQ(State().undoDicts.size(), 1);
    ASSERT_EQ(State().redoDicts.size(), 1);
    EXPECT_EQ(State().redoDicts[0][0].key, otherField);
}
