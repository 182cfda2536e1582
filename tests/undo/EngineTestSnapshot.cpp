/*
 * Checks the XML snapshot of a window, how the window's changed flag is decided, and controls that
 * supply their own undo. Palimpsest::XML() turns what the controls save into nested dict elements,
 * and the result can be handed to SavedState() as the content that later changes are measured
 * against. Polls can raise contentsChanged; Undo and RecomputeChangedFlags() can lower it as well.
 * The custom-control tests follow an edit through poll, notification and restore.
 */
#include "EngineFakes.h"

#include "undo/PalimpsestState.h"

#include <QImage>

using namespace PalimpsestInternals;

namespace {

// The document without its declaration.
QString Body(const QString& xml)
{
    // Without a plist tag indexOf gives -1 and mid returns the whole text, so a failing comparison
    // shows the full output.
    return xml.mid(xml.indexOf(QStringLiteral("<plist>"))).trimmed();
}

} // namespace

TEST_F(EngineTest, SnapshotsWriteEachValueByItsKind)
{
    struct Case
    {
        const char* name;
        std::optional<UndoDict> state; // what the control saves
        QString dict;                  // the window's "dict" element
    };
    // A plain QObject has no text form: as a dict value it becomes an empty Value element, and
    // inside an array it is dropped.
    QObject stranger;
    // Keys are written in ascending order whatever order they were listed in: SelLength, SelStart,
    // Value. UndoType is not written, so a state holding nothing else counts as empty and its
    // control is left out. The array of objects differs: its state is not empty, so field is
    // written with an empty dict although Items itself is missing.
    const QList<Case> cases{
        {"a text field", UndoDict{{"Value", "abc"}, {"SelStart", 3}, {"SelLength", 0}},
         "<dict><key>field</key><dict><key>SelLength</key><integer>0</integer><key>SelStart</key><integer>3</"
         "integer><key>Value</key><string>abc</string></dict></dict>"},
        {"a selected radio button", UndoDict{{"Value", true}},
         "<dict><key>field</key><dict><key>Value</key><true/></dict></dict>"},
        {"a radio button that is not selected", UndoDict{}, "<dict/>"},
        {"no saveable state", std::nullopt, "<dict/>"},
        {"only an undo type", UndoDict{{"UndoType", "Typing"}}, "<dict/>"},
        {"bytes and a double", UndoDict{{"Data", QByteArray("\x01\x02", 2)}, {"Ratio", 0.5}},
         "<dict><key>field</key><dict><key>Data</key><data>AQI=</data><key>Ratio</key><double>0.5</double></dict>"
         "</dict>"},
        {"an object and nothing", UndoDict{{"Tag", QVariant::fromValue(&stranger)}, {"Void", QVariant()}},
         "<dict><key>field</key><dict><key>Tag</key><Value/><key>Void</key><Value/></dict></dict>"},
        {"an array of rows", UndoDict{{"Rows", QVariantList{QVariantMap{{"Text", "a"}}, 2}}},
         "<dict><key>field</key><dict><key>Rows</key><array><dict><key>Text</key><string>a</string></dict>"
         "<integer>2</integer></array></dict></dict>"},
        {"an array of objects is left out", UndoDict{{"Items", QVariantList{QVariant::fromValue(&stranger)}}},
         "<dict><key>field</key><dict/></dict>"},
    };
    FakeWindow* window = AddWindow("w");
    auto* field = new FakeControl(window, "field");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        field->savingOverride = c.state.value_or(UndoDict{});
        field->savesNothing = !c.state;
        EXPECT_EQ(Body(Palimpsest::XML(window)), "<plist>" + c.dict + "</plist>");
    }

    // The pixels are never filled in, so the test can fix just the start of the encoded picture.
    const QImage picture(2, 2, QImage::Format_ARGB32);
    field->savesNothing = false;
    field->savingOverride = UndoDict{{"Picture", picture}};
    EXPECT_TRUE(Palimpsest::XML(window).contains("<key>Picture</key><picturedata>iVBOR"));
}

TEST_F(EngineTest, SnapshotsFollowTheWindowsControlsAndTitledPanes)
{
    FakeWindow* window = AddWindow("w");
    new FakeControl(window, "twin", "1");
    auto* titled = new FakeContainer(window, "General");
    new FakeControl(titled, "inside", "2");
    // With no title there is no key to write the pane under, so it is left out with everything
    // inside it.
    auto* untitled = new FakeContainer(window, "");
    new FakeControl(untitled, "lost", "3");
    // Two controls may share a name: both twins are written, in window order, so the dict is a
    // list of pairs here and not a map.
    new FakeControl(window, "twin", "4");
    auto* ignored = new FakeControl(window, "ignored", "5");
    Palimpsest::IgnoreUndos(ignored, true);
    EXPECT_EQ(Body(Palimpsest::XML(window)),
              QString("<plist><dict><key>twin</key><dict><key>Value</key><string>1</string></dict>"
                      "<key>General</key><dict><key>inside</key><dict><key>Value</key><string>2</string></dict></dict>"
                      "<key>twin</key><dict><key>Value</key><string>4</string></dict></dict></plist>"));
}

TEST_F(EngineTest, AWindowsChangedFlagFollowsItsSavedSnapshot)
{
    FakeWindow* window = AddWindow("w");
    auto* field = new FakeControl(window, "f", "saved");
    Start();
    Palimpsest::SavedState(window, Palimpsest::XML(window));
    EXPECT_FALSE(window->contentsChanged);
    field->value = "edited";
    CheckForUndos();
    EXPECT_TRUE(window->contentsChanged);
    Undo();
    EXPECT_FALSE(window->contentsChanged) << "back to what was saved";
    Redo();
    EXPECT_TRUE(window->contentsChanged);

    // A saved window whose content looks the same as saved again (by another way than undo).
    field->value = "saved";
    CheckForUndos();
    EXPECT_TRUE(window->contentsChanged) << "a poll only raises flags";
    // The history holds two steps here, saved to edited and edited to saved, yet the flag falls:
    // the matching snapshot outweighs the steps.
    Palimpsest::RecomputeChangedFlags();
    EXPECT_FALSE(window->contentsChanged);
}

TEST_F(EngineTest, ChangedFlagsByUndoStepsOwnContentOrNotAtAll)
{
    struct Case
    {
        const char* name;
        bool hasSavedContent;
        bool differs;
        bool setsFlags;
        // The flag expected after each action. With no saved content it follows whether steps
        // remain. Otherwise differsFromSaved decides, so in the third case the flag stays up after
        // Undo has emptied the history.
        bool afterEdit, afterUndo, afterRedo;
    };
    const QList<Case> cases{
        {"undo steps decide", false, false, true, true, false, true},
        // A window that compares its own content decides after a recorded step as well.
        {"the window's own content says unchanged", true, false, true, false, false, false},
        {"the window's own content says changed", true, true, true, true, true, true},
        {"the option is off", false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PalimpsestInternals::ResetForTests();
        host->windows.clear();
        FakeWindow* window = AddWindow("w");
        window->hasSavedContent = c.hasSavedContent;
        window->differsFromSaved = c.differs;
        auto* field = new FakeControl(window, "f", "1");
        Start();
        Palimpsest::SetsContentsChangedFlags(c.setsFlags);
        field->value = "2";
        CheckForUndos();
        EXPECT_EQ(window->contentsChanged, c.afterEdit);
        Undo();
        EXPECT_EQ(window->contentsChanged, c.afterUndo);
        Redo();
        EXPECT_EQ(window->contentsChanged, c.afterRedo);
    }
}

TEST_F(EngineTest, ACustomUndoControlNamesItsOwnStepsAndRestoresItself)
{
    FakeWindow* window = AddWindow("w");
    window->listens = true;
    FakeWindow* behind = AddWindow("behind");
    behind->listens = true;
    auto* identity = new FakeCustomControl(window, "identity");
    Start();
    identity->index = 2;
    CheckForUndos();
    EXPECT_EQ(GetUndoText(), "Undo Certificate Selection Change");
    // Each notification adds two entries, undo text then redo text, with + for enabled and - for
    // disabled.
    EXPECT_EQ(behind->heard, (QStringList{"Undo Certificate Selection Change+", "Cannot Redo-"}))
        << "a window behind hears the front window's texts";
    Undo();
    EXPECT_EQ(identity->index, 0);
    EXPECT_EQ(GetRedoText(), "Redo Certificate Selection Change");
    // The first two entries came from the poll; mid(2) keeps those that Undo added.
    EXPECT_EQ(window->heard.mid(2), (QStringList{"Cannot Undo-", "Redo Certificate Selection Change+"}));
    Redo();
    EXPECT_EQ(identity->index, 2);
    EXPECT_EQ(
        Body(Palimpsest::XML(window)),
        QString("<plist><dict><key>identity</key><dict><key>Index</key><integer>2</integer></dict></dict></plist>"));
}

TEST_F(EngineTest, AnEmptyCustomChangeMakesNoStepButMovesTheRecordedState)
{
    FakeWindow* window = AddWindow("w");
    auto* identity = new FakeCustomControl(window, "identity");
    Start();
    identity->emptyChange = true;
    identity->index = 1;
    identity->extraState.insert("Count", 7);
    CheckForUndos();
    EXPECT_TRUE(State().undoDicts.isEmpty());
    // The recorded state must move on although the history gained nothing, or the next poll would
    // meet the same difference again.
    EXPECT_EQ(State().currentState.value(identity).value("Count"), 7);
    EXPECT_EQ(State().currentState.value(identity).value("Index"), 1);
    EXPECT_TRUE(window->heard.isEmpty()) << "no step, nobody notified";
}

TEST_F(EngineTest, ACustomRestoreThatFailsLeavesNoRedoAndUndoGoesOn)
{
    FakeWindow* window = AddWindow("w");
    auto* field = new FakeControl(window, "f", "1");
    auto* identity = new FakeCustomControl(window, "identity");
    Start();
    field->value = "2";
    CheckForUndos();
    identity->index = 3;
    CheckForUndos();
    // The failure is switched on after both steps exist. One Undo takes the newest step,
    // identity's, drops it when the restore fails, and goes on to field's, which returns to 1;
    // identity stays at 3.
    identity->setFails = true;
    Undo();
    EXPECT_EQ(identity->index, 3);
    EXPECT_EQ(field->value, "1");
    ASSERT_EQ(State().redoDicts.size(), 1);
    EXPECT_EQ(State().redoDicts[0][0].key, field);
}
