/*
 * Checks when an edited value becomes an undo step. The tests change fake controls directly,
 * trigger a poll, an immediate check or a timer tick, then read the shared State(): undoDicts and
 * redoDicts for steps, currentState for the recorded values that the next comparison uses. A poll
 * makes one step per changed control and covers the front window unless
 * MonitorFrontWindowOnly(false) is set, while UpdateUndoStateNow() puts a window's changes into
 * one step. A control must have been met once before a change in it can count.
 */
#include "EngineFakes.h"

#include "common/HangCeiling.h"
#include "undo/PalimpsestState.h"

#include <QTest>
#include <QTimer>

using namespace PalimpsestInternals;

namespace {

// Flattens the history in order, oldest step first, so step boundaries are lost; where they matter
// the tests check sizes as well.
QList<QObject*> KeysOf(const QList<UndoStep>& history)
{
    QList<QObject*> keys;
    for (const UndoStep& step : history) {
        for (const StepEntry& entry : step)
            keys << entry.key.data();
    }
    return keys;
}

} // namespace

TEST_F(EngineTest, APollRecordsOneStepPerChangedControlAndNothingAtFirstMeeting)
{
    FakeWindow* window = AddWindow("front");
    auto* name = new FakeControl(window, "name", "a");
    auto* pane = new FakeContainer(window, "Pane");
    auto* inPane = new FakeControl(pane, "inPane", "b");
    Start();
    CheckForUndos();
    EXPECT_TRUE(State().undoDicts.isEmpty());
    EXPECT_FALSE(window->contentsChanged);

    // A control that appears later is only recorded.
    auto* late = new FakeControl(pane, "late", "c");
    CheckForUndos();
    EXPECT_TRUE(State().undoDicts.isEmpty());

    name->value = "a1";
    inPane->value = "b1";
    late->value = "c1";
    CheckForUndos();
    ASSERT_EQ(State().undoDicts.size(), 3);
    for (const UndoStep& step : State().undoDicts)
        EXPECT_EQ(step.size(), 1);
    EXPECT_EQ(KeysOf(State().undoDicts), (QList<QObject*>{name, inPane, late}));
    // A step stores the value from before the edit, a and not a1, as that is what undo must put
    // back.
    EXPECT_EQ(State().undoDicts[0][0].change.value("Value"), "a");
    EXPECT_TRUE(window->contentsChanged);

    CheckForUndos();
    EXPECT_EQ(State().undoDicts.size(), 3) << "a second poll finds nothing new";
}

TEST_F(EngineTest, OnlyTheFrontWindowIsPolledUntilTheOptionIsOff)
{
    auto [front, back, frontField, backField] = AddTwoWindows();
    Start();

    // The edit is skipped, not lost: backField's recorded state stays at 1, so the first poll with
    // its window in front finds the difference.
    backField->value = "2";
    CheckForUndos();
    EXPECT_TRUE(State().undoDicts.isEmpty());
    EXPECT_FALSE(back->contentsChanged);

    host->BringToFront(back);
    CheckForUndos();
    EXPECT_EQ(KeysOf(State().undoDicts), QList<QObject*>{backField});

    Palimpsest::MonitorFrontWindowOnly(false);
    // frontField now lies behind, since back was raised, so this step depends on the option being
    // off.
    frontField->value = "2";
    CheckForUndos();
    EXPECT_EQ(KeysOf(State().undoDicts), (QList<QObject*>{backField, frontField}));

    // No visible window: nothing is polled.
    front->visible = back->visible = false;
    frontField->value = "3";
    CheckForUndos();
    EXPECT_EQ(State().undoDicts.size(), 2);
}

TEST_F(EngineTest, IgnoredWindowsAndControlsNeverEnterTheRecordedState)
{
    FakeWindow* ignoredWindow = AddWindow("about");
    FakeWindow* window = AddWindow("main");
    auto* inIgnored = new FakeControl(ignoredWindow, "x", "1");
    auto* ignoredField = new FakeControl(window, "secret", "1");
    auto* pane = new FakeContainer(window, "Log");
    auto* inIgnoredPane = new FakeControl(pane, "log", "1");
    auto* tracked = new FakeControl(window, "tracked", "1");
    // Exclusions made before the start stay in force.
    Palimpsest::IgnoreUndos(ignoredWindow, true);
    Palimpsest::IgnoreUndos(ignoredField, true);
    Palimpsest::IgnoreUndos(pane, true);
    Palimpsest::IgnoreUndos(tracked, false); // never ignored: nothing happens
    Start();
    // Both windows must be polled, so that a missing step is due to the exclusion and not to a
    // window being behind.
    Palimpsest::MonitorFrontWindowOnly(false);
    for (FakeControl* c : {inIgnored, ignoredField, inIgnoredPane, tracked})
        c->value = "2";
    CheckForUndos();
    EXPECT_EQ(KeysOf(State().undoDicts), QList<QObject*>{tracked});
    for (QObject* c :
         {static_cast<QObject*>(inIgnored), static_cast<QObject*>(ignoredField), static_cast<QObject*>(inIgnoredPane)})
        EXPECT_FALSE(State().currentState.contains(c));

    // Resuming a control compares it with its state from before (it had none: first meeting).
    Palimpsest::IgnoreUndos(ignoredField, false);
    CheckForUndos();
    EXPECT_EQ(State().undoDicts.size(), 1);
    ignoredField->value = "3";
    CheckForUndos();
    EXPECT_EQ(KeysOf(State().undoDicts), (QList<QObject*>{tracked, ignoredField}));
}

TEST_F(EngineTest, ControlsThatCannotBeCapturedOrAreHiddenMakeNoSteps)
{
    FakeWindow* window = AddWindow("w");
    auto* canvas = new FakeControl(window, "canvas", "1");
    canvas->capturable = false;
    auto* hidden = new FakeControl(window, "hidden", "1");
    hidden->visible = false;
    Start();
    // hidden changes from 1 to 2 before it is ever met. Once shown, 2 is its first recorded state
    // and there is nothing to compare it with.
    canvas->value = hidden->value = "2";
    CheckForUndos();
    EXPECT_TRUE(State().undoDicts.isEmpty());
    // The engine itself added canvas here; the test never called IgnoreUndos.
    EXPECT_TRUE(State().ignoredControls.contains(canvas));
    // A control shown for the first time is recorded without a step.
    hidden->visible = true;
    CheckForUndos();
    EXPECT_TRUE(State().undoDicts.isEmpty());
}

TEST_F(EngineTest, ANewStepDropsTheRedoStepsOfItsWindowOnly)
{
    auto [front, back, frontField, backField] = AddTwoWindows();
    Start();
    State().redoDicts = {UndoStep{{frontField, {{"Value", "0"}}}}, UndoStep{{backField, {{"Value", "0"}}}}};
    frontField->value = "2";
    // Recording the step for frontField discards the front window's redo steps, since they no
    // longer follow from its present content; backField's stays.
    CheckForUndos();
    EXPECT_EQ(KeysOf(State().redoDicts), QList<QObject*>{backField});
}

TEST_F(EngineTest, TheImmediateCheckRecordsOneStepAndClearsAllRedoSteps)
{
    FakeWindow* front = AddWindow("front");
    FakeWindow* back = AddWindow("back");
    auto* pane = new FakeContainer(back, "Pane");
    QList<FakeControl*> fields{new FakeControl(back, "a", "1"), new FakeControl(pane, "b", "1"),
                               new FakeControl(back, "c", "1")};
    auto* frontField = new FakeControl(front, "f", "1");
    Start();
    State().redoDicts = {UndoStep{{frontField, {{"Value", "0"}}}}};
    for (FakeControl* field : fields)
        field->value = "2";
    Palimpsest::UpdateUndoStateNow(back); // not frontmost: the option does not apply
    ASSERT_EQ(State().undoDicts.size(), 1);
    EXPECT_EQ(State().undoDicts[0].size(), 3);
    // Unlike a poll, this clears the redo steps of other windows too: frontField lies in front,
    // not in back.
    EXPECT_TRUE(State().redoDicts.isEmpty());
    EXPECT_FALSE(back->contentsChanged) << "the immediate check raises no flag";

    Palimpsest::UpdateUndoStateNow(back);
    EXPECT_EQ(State().undoDicts.size(), 1);

    // While a restore runs, nothing is recorded.
    fields[0]->value = "3";
    State().stateIsLocked = true;
    Palimpsest::UpdateUndoStateNow(back);
    CheckForUndos();
    State().stateIsLocked = false;
    EXPECT_EQ(State().undoDicts.size(), 1);
}

TEST_F(EngineTest, PendingChangesOfAWindowBehindAreRecordedLikeAPoll)
{
    FakeWindow* front = AddWindow("front");
    FakeWindow* back = AddWindow("back");
    auto* frontField = new FakeControl(front, "f", "1");
    auto* backA = new FakeControl(back, "a", "1");
    auto* backB = new FakeControl(back, "b", "1");
    Start();
    State().redoDicts = {UndoStep{{frontField, {{"Value", "0"}}}}, UndoStep{{backA, {{"Value", "0"}}}}};
    backA->value = backB->value = "2";
    // back is not in front, so an ordinary poll would skip these edits. This call takes them by a
    // poll's rules and not by those of UpdateUndoStateNow(), which would make one step.
    Palimpsest::CheckPendingChanges(back);
    EXPECT_EQ(State().undoDicts.size(), 2) << "one step per changed control";
    EXPECT_TRUE(back->contentsChanged);
    EXPECT_FALSE(front->contentsChanged);
    EXPECT_EQ(KeysOf(State().redoDicts), QList<QObject*>{frontField}) << "other windows keep their redo steps";
}

TEST_F(EngineTest, StartingTakesEffectOnceAndTheTimerPolls)
{
    FakeWindow* window = AddWindow("w");
    auto* field = new FakeControl(window, "f", "1");
    Palimpsest::Init(5);
    EXPECT_EQ(host->installCalls, 1);
    // Had this second call counted, -1 would have left the timer stopped.
    Palimpsest::Init(-1);
    EXPECT_EQ(host->installCalls, 1);
    EXPECT_TRUE(TimerIsRunning());
    field->value = "2";
    // qWaitFor runs the event loop, which the timer needs to fire; the test itself calls no poll.
    ASSERT_TRUE(QTest::qWaitFor([] { return State().undoDicts.size() == 1; }, HangCeilingMs));
    EXPECT_EQ(host->undoItem, "Undo Typing");
    EXPECT_TRUE(host->undoEnabled);

    // Closing detaches the poll; Undo still records and undoes the pending change.
    Palimpsest::Close();
    field->value = "3";
    int ticks = 0;
    // The timer keeps ticking after Close(), so three ticks show that an attached poll would have
    // had its chance to record the edit.
    QObject::connect(State().undoTimer, &QTimer::timeout, [&ticks] { ++ticks; });
    EXPECT_TRUE(QTest::qWaitFor([&ticks] { return ticks >= 3; }, HangCeilingMs));
    EXPECT_EQ(State().undoDicts.size(), 1);
    // Undo first records the change from 2 to 3 as a step and then takes it back, hence 2 and not
    // 1.
    Undo();
    EXPECT_EQ(field->value, "2");
}

TEST_F(EngineTest, AnyOperationStartsTheEngineWithoutAnEditMenu)
{
    host->hasEditMenu = false;
    FakeWindow* window = AddWindow("w");
    auto* field = new FakeControl(window, "f", "1");
    // There is no Start() here: this first call starts the engine, and 1 becomes the recorded
    // state without a step.
    Palimpsest::UpdateUndoStateNow(window);
    EXPECT_EQ(State().inited, 1);
    EXPECT_TRUE(State().currentState.contains(field)) << "the start snapshots every window";
    field->value = "2";
    // Refreshing the menu also records the pending edit, which is where the step comes from.
    UndoMenuEnable();
    EXPECT_EQ(State().undoDicts.size(), 1);
    EXPECT_TRUE(host->undoItem.isEmpty()) << "no items to retitle";
}
