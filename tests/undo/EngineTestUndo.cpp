/*
 * Checks full undo and redo cycles. Undo and Redo first record pending edits as steps, then take
 * the newest step of the front window, restore its controls while stateIsLocked is set, and give
 * the other history a step when the restore changed something. The tests edit fake controls, run
 * these operations and read the control values, the menu texts and the shared State(). Closed
 * windows and destroyed controls are covered too, since their entries must leave the histories and
 * registries.
 */
#include "EngineFakes.h"

#include "undo/PalimpsestState.h"

using namespace PalimpsestInternals;

TEST_F(EngineTest, UndoRecordsThePendingEditThenUndoesItAndRedoPutsItBack)
{
    FakeWindow* window = AddWindow("w");
    auto* field = new FakeControl(window, "field", "");
    Start();
    field->value = "abc"; // no poll between the typing and Undo
    Undo();
    EXPECT_EQ(field->value, "");
    EXPECT_TRUE(host->shown.contains(window));
    EXPECT_EQ(GetUndoText(), "Cannot Undo");
    EXPECT_EQ(GetRedoText(), "Redo Typing");
    EXPECT_FALSE(State().stateIsLocked);

    // The restore also updates the recorded state; otherwise this poll would see abc turn into an
    // empty text and make a step of it.
    CheckForUndos();
    EXPECT_TRUE(State().undoDicts.isEmpty()) << "the restore is not taken for a new change";

    Redo();
    EXPECT_EQ(field->value, "abc");
    EXPECT_EQ(GetUndoText(), "Undo Typing");
    EXPECT_EQ(GetRedoText(), "Cannot Redo");
    EXPECT_EQ(host->undoItem, "Undo Typing");
    EXPECT_TRUE(host->undoEnabled);
    EXPECT_EQ(host->redoItem, "Cannot Redo");
    EXPECT_FALSE(host->redoEnabled);
}

TEST_F(EngineTest, UndoTakesTheFrontWindowsNewestStepOnly)
{
    auto [front, back, frontField, backField] = AddTwoWindows();
    Start();
    frontField->value = "2";
    CheckForUndos();
    // Polls cover the front window, so back must be raised for its edit to become a step, which
    // then lies above the front window's.
    host->BringToFront(back);
    backField->value = "2";
    CheckForUndos();
    host->BringToFront(front);
    // A newer step of the window behind stands above the front window's older one.
    Undo();
    EXPECT_EQ(frontField->value, "1");
    EXPECT_EQ(backField->value, "2");
    EXPECT_EQ(State().undoDicts.size(), 1);
}

TEST_F(EngineTest, AStepUsedUpWithoutEffectGivesWayToTheNextOne)
{
    FakeWindow* window = AddWindow("w");
    auto* first = new FakeControl(window, "first", "1");
    auto* stubborn = new FakeControl(window, "stubborn", "1");
    auto* same = new FakeControl(window, "same", "1");
    Start();
    first->value = "2";
    CheckForUndos();
    stubborn->value = "2";
    CheckForUndos();
    same->value = "2";
    CheckForUndos();
    stubborn->restoreFails = true;
    // A step whose values the control already has: restoring leaves no difference.
    State().undoDicts.last()[0].change.insert("Value", "2");

    // One call goes through all three steps, newest first: same has no difference to restore,
    // stubborn refuses, and first goes from 2 back to 1. The two without effect are discarded and
    // leave nothing to redo.
    Undo();
    EXPECT_EQ(first->value, "1");
    EXPECT_EQ(stubborn->value, "2");
    EXPECT_TRUE(State().undoDicts.isEmpty());
    ASSERT_EQ(State().redoDicts.size(), 1);
    EXPECT_EQ(State().redoDicts[0][0].key, first);
}

TEST_F(EngineTest, ANewEditAfterUndoLeavesNothingToRedo)
{
    FakeWindow* window = AddWindow("w");
    auto* field = new FakeControl(window, "field", "a");
    Start();
    field->value = "ab";
    Undo();
    field->value = "ax";
    // Redo records ax as a step before it looks for one to redo, and a new step drops the window's
    // redo steps, so ab is gone.
    Redo();
    EXPECT_EQ(field->value, "ax");
    EXPECT_EQ(GetRedoText(), "Cannot Redo");
}

TEST_F(EngineTest, AFailingRestoreOrComparisonNeverLeavesTheEngineLocked)
{
    FakeWindow* window = AddWindow("w");
    auto* faulty = new FakeControl(window, "faulty", "1");
    auto* good = new FakeControl(window, "good", "1");
    Palimpsest::Init(1000);

    faulty->value = "2";
    CheckForUndos();
    faulty->throwOnRestore = true;
    // The failure stays inside Undo, and the lock, the redo mode and the timer are put back all
    // the same.
    Undo();
    EXPECT_FALSE(State().stateIsLocked);
    EXPECT_FALSE(State().isRedo);
    EXPECT_TRUE(TimerIsRunning());
    EXPECT_TRUE(State().redoDicts.isEmpty());

    // A comparison that fails gives no change for that control; the others are still compared.
    faulty->throwOnCompare = true;
    faulty->value = "3";
    good->value = "2";
    CheckForUndos();
    // A single step also shows that Undo used up faulty's own, although its restore failed.
    ASSERT_EQ(State().undoDicts.size(), 1);
    EXPECT_EQ(State().undoDicts[0][0].key, good);
}

TEST_F(EngineTest, MenuTextsFollowTheFrontWindowsNextStep)
{
    struct Case
    {
        const char* name;
        QString undoType; // empty: the change has none
        bool stepInFront;
        QString undoText;
        QString redoAfterUndo;
    };
    const QList<Case> cases{
        {"typing", "Typing", true, "Undo Typing", "Redo Typing"},
        {"list box change without a type", "", true, "Undo", "Redo"},
        {"custom text", "Checkbox Change", true, "Undo Checkbox Change", "Redo Checkbox Change"},
        {"only a window behind has steps", "Typing", false, "Cannot Undo", "Cannot Redo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PalimpsestInternals::ResetForTests();
        host->windows.clear();
        FakeWindow* front = AddWindow("front");
        FakeWindow* back = AddWindow("back");
        auto* field = new FakeControl(c.stepInFront ? front : back, "f", "1");
        field->undoType = c.undoType;
        Start();
        EXPECT_EQ(GetUndoText(), "Cannot Undo");
        // Without this the edit in back would not be polled, and the last case would not show that
        // another window's step stays out of the texts.
        Palimpsest::MonitorFrontWindowOnly(false);
        field->value = "2";
        UndoMenuEnable();
        RedoMenuEnable();
        EXPECT_EQ(host->undoItem, c.undoText);
        // A change without a type still enables the item, just with the bare text Undo.
        EXPECT_EQ(host->undoEnabled, c.undoText != "Cannot Undo");
        Undo();
        EXPECT_EQ(GetRedoText(), c.redoAfterUndo);
        EXPECT_EQ(host->redoItem, c.redoAfterUndo);
    }
}

TEST_F(EngineTest, ClosedWindowsLeaveTheHistoriesAtTheNextMenuRefresh)
{
    FakeWindow* open = AddWindow("open");
    FakeWindow* closing = AddWindow("closing");
    auto* kept = new FakeControl(open, "kept", "1");
    auto* gone = new FakeControl(closing, "gone", "1");
    auto* goneToo = new FakeControl(closing, "goneToo", "1");
    Start();
    State().undoDicts = {UndoStep{{gone, {{"Value", "0"}}}},
                         UndoStep{{gone, {{"Value", "0"}}}, {kept, {{"Value", "0"}}}}};
    State().redoDicts = {UndoStep{{goneToo, {{"Value", "0"}}}}};
    closing->open = false;
    // Asking for the text prunes the histories: the step for gone alone vanishes, and the shared
    // one keeps its entry for kept. The text is plain Undo because the hand-made change has no
    // UndoType.
    EXPECT_EQ(GetUndoText(), "Undo");
    EXPECT_EQ(GetRedoText(), "Cannot Redo");
    ASSERT_EQ(State().undoDicts.size(), 1);
    ASSERT_EQ(State().undoDicts[0].size(), 1);
    EXPECT_EQ(State().undoDicts[0][0].key, kept);
    EXPECT_TRUE(State().redoDicts.isEmpty());

    // The next poll notices the window has gone and drops its controls for the host as well.
    CheckForUndos();
    EXPECT_FALSE(State().currentState.contains(gone));
    EXPECT_FALSE(State().weakRefSet.contains(goneToo));
    EXPECT_TRUE(host->forgotten.contains(gone));
    EXPECT_TRUE(host->forgotten.contains(goneToo));
    EXPECT_FALSE(host->forgotten.contains(kept));
}

TEST_F(EngineTest, ADestroyedControlLeavesEveryRegistryAndStep)
{
    FakeWindow* window = AddWindow("w");
    auto* doomed = new FakeControl(window, "doomed", "1");
    auto* other = new FakeControl(window, "other", "1");
    Start();
    doomed->value = other->value = "2";
    Palimpsest::UpdateUndoStateNow(window); // one step holding both
    doomed->value = "3";
    CheckForUndos(); // a step holding only the doomed control
    // Placed after the last poll, since recording a step would drop the window's redo steps.
    State().redoDicts = {UndoStep{{doomed, {{"Value", "0"}}}}};
    QObject* address = doomed;
    delete doomed;

    // Cleanup is checked right after the delete, with no turn of the event loop between, so it
    // must happen during destruction.
    EXPECT_TRUE(host->forgotten.contains(address));
    const EngineState& s = State();
    for (bool held : {s.currentState.contains(address), s.controlWindows.contains(address),
                      s.weakRefSet.contains(address), s.weakRefs.contains(address), s.watched.contains(address)})
        EXPECT_FALSE(held);
    ASSERT_EQ(s.undoDicts.size(), 1);
    ASSERT_EQ(s.undoDicts[0].size(), 1);
    EXPECT_EQ(s.undoDicts[0][0].key, other);
    EXPECT_TRUE(s.redoDicts.isEmpty());

    // A new control, wherever it lives, is met for the first time: no step.
    auto* newcomer = new FakeControl(window, "newcomer", "x");
    // The allocator may give newcomer the address of doomed; a leftover entry would then be
    // compared with x and make a false step.
    CheckForUndos();
    EXPECT_EQ(s.undoDicts.size(), 1);
    newcomer->value = "y";
    Undo();
    EXPECT_EQ(newcomer->value, "x");
}

TEST_F(EngineTest, ChangesOfWindowsBehindBecomeStepsBeforeUndoRetakesEveryState)
{
    auto [front, back, frontField, backField] = AddTwoWindows();
    Start();
    frontField->value = "2";
    CheckForUndos();
    backField->value = "2"; // edited, then its window went behind before a poll
    // Undo takes a fresh state of every window, so backField's change from 1 to 2 must become a
    // step first, or it would vanish into the baseline and could not be undone.
    Undo();
    EXPECT_EQ(frontField->value, "1");
    EXPECT_TRUE(back->contentsChanged);
    host->BringToFront(back);
    EXPECT_EQ(GetUndoText(), "Undo Typing");
    Undo();
    EXPECT_EQ(backField->value, "1");
}
