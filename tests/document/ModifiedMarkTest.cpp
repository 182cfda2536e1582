// The modified mark and undo tell the truth: what the program fills in is no edit, undoing back to
// the saved project leaves it as saved, and an undo puts back exactly what was there.
#include "document/UndoWindowFixture.h"

#include "app/widgets/App.h"
#include "app/widgets/MenuBar1.h"
#include "common/HangCeiling.h"
#include "controls/widgets/ProjectListBox.h"
#include "document/ProjectPaths.h"
#include "document/widgets/MainWindow.h"
#include "editors/EntitlementTable.h"
#include "editors/widgets/EntitlementsEdit.h"
#include "editors/widgets/FileTypesEdit.h"
#include "editors/widgets/FileTypesEdit1.h"
#include "navigation/widgets/InfoPane.h"
#include "navigation/widgets/MainView.h"
#include "packaging/widgets/InstallerPane.h"
#include "signing/widgets/SigningCerificateBox.h"
#include "signing/widgets/SigningWindow.h"
#include "support/Preferences.h"
#include "undo/PalimpsestInternals.h"
#include "undo/PalimpsestState.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <functional>

using namespace ProjectFixture;
using namespace UndoWindow;

namespace {

// Names as the identity pop-ups show them. The reopened case below picks entry 0 of the
// application pop-up and expects AppOne, so AppOne must stay first in the list the fixture answers
// with.
const QString AppOne = QStringLiteral("Developer ID Application: Kestrel One (AB12)");
const QString AppTwo = QStringLiteral("Developer ID Application: Kestrel Two (AB12)");
const QString InstallerOne = QStringLiteral("Developer ID Installer: Kestrel One (AB12)");

// The default identities of the preferences, for the test's lifetime.
class DefaultIdentities
{
public:
    // Must be constructed before the window opens, because the pop-ups choose from these
    // preferences once the identity list answers.
    DefaultIdentities(const QString& app, const QString& installer)
    {
        Preferences::prefaddstringvalue(Preferences::DefaultDevAppCert, app);
        Preferences::prefaddstringvalue(Preferences::DefaultDevInstCert, installer);
    }
    // Both preferences are emptied rather than put back to earlier values, so two of these must
    // not be nested: the inner one would take the outer one's defaults away.
    ~DefaultIdentities()
    {
        Preferences::prefaddstringvalue(Preferences::DefaultDevAppCert, QString());
        Preferences::prefaddstringvalue(Preferences::DefaultDevInstCert, QString());
    }
    DefaultIdentities(const DefaultIdentities&) = delete;
    DefaultIdentities& operator=(const DefaultIdentities&) = delete;
};

// Found by type, so this relies on the installer pane holding a single box of that type. A pane
// without one gives null, which the callers dereference unchecked.
SigningCerificateBox* installerIdentities(MainWindow* window)
{
    return window->InstallerSettingsPane()->findChild<SigningCerificateBox*>();
}

// The title is read from the menu action, so the menu is brought up to date first; otherwise the
// text could be that of an earlier state. It speaks for the active window, which is why tests that
// switch windows wait for the activation before they ask.
QString undoText()
{
    TheApp()->MenuBar()->EnableMenuItems();
    return editItem("UndoMenuItem")->text();
}

QString redoText()
{
    TheApp()->MenuBar()->EnableMenuItems();
    return editItem("RedoMenuItem")->text();
}

// Finds an entitlement's row by its key, so the tests do not depend on the order of the table. The
// result is also used as a row of the pane's list, which therefore has to show the entries in
// table order. An unknown key gives -1, and callers assert on that before they use the row.
int entitlementRow(const char* key)
{
    const QList<EntitlementTable::Entry>& entries = EntitlementTable::Entries();
    for (int row = 0; row < entries.size(); ++row)
        if (entries.at(row).Key == QLatin1String(key))
            return row;
    return -1;
}

// Reads the file in the project folder and not the panes, so it shows what has reached the disk
// and leaves out edits still held by a field.
PlistValue savedProject(MainWindow* window)
{
    return ReadPlist(window->savedLoc + QLatin1Char('/') + ProjectPaths::InfoFileName);
}

PlistValue savedEntitlements(MainWindow* window)
{
    return ReadPlist(window->savedLoc + QLatin1Char('/') + ProjectPaths::EntitlementsFileName);
}

// Types at the cursor without clearing what is there, one key press for each character. The focus
// is set first so that a later change of pane leaves the field as it would for a user.
void typeInto(QWidget* field, const QString& text)
{
    field->setFocus();
    QTest::keyClicks(field, text);
}

} // namespace

// Each case lets the program fill both identity pop-ups, then runs the engine's check by hand and
// asks whether a step or a mark came of it. The edited case shows the other side: the user's own
// change must stay the one step there is to undo, even though the pop-ups were filled after it.
TEST_F(IntegrationUndo, IdentitiesTheProgramSelectsAreNoEdit)
{
    DefaultIdentities defaults(AppTwo, InstallerOne);
    struct Case
    {
        const char* name;
        bool late;   // the identity list answers after the engine met the empty pop-ups
        bool edit;   // the user changed something before it answered
        bool reopen; // the project was saved before with another identity of its own
    };
    const Case cases[] = {
        {"a new project, answered at once", false, false, false},
        {"a new project, answered late", true, false, false},
        {"a new project edited before a late answer", true, true, false},
        {"a reopened project, answered late", true, false, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new name for each case, Identities1 to Identities4, keeps a case from meeting the
        // project of the one before. The reopened case opens the same name twice on purpose.
        const QString name = QStringLiteral("Identities%1").arg(++n);
        QString expected = AppTwo;
        if (c.reopen) {
            MainWindow* first = OpenFrontmost(name);
            ASSERT_NE(first, nullptr);
            // Entry 0 is AppOne, while the preferences name AppTwo. If the late answer put the
            // default over the saved choice, the text checked at the end would be AppTwo.
            first->SigningPane()->AppSigningCerificate()->setCurrentIndex(0);
            ASSERT_TRUE(first->SavefileHandler());
            EXPECT_FALSE(CloseAsks(first));
            expected = AppOne;
        }
        // Held before the window opens, since a list answered during opening would leave no empty
        // pop-up for the engine to meet.
        if (c.late)
            HoldIdentities();
        MainWindow* window = OpenFrontmost(name);
        ASSERT_NE(window, nullptr);
        if (c.edit) {
            // The click is made a step of its own before the identities arrive, so the filling
            // cannot be recorded together with it.
            QTest::mouseClick(window->SigningPane()->CacheCheckbox(), Qt::LeftButton);
            PalimpsestInternals::CheckForUndos();
        }
        if (c.late) {
            // Guards the premise: with the pop-up already filled, this case would only repeat the
            // one answered at once.
            EXPECT_FALSE(window->SigningPane()->AppSigningCerificate()->IsFilled());
            AnswerIdentities();
        }
        // The two pop-ups are waited for together, because checking after just one had filled
        // would leave the other free to change the window later.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return window->SigningPane()->AppSigningCerificate()->IsFilled() &&
                       installerIdentities(window)->IsFilled();
            },
            HangCeilingMs));
        // Gives the engine its chance to take the filled pop-ups for an edit. Without this check
        // the expectations below could pass merely because no poll had come round yet.
        PalimpsestInternals::CheckForUndos();

        EXPECT_EQ(window->SigningPane()->AppSigningCerificate()->Text(), expected);
        // The stored identity is compared as well as the text shown, since a pop-up could display
        // the right name while the pane kept another.
        EXPECT_EQ(window->SigningPane()->Appcert, expected);
        EXPECT_EQ(installerIdentities(window)->Text(), InstallerOne);
        // With the edit the title names the check box, so the newest step is the user's click and
        // not a pop-up change. Without it there is nothing to undo.
        EXPECT_EQ(undoText(), c.edit ? QStringLiteral("Undo Checkbox Change") : QStringLiteral("Cannot Undo"));
        EXPECT_EQ(window->isWindowModified(), c.edit);
        EXPECT_EQ(window->ContentDiffersFromSaved(), c.edit);
        EXPECT_EQ(CloseAsks(window), c.edit);
    }
}

// Three edits, each taken back by undo and by hand, make six windows, Back1 to Back6. The trap is
// a key the project did not have: an unticked box stored as false, or an emptied field stored as
// an empty text, looks the same on screen but differs from the saved project.
TEST_F(IntegrationUndo, TakingAnEditBackLeavesTheProjectAsSaved)
{
    struct Case
    {
        const char* name;
        std::function<QWidget*(MainWindow*)> pane;
        std::function<void(MainWindow*)> edit;
        std::function<void(MainWindow*)> byHand;
        // The saved project still holds none of the key.
        std::function<bool(const PlistValue&)> keyAbsent;
    };
    const auto fileTypes = [](MainWindow* w) -> QWidget* { return w->FileTypesPane(); };
    const auto declarations = [](MainWindow* w) -> QWidget* { return w->TypeDeclarationsPane(); };
    const auto declaration = [](const PlistValue& project) {
        return project.value(QStringLiteral("UTExportedTypeDeclarations")).at(0);
    };
    // Selects the whole text and deletes it, which leaves the field empty as a user would. Whether
    // the key goes away with the text is up to the pane, and that is what the case checks.
    const auto clearField = [](QWidget* field) {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Backspace);
    };
    // The MIME type is looked for through UTTypeTagSpecification, the dictionary that holds it:
    // emptying the field must drop the whole dictionary and not leave an empty one behind. The
    // lambdas that capture by reference use the helpers above, which live as long as the list.
    const QList<Case> cases{
        {"LSTypeIsPackage ticked", fileTypes, [](MainWindow* w) { w->FileTypesPane()->LSTypeIsPackage()->click(); },
         [](MainWindow* w) { w->FileTypesPane()->LSTypeIsPackage()->click(); },
         [](const PlistValue& p) {
             return !p.value(QStringLiteral("CFBundleDocumentTypes")).at(0).contains(QStringLiteral("LSTypeIsPackage"));
         }},
        {"UTTypeReferenceURL typed", declarations,
         [](MainWindow* w) { typeInto(w->TypeDeclarationsPane()->UTTypeReferenceURL(), QStringLiteral("https://x")); },
         [&](MainWindow* w) { clearField(w->TypeDeclarationsPane()->UTTypeReferenceURL()); },
         [&](const PlistValue& p) { return !declaration(p).contains(QStringLiteral("UTTypeReferenceURL")); }},
        {"public.mime-type typed", declarations,
         [](MainWindow* w) { typeInto(w->TypeDeclarationsPane()->publicmimetype(), QStringLiteral("x/y")); },
         [&](MainWindow* w) { clearField(w->TypeDeclarationsPane()->publicmimetype()); },
         [&](const PlistValue& p) { return !declaration(p).contains(QStringLiteral("UTTypeTagSpecification")); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        for (const bool undo : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (undo ? ", undone" : ", taken back by hand"));
            MainWindow* window = OpenFrontmost(QStringLiteral("Back%1").arg(++n));
            ASSERT_NE(window, nullptr);
            // If a fresh project already held the key, its absence at the end could not be
            // expected and the case would prove nothing.
            ASSERT_TRUE(c.keyAbsent(savedProject(window)));
            window->MainView1()->ShowPane(c.pane(window));
            c.edit(window);
            // Turns the edit into a step. Without it Ctrl+Z could find nothing to undo, and the
            // mark asserted next might not be set yet.
            PalimpsestInternals::CheckForUndos();
            ASSERT_TRUE(window->isWindowModified());
            if (undo) {
                press(window, Qt::Key_Z, Qt::ControlModifier);
                // Undo has to clear the mark by itself, so this is checked before any further
                // poll. A change taken back by hand is noticed by a check of the engine, hence the
                // call in the other branch.
                EXPECT_FALSE(window->isWindowModified());
            } else {
                c.byHand(window);
                PalimpsestInternals::CheckForUndos();
            }
            // The field is left, as the user moves on.
            window->MainView1()->ShowPane(window->SummaryPane());
            // Leaving a field can hand its text to the project, so the mark is worked out again
            // after the change of pane. An empty value stored at that moment would bring the mark
            // back.
            window->CheckPendingChanges();
            EXPECT_FALSE(window->isWindowModified());
            // Saved although nothing is marked, so that the file shows what the panes would write
            // now and not just what was there at the start.
            ASSERT_TRUE(window->SavefileHandler());
            EXPECT_TRUE(c.keyAbsent(savedProject(window)));
            EXPECT_FALSE(CloseAsks(window));
        }
    }
}

// The typed value and the later tick are two separate steps, and undoing the tick must not carry
// the value away with it. The order is: tick the groups, save, type grp.two, tick the client,
// undo. Afterwards the client is off, and grp.two is still in the row, the text area and the
// entitlements file.
TEST_F(IntegrationUndo, UndoingATickKeepsTheValuesTypedBefore)
{
    const int groups = entitlementRow("com.apple.security.application-groups");
    const int client = entitlementRow("com.apple.security.network.client");
    ASSERT_GE(groups, 0);
    ASSERT_GE(client, 0);
    const QString groupsKey = QStringLiteral("com.apple.security.application-groups");
    const QString clientKey = QStringLiteral("com.apple.security.network.client");
    struct Case
    {
        const char* name;
        bool selects; // the tick's click selects its row, as a mouse click does
    };
    int n = 0;
    for (const Case& c : {Case{"clicked", true}, Case{"ticked where the selection stays", false}}) {
        SCOPED_TRACE(c.name);
        MainWindow* window = OpenFrontmost(QStringLiteral("Ticks%1").arg(++n));
        ASSERT_NE(window, nullptr);
        EntitlementsEdit* pane = window->EntitlementsPane();
        ProjectListBox* list = pane->Listbox1();
        window->MainView1()->ShowPane(pane);
        list->SetSelectedIndex(groups);
        tick(list, groups);
        PalimpsestInternals::CheckForUndos();
        // The save comes before the typing, so grp.two counts as a change for the rest of the
        // case.
        ASSERT_TRUE(window->SavefileHandler());

        typeInto(pane->TextArea1(), QStringLiteral("grp.two"));
        PalimpsestInternals::CheckForUndos();
        // Selecting the other row takes the text area away from the groups, so the typed value has
        // to live on in the row. In the second case the text area keeps showing the groups while
        // another row is ticked.
        if (c.selects)
            list->SetSelectedIndex(client);
        tick(list, client);
        PalimpsestInternals::CheckForUndos();

        press(window, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_FALSE(list->CellCheck(client, 0)) << "the tick is undone";
        EXPECT_TRUE(list->CellCheck(groups, 0));
        EXPECT_EQ(list->RowTag(groups).toString(), QStringLiteral("grp.two"));
        // In the clicked case the undo has to bring the selection back from the client row. In the
        // other case it was on the groups throughout.
        EXPECT_EQ(list->SelectedIndex(), groups);
        EXPECT_EQ(pane->TextArea1()->toPlainText(), QStringLiteral("grp.two"));
        // No SavefileHandler call lies between the typing and this read, so the entitlements file
        // is expected to follow the edits and the undo by itself.
        const PlistValue written = savedEntitlements(window);
        EXPECT_EQ(written.value(groupsKey), PlistValue::stringArray({QStringLiteral("grp.two")}));
        EXPECT_FALSE(written.contains(clientKey));
        if (!c.selects) {
            EXPECT_EQ(undoText(), QStringLiteral("Undo Typing")) << "the typing is still there to undo";
        }
        window->CheckPendingChanges();
        // The tick is gone, but grp.two was typed after the save, so the project still differs
        // from the saved one and the mark must stay.
        EXPECT_TRUE(window->isWindowModified());

        // Ticked again by hand and saved: the file holds the values typed.
        tick(list, client);
        ASSERT_TRUE(window->SavefileHandler());
        const PlistValue saved = savedEntitlements(window);
        EXPECT_EQ(saved.value(groupsKey), PlistValue::stringArray({QStringLiteral("grp.two")}));
        EXPECT_EQ(saved.value(clientKey), PlistValue::boolean(true));
        EXPECT_FALSE(CloseAsks(window));
    }
}

// Steps of a type's pane write into fields that show one chosen type, so after another type is
// chosen a redo would put the text into the wrong one. Such steps have to go, while those of other
// panes and other windows stay. Each case therefore sets up three undone edits, "other", "mine"
// and "typed", and expects to lose just "typed".
TEST_F(IntegrationUndo, ChoosingAnotherTypeDropsOnlyThatPanesHistory)
{
    struct Case
    {
        const char* name;
        std::function<QWidget*(MainWindow*)> pane;
        std::function<QLineEdit*(MainWindow*)> field;
        std::function<void(MainWindow*)> choose;
    };
    const auto fileTypes = [](MainWindow* w) -> QWidget* { return w->FileTypesPane(); };
    const auto typeName = [](MainWindow* w) { return w->FileTypesPane()->CFBundleTypeName(); };
    const auto declarations = [](MainWindow* w) -> QWidget* { return w->TypeDeclarationsPane(); };
    const auto description = [](MainWindow* w) { return w->TypeDeclarationsPane()->UTTypeDescription(); };
    const QList<Case> cases{
        {"another document type", fileTypes, typeName,
         [](MainWindow* w) { w->FileTypesPane()->FileTypesBox()->SetSelectedIndex(1); }},
        {"a new document type", fileTypes, typeName,
         [](MainWindow* w) { QTest::mouseClick(w->FileTypesPane()->PushButton1(), Qt::LeftButton); }},
        {"another declaration", declarations, description,
         [](MainWindow* w) { w->TypeDeclarationsPane()->TabPanel1()->setCurrentIndex(1); }},
        {"a new declaration", declarations, description,
         [](MainWindow* w) {
             QTest::mouseClick(w->TypeDeclarationsPane()->findChild<QPushButton*>(QStringLiteral("AddExportedButton")),
                               Qt::LeftButton);
         }},
    };
    // Looked up by object name, so renaming the field in the pane makes this null, and the callers
    // use the result directly.
    const auto titleOf = [](MainWindow* w) {
        return w->InstallerSettingsPane()->findChild<QLineEdit*>(QStringLiteral("TitleField"));
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Another window with an edit undone, to be redone later.
        MainWindow* other = OpenFrontmost(QStringLiteral("Other%1").arg(++n));
        ASSERT_NE(other, nullptr);
        other->MainView1()->ShowPane(other->InstallerSettingsPane());
        typeInto(titleOf(other), QStringLiteral("other"));
        PalimpsestInternals::CheckForUndos();
        // Leaves this window with one step to redo, which must outlive everything done in the
        // second window.
        press(other, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(redoText(), QStringLiteral("Redo Typing"));

        MainWindow* window = OpenFrontmost(QStringLiteral("Types%1").arg(n));
        ASSERT_NE(window, nullptr);
        // A second document type, saved with the project.
        QTest::mouseClick(window->FileTypesPane()->PushButton1(), Qt::LeftButton);
        // Back to the first type, so that choosing row 1 in the first case is a real change of
        // selection. Row 1 exists thanks to the click just above.
        window->FileTypesPane()->FileTypesBox()->SetSelectedIndex(0);
        ASSERT_TRUE(window->SavefileHandler());
        // Adding the type and saving are settled here, so the steps counted below come from the
        // two typed texts.
        PalimpsestInternals::CheckForUndos();
        // An edit of another pane and one of the type's, both undone: two steps to redo.
        window->MainView1()->ShowPane(window->InstallerSettingsPane());
        typeInto(titleOf(window), QStringLiteral("mine"));
        PalimpsestInternals::CheckForUndos();
        window->MainView1()->ShowPane(c.pane(window));
        typeInto(c.field(window), QStringLiteral("typed"));
        PalimpsestInternals::CheckForUndos();
        // Undo works backwards: the first press takes back "typed", the second "mine". Redo would
        // then offer "mine" first and "typed" after it. The assertion on the title field shows
        // that both presses took effect.
        press(window, Qt::Key_Z, Qt::ControlModifier);
        press(window, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(titleOf(window)->text(), QString());

        // The type's pane is shown again, because the choice is meant to happen there and the last
        // undo concerned the installer pane.
        window->MainView1()->ShowPane(c.pane(window));
        c.choose(window);
        PalimpsestInternals::CheckForUndos();
        EXPECT_EQ(redoText(), QStringLiteral("Redo Typing")) << "the other pane's step";
        // Redoing "mine" uses up the one step expected to remain. Had "typed" been kept, the title
        // would now offer another redo instead of "Cannot Redo".
        press(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(titleOf(window)->text(), QStringLiteral("mine"));
        EXPECT_EQ(redoText(), QStringLiteral("Cannot Redo")) << "the type's step is gone";

        other->ShowMe();
        // Activation arrives through the event loop, and the menu title belongs to the active
        // window, so reading it earlier could give the other window's state.
        ASSERT_TRUE(QTest::qWaitFor([&] { return other->isActiveWindow(); }, HangCeilingMs));
        EXPECT_EQ(redoText(), QStringLiteral("Redo Typing")) << "the other window's step";
        press(other, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(titleOf(other)->text(), QStringLiteral("other"));
        // Both windows hold a redone edit at this point. The answer does not matter here; closing
        // just clears the way for the next case.
        CloseAsks(other);
        window->ShowMe();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->isActiveWindow(); }, HangCeilingMs));
        CloseAsks(window);
    }
}

// The user takes a change back by hand between the engine's own polls, and leaves the window as
// it is: the mark goes as the second step is recorded, and closing asks nothing.
TEST_F(IntegrationUndo, AChangeTakenBackByHandLosesTheMarkAtTheNextPoll)
{
    struct Case
    {
        const char* name;
        std::function<QWidget*(MainWindow*)> pane;
        std::function<void(MainWindow*)> edit;
        std::function<void(MainWindow*)> byHand;
    };
    // Clicks near the left edge, because a check box can be wider than its label and the default
    // click in the middle could miss the part that reacts. As it toggles, the same function makes
    // the change and takes it back.
    const auto tickPackage = [](MainWindow* w) {
        QCheckBox* box = w->FileTypesPane()->LSTypeIsPackage();
        const bool was = box->isChecked();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        EXPECT_NE(box->isChecked(), was) << "the click landed on the check box";
    };
    const QList<Case> cases{
        {"LSTypeIsPackage clicked", [](MainWindow* w) -> QWidget* { return w->FileTypesPane(); }, tickPackage,
         tickPackage},
        // The field's text reaches its declaration only when the field is left; the mark counts it
        // while the user types.
        {"UTTypeReferenceURL typed", [](MainWindow* w) -> QWidget* { return w->TypeDeclarationsPane(); },
         [](MainWindow* w) { typeInto(w->TypeDeclarationsPane()->UTTypeReferenceURL(), QStringLiteral("https://x")); },
         [](MainWindow* w) {
             QWidget* field = w->TypeDeclarationsPane()->UTTypeReferenceURL();
             for (int i = 0; i < 9; ++i)
                 QTest::keyClick(field, Qt::Key_Backspace);
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindow* window = OpenFrontmost(QStringLiteral("ByHand%1").arg(++n));
        ASSERT_NE(window, nullptr);
        window->MainView1()->ShowPane(c.pane(window));
        // Runs the change of pane to its end, so that the click meets a pane at rest.
        while (window->MainView1()->AdvanceTransitions()) {
        }
        ASSERT_FALSE(window->isWindowModified());
        c.edit(window);
        // No check is called by hand in this test: the engine's own poll has to set the mark.
        // Waiting for it also ensures that the edit is recorded before it is taken back, as
        // otherwise the engine might see no change whatsoever.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->isWindowModified(); }, HangCeilingMs));
        c.byHand(window);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isWindowModified(); }, HangCeilingMs));
        EXPECT_FALSE(CloseAsks(window));
    }
}

// Something asks for the mark between the engine's polls (the installer identities listed late, a
// save) while a click is not yet a step. The click taken back by hand still moves the mark at the
// next poll: the mark is never left from a state the engine has not recorded.
TEST_F(IntegrationUndo, AClickTakenBackAfterTheMarkWasAskedBetweenPollsMovesTheMark)
{
    struct Case
    {
        const char* name;
        bool late;                             // the identities are listed after the click
        std::function<void(MainWindow*)> asks; // what asks for the mark before the next poll
        // A late answer leaves the unsaved tick as a change, so the mark is set. A save writes the
        // tick, so the mark is clear. Unticking turns each around: the first is back at the saved
        // state, the second has left it.
        bool markedAfterTheClick;
    };
    const Case cases[] = {
        {"identities listed late", true,
         [this](MainWindow* w) {
             AnswerIdentities();
             // A failed assertion here leaves only this function. The test body goes on to its own
             // assertion on the mark.
             ASSERT_TRUE(QTest::qWaitFor(
                 [&] {
                     return w->SigningPane()->AppSigningCerificate()->IsFilled() && installerIdentities(w)->IsFilled();
                 },
                 HangCeilingMs));
         },
         true},
        {"a save", false, [](MainWindow* w) { ASSERT_TRUE(w->SavefileHandler()); }, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.late)
            HoldIdentities();
        MainWindow* window = OpenFrontmost(QStringLiteral("Between%1").arg(++n));
        ASSERT_NE(window, nullptr);
        window->MainView1()->ShowPane(window->FileTypesPane());
        while (window->MainView1()->AdvanceTransitions()) {
        }
        ASSERT_FALSE(window->isWindowModified());
        // The engine's poll waits until the by-hand click: the order is the one under test.
        PalimpsestInternals::_PauseUndoChecking();
        QCheckBox* box = window->FileTypesPane()->LSTypeIsPackage();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        ASSERT_TRUE(box->isChecked());
        // Asked while the tick is on screen but not yet a step, so the mark is worked out from a
        // state the engine has not seen.
        c.asks(window);
        ASSERT_EQ(window->isWindowModified(), c.markedAfterTheClick);
        // Still paused, so the engine finds the box just as it was before the first click. A mark
        // that moved only with newly recorded steps would stay as it is now, which is wrong in
        // both cases.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        ASSERT_FALSE(box->isChecked());
        PalimpsestInternals::_ResumeUndoChecking();
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return window->isWindowModified() != c.markedAfterTheClick; }, HangCeilingMs));
        // Closing has to agree with the mark after the click was taken back: no question when the
        // identities came late, a question after the save.
        EXPECT_EQ(CloseAsks(window), !c.markedAfterTheClick);
    }
}
