// Undo and the save question in real project windows: the engine polls the panes' controls, the
// Edit menu and the keys undo and redo them, and closing asks whenever the project differs from
// the one saved, however it was changed.
#include "document/UndoWindowFixture.h"

#include "app/widgets/App.h"
#include "app/widgets/MenuBar1.h"
#include "common/Installed.h"
#include "common/TestEnvironment.h"
#include "controls/widgets/ProjectListBox.h"
#include "document/widgets/MainWindow.h"
#include "editors/widgets/EntitlementsEdit.h"
#include "editors/widgets/FileTypesEdit.h"
#include "editors/widgets/FileTypesEdit1.h"
#include "editors/widgets/plistEdit.h"
#include "icons/widgets/FileSelect.h"
#include "navigation/widgets/InfoPane.h"
#include "navigation/widgets/MainView.h"
#include "packaging/widgets/InstallerPane.h"
#include "platform/FileChooser.h"
#include "signing/widgets/SigningCerificateBox.h"
#include "signing/widgets/SigningWindow.h"
#include "support/FileTypes.h"
#include "undo/PalimpsestInternals.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidgetItem>

#include <functional>

using namespace ProjectFixture;
using namespace UndoWindow;

namespace {

// Answers the Copy Files pane's "Add Items" with one file.
class OneItemChooser final : public FileChooser
{
public:
    explicit OneItemChooser(QString path) : mPath(std::move(path)) {}
    QString ChooseItemToOpen(const FileType&) override { return mPath; }
    // The single path is wrapped in a list, so one click on the add button brings in exactly one
    // item, the count the Copy Files case checks for.
    QStringList ChooseItemsToOpen(const QString&) override { return {mPath}; }

private:
    QString mPath;
};

} // namespace

// Each kind of control goes through the same round in a window of its own: edit, look at another
// pane, undo by key, redo by key, close. The value read before and after each step is compared as
// text, so one loop serves fields, menus, check boxes and lists alike.
TEST_F(IntegrationUndo, EachKindOfControlIsUndoneAndRedoneFromTheKeys)
{
    struct Case
    {
        const char* kind;
        std::function<QWidget*(MainWindow*)> pane;
        // Object name by which the control is searched for under the pane. It has to belong to a
        // widget of the type the case's lambdas cast to, because those casts are not checked at
        // run time.
        const char* control;
        std::function<void(QWidget*)> edit;
        std::function<QString(QWidget*)> value;
        // Words expected after "Undo" or "Redo" in the Edit menu. An empty string means that the
        // item shows the bare word, with no trailing space.
        QString undoType;
        // Whether undoing must also put the keyboard focus back into the control. Where this is
        // false the focus is simply not checked.
        bool focuses;
        // The pane's model follows the control into the project (the installer texts go to files
        // of their own).
        bool inProject = true;
    };
    const auto typeAbc = [](QWidget* control) {
        control->setFocus();
        QTest::keyClicks(control, QStringLiteral("abc"));
    };
    const auto fieldText = [](QWidget* c) { return static_cast<QLineEdit*>(c)->text(); };
    const auto comboText = [](QWidget* c) { return static_cast<QComboBox*>(c)->currentText(); };
    // Moves a pop-up one row down, which needs a row below the current one. On the last row the
    // value would stay the same and the loop's check that the edit changed something would stop
    // the test.
    const auto nextRow = [](QWidget* c) {
        c->setFocus();
        QTest::keyClick(c, Qt::Key_Down);
    };
    // The panes are fetched through functions because every case opens a new window; a pane
    // pointer taken here would belong to no window yet.
    const auto installer = [](MainWindow* w) -> QWidget* { return w->InstallerSettingsPane(); };
    const auto fileTypes = [](MainWindow* w) -> QWidget* { return w->FileTypesPane(); };
    const auto signing = [](MainWindow* w) -> QWidget* { return w->SigningPane(); };
    // The first flag after the undo type is focuses; a second one, given for the styled text area
    // alone, is inProject. The other cases keep its default of true.
    const QList<Case> cases{
        {"text field", installer, "SaveNameField", typeAbc, fieldText, QStringLiteral("Typing"), true},
        {"plain text area", fileTypes, "CFBundleTypeExtensions", typeAbc,
         [](QWidget* c) { return static_cast<QPlainTextEdit*>(c)->toPlainText(); }, QStringLiteral("Typing"), true},
        {"styled text area", installer, "WelcomeText", typeAbc,
         [](QWidget* c) { return static_cast<QTextEdit*>(c)->toPlainText(); }, QStringLiteral("Typing"), true, false},
        {"combo box", fileTypes, "CFBundleTypeIconFile", typeAbc, comboText, QStringLiteral("ComboBox Value Change"),
         true},
        {"pop-up menu", fileTypes, "LSHandlerRank", nextRow, comboText, QStringLiteral("Popup Menu Change"), true},
        {"check box", signing, "VerifyCheckBox",
         [](QWidget* c) { QTest::mouseClick(static_cast<QCheckBox*>(c), Qt::LeftButton); },
         [](QWidget* c) { return QString::number(static_cast<QCheckBox*>(c)->checkState()); },
         QStringLiteral("Checkbox Change"), true},
        {"list box", [](MainWindow* w) -> QWidget* { return w->EntitlementsPane(); }, "Listbox1",
         [](QWidget* c) { tick(static_cast<ProjectListBox*>(c), 0); },
         [](QWidget* c) { return checksOf(static_cast<ProjectListBox*>(c)); }, QString(), false},
        {"list box of the CodeSign pane", signing, "SigningList",
         [](QWidget* c) { tick(static_cast<ProjectListBox*>(c), 0); },
         [](QWidget* c) {
             // The value joins the ticks with the pane's own ExclusionList, so an undo that
             // restored the ticks but left the model behind would fail. The cast relies on the
             // list being a direct child of the SigningWindow. A list that is not set and an empty
             // one both read as nothing after the bar.
             auto* pane = static_cast<SigningWindow*>(c->parentWidget());
             return checksOf(static_cast<ProjectListBox*>(c)) + QLatin1Char('|') +
                    pane->ExclusionList.value_or(QStringList()).join(QLatin1Char(','));
         },
         QString(), false},
        {"custom-undo pop-up", signing, "AppSigningCerificate", nextRow, comboText,
         QStringLiteral("Certificate Selection Change"), false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // The counter gives each case its own project name, Kind1, Kind2 and so on, so no case
        // meets the project of the one before.
        MainWindow* window = OpenFrontmost(QStringLiteral("Kind%1").arg(++n));
        ASSERT_NE(window, nullptr);
        QWidget* pane = c.pane(window);
        QWidget* control = pane->findChild<QWidget*>(QLatin1String(c.control));
        ASSERT_NE(control, nullptr);
        window->MainView1()->ShowPane(pane);
        const QString before = c.value(control);
        c.edit(control);
        const QString edited = c.value(control);
        // An edit that had no effect would let the undo check below pass without anything being
        // undone, so the test stops here in that case.
        ASSERT_NE(edited, before);
        // The user looks at another pane, then undoes at once.
        window->MainView1()->ShowPane(window->SummaryPane());

        // Qt reports the Command key as ControlModifier on macOS, so this is the platform's usual
        // undo key there. The test makes no explicit call for the engine to poll between the edit
        // and this key.
        press(window, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(c.value(control), before);
        EXPECT_FALSE(window->ContentDiffersFromSaved());
        // The summary was showing when the key was pressed, so the undo itself has to bring back
        // the pane whose control it changes.
        EXPECT_EQ(window->MainView1()->CurrentPane(), pane);
        if (c.focuses) {
            EXPECT_TRUE(holdsFocus(control));
        }
        // The menu items are refreshed before their text is read. With an undo type of "Typing"
        // the item must read "Redo Typing"; with an empty one just "Redo".
        TheApp()->MenuBar()->EnableMenuItems();
        const QString redo = c.undoType.isEmpty() ? QStringLiteral("Redo") : QStringLiteral("Redo ") + c.undoType;
        EXPECT_EQ(editItem("RedoMenuItem")->text(), redo);
        EXPECT_TRUE(editItem("RedoMenuItem")->isEnabled());

        press(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(c.value(control), edited);
        // For the styled text area the redo brings the text back, yet the project still equals the
        // saved one, because that text is kept in a file of its own.
        EXPECT_EQ(window->ContentDiffersFromSaved(), c.inProject);
        TheApp()->MenuBar()->EnableMenuItems();
        const QString undo = c.undoType.isEmpty() ? QStringLiteral("Undo") : QStringLiteral("Undo ") + c.undoType;
        EXPECT_EQ(editItem("UndoMenuItem")->text(), undo);
        // The answer is ignored here: the call serves to close the window before the next case
        // opens one that has to be frontmost.
        CloseAsks(window);
    }
}

// Every pane in the table is taken through the three runs below, each in a new window: seven panes
// by three runs, so the projects are named Pane1 to Pane21.
TEST_F(IntegrationUndo, AnEditOfEveryPaneAsksAtCloseUnlessItWasUndone)
{
    struct Case
    {
        const char* pane;
        std::function<void(MainWindow*)> edit;
    };
    const auto typeInto = [](QWidget* pane, const char* name) {
        auto* field = pane->findChild<QLineEdit*>(QLatin1String(name));
        // A failed ASSERT leaves this lambda and not the test. The loop still notices a missing
        // field, since it then asserts that the window is modified.
        ASSERT_NE(field, nullptr);
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("abc"));
    };
    const QString copied = apps->path() + QStringLiteral("/Copied.txt");
    ASSERT_TRUE(TestEnvironment::WriteFile(copied, "x"));
    const QList<Case> cases{
        {"Property List",
         [](MainWindow* w) {
             auto* list = w->PropertyListPane()->findChild<ProjectListBox*>(QStringLiteral("ItemList"));
             ASSERT_NE(list, nullptr);
             int row = 0;
             // Looks for the first row of type String, as its value can be edited as text. The row
             // is compared with the count before the cell is read, and a list without such a row
             // ends at RowCount, which the next assertion reports.
             while (row < list->RowCount() && list->Cell(row, plistEdit::ColumnType) != QLatin1String("String"))
                 ++row;
             ASSERT_LT(row, list->RowCount());
             list->EditCell(row, plistEdit::ColumnValue);
             ASSERT_NE(list->ActiveEditor(), nullptr);
             QTest::keyClicks(list->ActiveEditor(), QStringLiteral("abc"));
             // The keys went to the editor that EditCell opened, so the edit is committed last,
             // before the caller compares the project with the saved one.
             list->CommitEdit();
         }},
        {"File Types", [&](MainWindow* w) { typeInto(w->FileTypesPane(), "CFBundleTypeName"); }},
        {"UTTypes", [&](MainWindow* w) { typeInto(w->TypeDeclarationsPane(), "UTTypeIdentifier"); }},
        {"Copy Files",
         [&](MainWindow* w) {
             Installed<OneItemChooser> chooser(copied);
             QTest::mouseClick(w->findChild<FileSelect*>()->findChild<QPushButton*>(QStringLiteral("ButtonAdd")),
                               Qt::LeftButton);
             ASSERT_EQ(w->ResourceList().size(), 1);
         }},
        {"Entitlements", [](MainWindow* w) { tick(w->EntitlementsPane()->findChild<ProjectListBox*>(), 1); }},
        {"CodeSign", [](MainWindow* w) { QTest::mouseClick(w->SigningPane()->CacheCheckbox(), Qt::LeftButton); }},
        {"Installer", [&](MainWindow* w) { typeInto(w->InstallerSettingsPane(), "TitleField"); }},
    };
    struct Run
    {
        const char* name;
        bool edit;
        bool redo;
        bool asks;
    };
    // A project that was edited and then undone must close as quietly as one never touched, while
    // the redo makes the same edit count again. The redo flag has no effect when edit is false.
    const QList<Run> runs{
        {"undone and redone", true, true, true}, {"undone", true, false, false}, {"not edited", false, false, false}};
    int n = 0;
    for (const Case& c : cases) {
        for (const Run& r : runs) {
            SCOPED_TRACE(std::string(c.pane) + ", " + r.name);
            MainWindow* window = OpenFrontmost(QStringLiteral("Pane%1").arg(++n));
            ASSERT_NE(window, nullptr);
            if (r.edit) {
                c.edit(window);
                // The check is asked for directly, so the window's modified mark is up to date for
                // the next line without waiting for a poll.
                window->CheckPendingChanges();
                ASSERT_TRUE(window->isWindowModified());
                choose("UndoMenuItem");
                window->CheckPendingChanges();
                EXPECT_FALSE(window->isWindowModified());
                if (r.redo) {
                    choose("RedoMenuItem");
                }
            }
            // After a redo no check is asked for first, so the closing has to find the difference
            // by itself.
            EXPECT_EQ(CloseAsks(window), r.asks);
        }
    }
}

// Selecting another document type drops the undo steps of the pane, so an empty undo history must
// not be taken for an unchanged project. Both cases end by changing the selection after their
// edit.
TEST_F(IntegrationUndo, DocumentTypeEditsAskAtCloseAfterAnotherTypeIsSelected)
{
    struct Case
    {
        const char* name;
        std::function<void(MainWindow*, ProjectListBox*)> edit;
    };
    const QList<Case> cases{
        {"renamed",
         [](MainWindow* w, ProjectListBox* types) {
             types->SetSelectedIndex(0);
             auto* name = w->FileTypesPane()->findChild<QLineEdit*>(QStringLiteral("CFBundleTypeName"));
             name->setFocus();
             QTest::keyClicks(name, QStringLiteral(" Renamed"));
             types->SetSelectedIndex(1);
         }},
        {"added",
         [](MainWindow* w, ProjectListBox* types) {
             QTest::mouseClick(w->FileTypesPane()->findChild<QPushButton*>(QStringLiteral("PushButton1")),
                               Qt::LeftButton);
             types->SetSelectedIndex(0);
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindow* window = OpenFrontmost(QStringLiteral("Types%1").arg(++n));
        ASSERT_NE(window, nullptr);
        auto* types = window->FileTypesPane()->findChild<ProjectListBox*>(QStringLiteral("FileTypesBox"));
        // A second type, saved with the project.
        QTest::mouseClick(window->FileTypesPane()->findChild<QPushButton*>(QStringLiteral("PushButton1")),
                          Qt::LeftButton);
        // Saving here makes the two types part of the saved project. Row 1 then exists to be
        // selected, and whatever differs later comes from the case's own edit.
        ASSERT_TRUE(window->SavefileHandler());
        window->MainView1()->ShowPane(window->FileTypesPane());
        // The engine polls once before the edit, so that the added type and the save are behind it
        // when the case begins.
        PalimpsestInternals::CheckForUndos();

        c.edit(window, types);
        // The selection dropped the pane's steps; the project is changed all the same.
        PalimpsestInternals::CheckForUndos();
        EXPECT_TRUE(window->isWindowModified());
        EXPECT_TRUE(CloseAsks(window));
    }
}

TEST_F(IntegrationUndo, AnUntickedCheckBoxAsksAtOnce)
{
    MainWindow* window = OpenFrontmost(QStringLiteral("Verify"));
    ASSERT_NE(window, nullptr);
    window->MainView1()->ShowPane(window->SigningPane());
    QTest::mouseClick(window->SigningPane()->VerifyCheckBox(), Qt::LeftButton);
    // The click toggles the box, so this also establishes that it was ticked when the project
    // opened.
    ASSERT_FALSE(window->SigningPane()->VerifyCheckBox()->isChecked());
    // Within the engine's second: the close records the edit itself.
    EXPECT_TRUE(CloseAsks(window));
}

TEST_F(IntegrationUndo, AFontSizeChosenInTheFontBarIsOneFormattingStep)
{
    MainWindow* window = OpenFrontmost(QStringLiteral("Fonts"));
    ASSERT_NE(window, nullptr);
    QWidget* pane = window->InstallerSettingsPane();
    window->MainView1()->ShowPane(pane);
    auto* area = pane->findChild<QTextEdit*>(QStringLiteral("WelcomeText"));
    ASSERT_NE(area, nullptr);
    area->setFocus();
    QTest::keyClicks(area, QStringLiteral("abc"));
    // Polling now records the typing as a step of its own. Without it the typing and the new size
    // could reach the engine in the same poll.
    PalimpsestInternals::CheckForUndos();
    area->selectAll();
    auto* size = window->findChild<QComboBox*>(QStringLiteral("FontBarSize"));
    ASSERT_NE(size, nullptr);
    ASSERT_TRUE(size->isEnabled());
    // Picks a row that differs from the current one: from row 0 it goes to 1, from any other row
    // to 0. Choosing the current size again would change nothing.
    const int row = size->currentIndex() == 0 ? 1 : 0;
    size->setCurrentIndex(row);
    // Qt emits activated for a user's choice and not for setCurrentIndex, so the signal is sent by
    // hand to act as the user.
    Q_EMIT size->activated(row);
    // A character format without a size of its own answers 0, so any other number shows that the
    // choice reached the selected text.
    ASSERT_NE(area->textCursor().charFormat().fontPointSize(), 0);

    TheApp()->MenuBar()->EnableMenuItems();
    EXPECT_EQ(editItem("UndoMenuItem")->text(), QStringLiteral("Undo Formatting"));
    press(window, Qt::Key_Z, Qt::ControlModifier);
    TheApp()->MenuBar()->EnableMenuItems();
    EXPECT_EQ(editItem("UndoMenuItem")->text(), QStringLiteral("Undo Typing")) << "the choice was one step";
    EXPECT_EQ(area->toPlainText(), QStringLiteral("abc"));
    CloseAsks(window);
}
