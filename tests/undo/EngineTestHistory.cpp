#include "EngineFakes.h"

#include "undo/PalimpsestState.h"

using namespace PalimpsestInternals;

namespace {

UndoStep StepOf(std::initializer_list<QObject*> keys)
{
    UndoStep step;
    for (QObject* key : keys)
        step.append({key, UndoDict{{"Value", "0"}}});
    return step;
}

} // namespace

TEST_F(EngineTest, DroppingAWindowsHistoryKeepsOtherWindowsAndMakesPendingEditsTheBaseline)
{
    FakeWindow* window = AddWindow("w");
    FakeWindow* other = AddWindow("other");
    auto* pane = new FakeContainer(window, "Pane");
    auto* field = new FakeControl(pane, "f", "1");
    auto* otherField = new FakeControl(other, "o", "1");
    Start();
    State().undoDicts = {StepOf({otherField}), StepOf({field}), StepOf({window})};
    State().redoDicts = {StepOf({field}), StepOf({otherField})};
    field->value = "pending";

    Palimpsest::DeleteUndos(window);
    EXPECT_EQ(State().undoDicts.size(), 1);
    EXPECT_EQ(State().undoDicts[0][0].key, otherField);
    EXPECT_TRUE(State().redoDicts.isEmpty()) << "the pending edit was recorded, which empties every redo step";
    EXPECT_FALSE(window->contentsChanged);
    EXPECT_TRUE(other->contentsChanged) << "the flags are recomputed";
    CheckForUndos();
    EXPECT_EQ(State().undoDicts.size(), 1) << "the pending edit is the new baseline";

    // Without pending edits the other window's redo steps stay.
    State().redoDicts = {StepOf({otherField})};
    Palimpsest::DeleteUndos(window);
    EXPECT_EQ(State().redoDicts.size(), 1);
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
        PalimpsestInternals::ResetForTests();
        Palimpsest::Init(running ? 1000 : -1);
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
    Palimpsest::DeleteRedos(window);
    EXPECT_EQ(State().undoDicts.size(), 1);
    ASSERT_EQ(State().redoDicts.size(), 1);
    EXPECT_EQ(State().redoDicts[0][0].key, otherField);
}
