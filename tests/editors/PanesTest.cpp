/*
 * Drives the editor panes as a user would, with keys, clicks, focus changes and drops, and
 * compares the property lists they give back. The property list and document type panes store at
 * each change, while the declarations pane stores its text fields when they lose the focus or when
 * CommitPendingEdits is called. Menus are answered from a queue through the list's Presenter and
 * messages go to a ScriptedPrompter, so no test waits for a person. Rows and menu items are
 * addressed by position, which follows the loaded keys and the catalogue tables.
 */
#include "common/HangCeiling.h"
#include "common/ScriptedPrompter.h"
#include "controls/widgets/ProjectListBox.h"
#include "editors/InfoPlistCatalogue.h"
#include "editors/TypeDeclarationProvider.h"
#include "editors/widgets/EntitlementsEdit.h"
#include "editors/widgets/FileTypesEdit.h"
#include "editors/widgets/FileTypesEdit1.h"
#include "editors/widgets/IconSelect.h"
#include "editors/widgets/plistEdit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

// Shortens the expected values; an empty text gives an empty string value and not a null one.
PlistValue str(const char* s)
{
    return PlistValue::string(QString::fromUtf8(s));
}

// Answers the menus the panes pop up, and keeps what they showed.
struct ScriptedMenus
{
    // The list keeps a function that points back to this object, so the object must stay where it
    // is and outlive every menu the list pops up.
    explicit ScriptedMenus(ProjectListBox* list)
    {
        list->Presenter = [this](const QList<ListBoxMenuItem>& items, const QPoint&) {
            Shown.append(items);
            // Answers are used up in order, one for each menu. With none left the result is -1,
            // which stands for a menu dismissed without a choice.
            return Answers.isEmpty() ? -1 : Answers.takeFirst();
        };
    }
    // The argument counts the menus shown since construction or since Shown was last cleared. The
    // ticks are those from before the choice, since the items are recorded as the menu opens.
    QStringList Checked(int menu) const
    {
        QStringList checked;
        for (const ListBoxMenuItem& item : Shown.at(menu))
            if (item.Checked)
                checked.append(item.Text);
        return checked;
    }
    QList<QList<ListBoxMenuItem>> Shown;
    QList<int> Answers;
};

// Makes the pane the active window, without which its fields cannot hold the keyboard focus.
// ASSERT_TRUE leaves this function only, so a test that calls it goes on even when the window did
// not appear.
void activate(QWidget& pane)
{
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane, HangCeilingMs));
    QApplication::setActiveWindow(&pane);
}

// Uses the path as the identifier, so a test can tell which file a declaration came from. A name
// ending in ".unknown" stands for a file that no declaration can be made for.
class FakeProvider final : public TypeDeclarationProvider
{
public:
    PlistValue DeclarationForFile(const QString& path) const override
    {
        if (path.endsWith(QLatin1String(".unknown")))
            return PlistValue();
        return PlistValue::dictionary({{QStringLiteral("UTTypeIdentifier"), PlistValue::string(path)}});
    }
};

} // namespace

TEST(PropertyListPane, LoadedRowsAndTheirEntries)
{
    plistEdit pane;
    // The list is null until something has been loaded. Loading null then gives an empty
    // dictionary, so the two states can be told apart.
    EXPECT_TRUE(pane.list().isNull());
    pane.editList(PlistValue());
    EXPECT_EQ(pane.list(), PlistValue::dictionary());
    pane.editList(PlistValue::dictionary({{QStringLiteral("CFBundleExecutable"), str("App")},
                                          {QStringLiteral("CFBundleName"), str("Name")},
                                          {QStringLiteral("Count"), PlistValue::integer(3)},
                                          {QStringLiteral("Scale"), PlistValue::real(1.5)}}));
    // Four keys are loaded, but the executable gets no row. The real number has a row and is
    // missing from the list below, since it is shown only.
    EXPECT_EQ(pane.ItemList()->RowCount(), 3);
    EXPECT_EQ(pane.list(), PlistValue::dictionary({{QStringLiteral("CFBundleName"), str("Name")},
                                                   {QStringLiteral("Count"), PlistValue::integer(3)}}));
    // A second load replaces the rows.
    pane.editList(PlistValue::dictionary({{QStringLiteral("A"), str("a")}}));
    EXPECT_EQ(pane.ItemList()->RowCount(), 1);
}

// Goes through the ways rows can change (typing, removal, restoring, reordering and the two
// buttons) and checks the stored list after them.
TEST(PropertyListPane, EveryChangeOfTheRowsRebuildsTheList)
{
    plistEdit pane;
    activate(pane);
    // The rows come out as A, B and CFBundleName at 0, 1 and 2, and the steps below rely on those
    // positions.
    pane.editList(PlistValue::dictionary({{QStringLiteral("A"), str("a")},
                                          {QStringLiteral("B"), str("b")},
                                          {QStringLiteral("CFBundleName"), str("x")}}));
    ProjectListBox* list = pane.ItemList();

    // Typing reaches the list at every keystroke, also before the editor closes.
    list->EditCell(0, plistEdit::ColumnValue);
    ASSERT_NE(list->ActiveEditor(), nullptr);
    QTest::keyClicks(list->ActiveEditor(), QStringLiteral("z"));
    // Only the last character is compared, so it does not matter whether typing replaces the old
    // text or adds to it.
    EXPECT_EQ(pane.list().value(QStringLiteral("A")).toString().right(1), QStringLiteral("z"));
    // Closes the editor before rows are removed, so that none stays open on a row that goes away.
    pane.CommitPendingEdits();
    EXPECT_EQ(list->ActiveEditor(), nullptr);

    // A restore (the undo engine's) rebuilds the rows and the list with them.
    const QList<ListBoxRow> before = list->Rows();
    list->RemoveRow(0);
    EXPECT_FALSE(pane.list().contains(QStringLiteral("A")));
    list->SetRows(before);
    EXPECT_TRUE(pane.list().contains(QStringLiteral("A")));

    // Reordering: the lower of two rows of one key wins, and the list follows the new order.
    list->SetCell(1, plistEdit::ColumnKey, QStringLiteral("CFBundleName"));
    // After SetCell the test asks for the rebuild itself; the SetRows calls need no such step.
    pane.UpdateList();
    EXPECT_EQ(pane.list().value(QStringLiteral("CFBundleName")), str("x"));
    QList<ListBoxRow> swapped = list->Rows();
    // Now "b" is the lower of the two, so the stored value changes although no cell was edited.
    swapped.swapItemsAt(1, 2);
    list->SetRows(swapped);
    EXPECT_EQ(pane.list().value(QStringLiteral("CFBundleName")), str("b"));

    // "+" and "-".
    pane.ButtonAdd1_Action();
    EXPECT_EQ(list->RowCount(), 4);
    EXPECT_EQ(list->SelectedIndex(), 3);
    EXPECT_TRUE(pane.buttonRemove()->isEnabled());
    pane.buttonRemove_Action();
    EXPECT_EQ(list->RowCount(), 3);
    EXPECT_FALSE(pane.buttonRemove()->isEnabled());
}

// DoCellClick returns true when the click was dealt with, also when its menu was dismissed, and
// false when the cell is to be edited in place.
TEST(PropertyListPane, CellMenus)
{
    plistEdit pane;
    // These positions follow the order of the loaded keys.
    pane.editList(
        PlistValue::dictionary({{QStringLiteral("LSApplicationCategoryType"), str("public.app-category.games")},
                                {QStringLiteral("LSUIElement"), PlistValue::boolean(true)},
                                {QStringLiteral("Word"), str("word")}}));
    ScriptedMenus menus(pane.ItemList());
    const int category = 0, boolean = 1, word = 2;

    // An answer is a position in the category list, where 36 is the role-playing entry. The tick
    // is still on "Games", because it marks the value held as the menu opened.
    menus.Answers = {36};
    EXPECT_TRUE(pane.DoCellClick(category, plistEdit::ColumnValue));
    EXPECT_EQ(menus.Checked(0), QStringList{QStringLiteral("Games")});
    EXPECT_EQ(pane.list().value(QStringLiteral("LSApplicationCategoryType")),
              str("public.app-category.role-playing-games"));
    menus.Answers = {22}; // a heading stores nothing
    EXPECT_TRUE(pane.DoCellClick(category, plistEdit::ColumnValue));
    EXPECT_EQ(pane.list().value(QStringLiteral("LSApplicationCategoryType")),
              str("public.app-category.role-playing-games"));

    // Two category menus came first, so this one has index 2 in the record. Its item 1 is the
    // negative answer, as the stored false shows.
    menus.Answers = {1};
    EXPECT_TRUE(pane.DoCellClick(boolean, plistEdit::ColumnValue));
    EXPECT_EQ(menus.Checked(2), QStringList{QStringLiteral("Yes")});
    EXPECT_EQ(pane.list().value(QStringLiteral("LSUIElement")), PlistValue::boolean(false));

    // The type menu changes the type only; the same text is converted anew.
    menus.Answers = {0};
    EXPECT_TRUE(pane.DoCellClick(word, plistEdit::ColumnType));
    EXPECT_EQ(menus.Checked(3), QStringList{QStringLiteral("String")});
    EXPECT_EQ(pane.ItemList()->Cell(word, plistEdit::ColumnValue), QStringLiteral("word"));
    EXPECT_EQ(pane.list().value(QStringLiteral("Word")), PlistValue::integer(0));
    // Dismissed: taken all the same, nothing changes.
    EXPECT_TRUE(pane.DoCellClick(word, plistEdit::ColumnType));
    EXPECT_EQ(pane.ItemList()->Cell(word, plistEdit::ColumnType), QStringLiteral("Integer"));

    // A plain value and the key column are edited in place.
    menus.Shown.clear();
    EXPECT_FALSE(pane.DoCellClick(word, plistEdit::ColumnValue));
    EXPECT_FALSE(pane.DoCellClick(word, plistEdit::ColumnKey));
    EXPECT_TRUE(menus.Shown.isEmpty());
}

// The pane has no package here whose icons could be listed. The click is not taken, and the
// Presenter is not called even for an empty menu.
TEST(PropertyListPane, IconMenuWithoutAPackageShowsNothingAndCreatesNothing)
{
    plistEdit pane;
    pane.editList(PlistValue::dictionary({{QStringLiteral("CFBundleIconFile"), str("App.icns")}}));
    ScriptedMenus menus(pane.ItemList());
    EXPECT_FALSE(pane.DoCellClick(0, plistEdit::ColumnValue));
    EXPECT_TRUE(menus.Shown.isEmpty());
}

TEST(PropertyListPane, CommonKeysAndTheVersionMask)
{
    plistEdit pane;
    activate(pane);
    // Loaded in lower case on purpose: the entry LSUIElement must count as used all the same, and
    // so be greyed out.
    pane.editList(PlistValue::dictionary({{QStringLiteral("lsuielement"), PlistValue::boolean(true)}}));
    QComboBox* popup = pane.PopupMenu1();
    const int lsuiElement = popup->findText(QStringLiteral("LSUIElement"));
    const int version = popup->findText(QStringLiteral("CFBundleShortVersionString"));
    // The popup does not follow the rows by itself in this test; its entries are brought up to
    // date by this call, which is repeated after a row has been added.
    pane.UpdateCommonKeys();
    // Asks the model, since whether an entry can be chosen is a flag of the item and not a
    // property of the combo box.
    auto enabled = [popup](int i) {
        return bool(popup->model()->flags(popup->model()->index(i, 0)) & Qt::ItemIsEnabled);
    };
    EXPECT_FALSE(enabled(lsuiElement));
    EXPECT_TRUE(enabled(version));

    pane.PopupMenu1_Change(version);
    // The popup works like a menu: after a choice it returns to its first entry, and what was
    // chosen is seen in the rows.
    EXPECT_EQ(popup->currentIndex(), 0);
    EXPECT_EQ(pane.list().value(QStringLiteral("CFBundleShortVersionString")), str(""));
    pane.UpdateCommonKeys();
    EXPECT_FALSE(enabled(version));
    pane.PopupMenu1_Change(1); // the separator adds nothing
    EXPECT_EQ(pane.ItemList()->RowCount(), 2);

    // The added version key is the last row.
    const int row = pane.ItemList()->RowCount() - 1;
    pane.ItemList()->EditCell(row, plistEdit::ColumnValue);
    QLineEdit* editor = pane.ItemList()->ActiveEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->validator(), nullptr);
    // The keys arrive one by one, and the validator refuses those that do not fit a version.
    // Without "a" and "x", "1a.2.x3" becomes "1.2.3".
    QTest::keyClicks(editor, QStringLiteral("1a.2.x3"));
    EXPECT_EQ(pane.list().value(QStringLiteral("CFBundleShortVersionString")), str("1.2.3"));
    pane.CommitPendingEdits();
    // The mask belongs to the key of the row and must not stay behind for the editor of another
    // row.
    pane.ItemList()->EditCell(0, plistEdit::ColumnValue);
    ASSERT_NE(pane.ItemList()->ActiveEditor(), nullptr);
    EXPECT_EQ(pane.ItemList()->ActiveEditor()->validator(), nullptr);
}

// "Add Common Values" for a key the bundle holds as another kind shows what the bundle holds and
// stores nothing over it; such a row takes no edits in place and says why.
TEST(PropertyListPane, CommonKeyTheBundleHoldsAsAnotherKindIsShownOnly)
{
    plistEdit pane;
    activate(pane);
    const PlistValue architectures = PlistValue::array({str("arm64"), str("x86_64")});
    // The pane asks this function what the bundle holds when a common key is added, so it is set
    // before the popup is used.
    pane.BundleInfo = [&] {
        return PlistValue::dictionary(
            {{QStringLiteral("LSArchitecturePriority"), architectures}, {QStringLiteral("LSUIElement"), str("1")}});
    };
    pane.editList(PlistValue::dictionary());
    QComboBox* popup = pane.PopupMenu1();
    pane.PopupMenu1_Change(popup->findText(QStringLiteral("LSArchitecturePriority")));
    pane.PopupMenu1_Change(popup->findText(QStringLiteral("LSUIElement")));
    ProjectListBox* list = pane.ItemList();
    ASSERT_EQ(list->RowCount(), 2);
    EXPECT_EQ(list->Cell(0, plistEdit::ColumnType), QStringLiteral("Array"));
    EXPECT_EQ(list->Cell(1, plistEdit::ColumnType), QStringLiteral("String"));
    // LSUIElement is stored as the text "1" that the bundle has, not as a boolean. The array has a
    // row but no entry, so nothing is written over it.
    EXPECT_EQ(pane.list(), PlistValue::dictionary({{QStringLiteral("LSUIElement"), str("1")}}));

    ScriptedMenus menus(list);
    // Neither column of such a row opens an editor: a changed key or value would suggest an edit
    // that Build then leaves out.
    list->EditCell(0, plistEdit::ColumnValue);
    EXPECT_EQ(list->ActiveEditor(), nullptr);
    list->EditCell(0, plistEdit::ColumnKey);
    EXPECT_EQ(list->ActiveEditor(), nullptr);
    EXPECT_FALSE(pane.DoCellClick(0, plistEdit::ColumnValue));
    EXPECT_TRUE(menus.Shown.isEmpty());
    EXPECT_TRUE(list->topLevelItem(0)->toolTip(plistEdit::ColumnValue).contains(QLatin1String("cannot be edited")));
    // Choosing a type the pane writes makes the row an ordinary one again.
    menus.Answers = {1};
    // The type column still answers on a shown-only row, which is the way to make it editable.
    EXPECT_TRUE(pane.DoCellClick(0, plistEdit::ColumnType));
    list->EditCell(0, plistEdit::ColumnValue);
    EXPECT_NE(list->ActiveEditor(), nullptr);
    // The explanation goes away together with the state it explains.
    EXPECT_TRUE(list->topLevelItem(0)->toolTip(plistEdit::ColumnValue).isEmpty());
}

// Rows are 20 pixels high; a click on the info badge shows the key's help once the button is up,
// and does not select the row.
TEST(PropertyListPane, RowHeightAndTheInfoBadge)
{
    plistEdit pane;
    activate(pane);
    pane.editList(PlistValue::dictionary({{QStringLiteral("CFBundleIdentifier"), str("org.example.app")}}));
    ProjectListBox* list = pane.ItemList();
    const QRect row = list->visualItemRect(list->topLevelItem(0));
    EXPECT_EQ(row.height(), 20);

    // Tool tips are shared by the whole application; one left over from elsewhere would satisfy
    // the wait below at once.
    QToolTip::hideText();
    // The point is in viewport coordinates. The column's position is asked from the header, so the
    // click still hits the badge when other columns change width, and 9 pixels down is about the
    // middle of a 20-pixel row.
    const QPoint badge(list->header()->sectionViewportPosition(plistEdit::ColumnInfo) + 6, row.top() + 9);
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, badge);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, badge);
    ASSERT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, HangCeilingMs));
    EXPECT_EQ(QToolTip::text(), InfoPlistCatalogue::HelpFor(QStringLiteral("CFBundleIdentifier")));
    // -1 means that nothing is selected: the badge took the click before the list could act on it.
    EXPECT_EQ(list->SelectedIndex(), -1);
    QToolTip::hideText();
}

TEST(DocumentTypesPane, WriteRulesOfEveryField)
{
    FileTypesEdit pane;
    // Null until the first load, which keeps a pane never filled apart from an empty array.
    EXPECT_TRUE(pane.TheArray().isNull());
    // Holds values the controls do not match exactly: a role in lower case, a rank that is not
    // among the choices and a key that is checked after the edits.
    const PlistValue loaded = PlistValue::array({PlistValue::dictionary({
        {QStringLiteral("CFBundleTypeName"), str("Doc")},
        {QStringLiteral("CFBundleTypeRole"), str("editor")},
        {QStringLiteral("LSHandlerRank"), str("Default")},
        {QStringLiteral("NSExportableTypes"), PlistValue::array({str("x")})},
    })});
    pane.LoadList(loaded);
    ASSERT_EQ(pane.FileTypesBox()->SelectedIndex(), 0);
    EXPECT_TRUE(pane.GroupBox1()->isEnabled());
    // The role is matched without regard to case. The unknown rank leaves its box without a
    // choice, and neither is corrected in the stored entry merely by being shown.
    EXPECT_EQ(pane.CFBundleTypeRole()->currentText(), QStringLiteral("Editor"));
    EXPECT_EQ(pane.LSHandlerRank()->currentIndex(), -1);
    EXPECT_EQ(pane.TheArray(), loaded) << "showing an entry writes nothing";

    // Reads the array anew at each call, so a check sees the result of the edit just before it.
    auto entry = [&] { return pane.TheArray().at(0); };
    pane.CFBundleTypeExtensions()->setPlainText(QStringLiteral("txt\r\ntext"));
    EXPECT_EQ(entry().value(QStringLiteral("CFBundleTypeExtensions")), PlistValue::array({str("txt"), str("text")}));
    // The line end at the end counts here and gives an empty second extension.
    pane.CFBundleTypeExtensions()->setPlainText(QStringLiteral("txt\n"));
    EXPECT_EQ(entry().value(QStringLiteral("CFBundleTypeExtensions")), PlistValue::array({str("txt"), str("")}));
    // The loaded entry had no extensions, so emptying the field removes the key. The name was
    // there when loaded, so emptying it stores an empty string.
    pane.CFBundleTypeExtensions()->setPlainText(QString());
    EXPECT_FALSE(entry().contains(QStringLiteral("CFBundleTypeExtensions")));
    pane.CFBundleTypeName()->setText(QString());
    EXPECT_EQ(entry().value(QStringLiteral("CFBundleTypeName")), str(""));
    pane.CFBundleTypeIconFile()->setEditText(QStringLiteral("Doc.icns"));
    EXPECT_EQ(entry().value(QStringLiteral("CFBundleTypeIconFile")), str("Doc.icns"));
    pane.LSHandlerRank()->setCurrentIndex(2);
    EXPECT_EQ(entry().value(QStringLiteral("LSHandlerRank")), str("None"));
    pane.LSTypeIsPackage()->setChecked(true);
    EXPECT_EQ(entry().value(QStringLiteral("LSTypeIsPackage")), PlistValue::boolean(true));
    pane.LSTypeIsPackage()->setChecked(false);
    EXPECT_FALSE(entry().contains(QStringLiteral("LSTypeIsPackage"))) << "a key the entry did not have stays out";
    // A key that none of the edits above touched has to come through them unchanged.
    EXPECT_EQ(entry().value(QStringLiteral("NSExportableTypes")), PlistValue::array({str("x")}));
    EXPECT_EQ(loaded.at(0).value(QStringLiteral("CFBundleTypeName")), str("Doc")) << "the loaded array is a copy";

    // The new entry is added at the end and selected, so the fields now show it.
    pane.PushButton1_Action();
    EXPECT_EQ(pane.TheArray().size(), 2);
    EXPECT_EQ(pane.TheArray().at(1),
              PlistValue::dictionary({{QStringLiteral("CFBundleTypeName"), str("New File Type")}}));
    EXPECT_EQ(pane.CFBundleTypeName()->text(), QStringLiteral("New File Type"));
    // The controls are refilled for the new entry; the first entry's role must not remain, or it
    // could be written into this one.
    EXPECT_EQ(pane.CFBundleTypeRole()->currentIndex(), -1);
    // The first call removes the new entry and leaves nothing selected, so the second has nothing
    // to remove. One of the two entries is left.
    pane.PushButton2_Action();
    pane.PushButton2_Action();
    EXPECT_EQ(pane.TheArray().size(), 1);
    EXPECT_FALSE(pane.GroupBox1()->isEnabled());
    EXPECT_TRUE(pane.CFBundleTypeName()->text().isEmpty());
}

// Keeps the one dictionary of three elements and tells the user about the rest.
TEST(DocumentTypesPane, ElementsThatAreNoDictionariesAreLeftOutAndTold)
{
    ScriptedPrompter prompter;
    FileTypesEdit pane;
    pane.LoadList(
        PlistValue::array({str("bad"), PlistValue::dictionary({{QStringLiteral("CFBundleTypeName"), str("Good")}}),
                           PlistValue::integer(3)}));
    EXPECT_EQ(pane.TheArray().size(), 1);
    EXPECT_EQ(pane.TheArray().at(0).value(QStringLiteral("CFBundleTypeName")), str("Good"));
    // The message may arrive after LoadList has returned, hence the wait. Two bad elements lead to
    // a single message.
    ASSERT_TRUE(prompter.WaitForMessages(1));
    ASSERT_EQ(prompter.Messages().size(), 1);
    EXPECT_TRUE(prompter.Messages().at(0).contains(QLatin1String("CFBundleDocumentTypes")));
    // Null means there is nothing to load and leaves the entries alone, while an empty array does
    // clear them.
    pane.LoadList(PlistValue());
    EXPECT_EQ(pane.TheArray().size(), 1) << "null changes nothing";
    pane.LoadList(PlistValue::array());
    EXPECT_EQ(pane.TheArray(), PlistValue::array());
}

// Follows one declaration through the ways its fields are written: leaving a field, the commit, a
// change of the icon box and a switch of tabs.
TEST(TypeDeclarationsPane, FieldsWriteWhenLeftOrCommitted)
{
    FileTypesEdit1 pane;
    activate(pane);
    // The imported declarations come first and the exported ones second. The conformance is a
    // plain string here, which is shown like a list of one line.
    pane.LoadList(PlistValue::array({PlistValue::dictionary({{QStringLiteral("UTTypeIdentifier"), str("imp")}})}),
                  PlistValue::array({PlistValue::dictionary({
                      {QStringLiteral("UTTypeIdentifier"), str("org.example.doc")},
                      {QStringLiteral("UTTypeConformsTo"), str("public.data")},
                      {QStringLiteral("UTTypeTagSpecification"),
                       PlistValue::dictionary({{QStringLiteral("public.mime-type"), PlistValue::array({str("x/y")})}})},
                  })}));
    // Both lists share the same fields, so no more than one of them has a selection; after loading
    // it is the exported one.
    ASSERT_EQ(pane.UTExportedTypeDeclarations()->SelectedIndex(), 0);
    EXPECT_EQ(pane.UTImportedTypeDeclarations()->SelectedIndex(), -1);
    EXPECT_EQ(pane.UTTypeConformsTo()->toPlainText(), QStringLiteral("public.data"));
    auto entry = [&] { return pane.UTExportedTypes().at(0); };

    pane.UTTypeIdentifier()->setFocus();
    // The field is written when it loses the focus, so it must really have it before the typing
    // starts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.UTTypeIdentifier()->hasFocus(); }, HangCeilingMs));
    QTest::keyClicks(pane.UTTypeIdentifier(), QStringLiteral(" x"));
    EXPECT_EQ(entry().value(QStringLiteral("UTTypeIdentifier")), str("org.example.doc")) << "nothing while typing";
    pane.publicfilenameextension()->setFocus();
    EXPECT_EQ(entry().value(QStringLiteral("UTTypeIdentifier")), str("org.example.doc x"));

    // Still in the field when the window saves: the commit writes it.
    pane.publicfilenameextension()->setPlainText(QStringLiteral("jpg\r\n\r\njpeg"));
    // Setting the text does not write it while the field keeps the focus. Empty lines are left out
    // here, so two extensions are stored, and the mime type in the same dictionary stays.
    pane.CommitPendingEdits();
    EXPECT_EQ(entry().value(QStringLiteral("UTTypeTagSpecification")),
              PlistValue::dictionary(
                  {{QStringLiteral("public.mime-type"), PlistValue::array({str("x/y")})},
                   {QStringLiteral("public.filename-extension"), PlistValue::array({str("jpg"), str("jpeg")})}}));
    // Entering and leaving the field without typing stores the plain string again as an array of
    // one element.
    pane.UTTypeConformsTo()->setFocus();
    pane.UTTypeDescription()->setFocus();
    EXPECT_EQ(entry().value(QStringLiteral("UTTypeConformsTo")), PlistValue::array({str("public.data")}));

    // The icon box writes at every change.
    pane.UTTypeIconFile()->setEditText(QStringLiteral("T.icns"));
    EXPECT_EQ(entry().value(QStringLiteral("UTTypeIconFile")), str("T.icns"));

    // A tab switch leaves nothing selected; the field's text went to the entry shown before it.
    pane.UTTypeDescription()->setText(QStringLiteral("Described"));
    // The description is written before the selection is cleared; in the other order there would
    // be no entry left to write it to.
    pane.TabPanel1()->setCurrentIndex(1);
    EXPECT_EQ(entry().value(QStringLiteral("UTTypeDescription")), str("Described"));
    EXPECT_EQ(pane.UTExportedTypeDeclarations()->SelectedIndex(), -1);
    EXPECT_FALSE(pane.GroupBox1()->isEnabled());
    EXPECT_TRUE(pane.UTTypeDescription()->text().isEmpty());

    // With one imported declaration already there, the new one gets index 1 and is shown in the
    // fields at once.
    pane.AddImportedButton_Action();
    EXPECT_EQ(pane.UTImportedTypes().size(), 2);
    EXPECT_EQ(pane.UTImportedTypes().at(1),
              PlistValue::dictionary({{QStringLiteral("UTTypeDescription"), str("New Type")},
                                      {QStringLiteral("UTTypeConformsTo"), PlistValue::array({str("public.data")})}}));
    EXPECT_EQ(pane.UTTypeDescription()->text(), QStringLiteral("New Type"));
    // Removes the selected declaration from the imported list and leaves the exported list as it
    // was.
    pane.RemoveImportedButton_Action();
    EXPECT_EQ(pane.UTImportedTypes().size(), 1);
    EXPECT_EQ(pane.UTExportedTypes().size(), 1);
}

// The "+" and "-" buttons take no focus: what is typed in a field goes to the declaration shown
// when the button is pressed, not to the one the button selects.
TEST(TypeDeclarationsPane, ListButtonsCommitTheFieldBeingTyped)
{
    FileTypesEdit1 pane;
    activate(pane);
    pane.LoadList(PlistValue::array(),
                  PlistValue::array({PlistValue::dictionary({{QStringLiteral("UTTypeDescription"), str("First")}})}));
    auto* add = pane.findChild<QPushButton*>(QStringLiteral("AddExportedButton"));
    ASSERT_NE(add, nullptr);
    pane.UTTypeIdentifier()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.UTTypeIdentifier()->hasFocus(); }, HangCeilingMs));
    QTest::keyClicks(pane.UTTypeIdentifier(), QStringLiteral("org.example.typed"));
    // Clicks the real button and does not call its action, because how the click affects the focus
    // is what this test is about.
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_EQ(pane.UTExportedTypes().size(), 2);
    EXPECT_EQ(pane.UTExportedTypes().at(0).value(QStringLiteral("UTTypeIdentifier")), str("org.example.typed"));
    EXPECT_EQ(pane.UTExportedTypeDeclarations()->SelectedIndex(), 1);
    // The new declaration starts with an empty identifier; the typed text neither moved to it nor
    // stayed in the field.
    EXPECT_TRUE(pane.UTTypeIdentifier()->text().isEmpty());
    // Leaving the empty field of the new declaration sets nothing: a key never set stays absent.
    pane.UTTypeDescription()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.UTTypeDescription()->hasFocus(); }, HangCeilingMs));
    EXPECT_FALSE(pane.UTExportedTypes().at(1).contains(QStringLiteral("UTTypeIdentifier")));
}

// A name chosen from the icon box's list with the mouse is the one written.
TEST(TypeDeclarationsPane, IconNameChosenFromTheListIsWritten)
{
    FileTypesEdit1 pane;
    activate(pane);
    // An empty declaration is enough: the icon key is absent, so a value found at the end can only
    // come from the choice.
    pane.LoadList(PlistValue::array(), PlistValue::array({PlistValue::dictionary()}));
    IconSelect* box = pane.UTTypeIconFile();
    box->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->hasFocus(); }, HangCeilingMs));
    // The pane stands alone, with no package whose folder would give the names.
    box->addItems({QStringLiteral("Doc.icns"), QStringLiteral("Other.icns")});
    box->showPopup();
    QAbstractItemView* view = box->view();
    // The row's rectangle is asked for below, and that needs a view which is open and laid out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }, HangCeilingMs));
    const QRect other = view->visualRect(box->model()->index(1, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, other.center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isVisible(); }, HangCeilingMs));
    // Lets events still queued by the closing list be handled before the result is read.
    QApplication::processEvents();
    EXPECT_EQ(box->currentText(), QStringLiteral("Other.icns"));
    EXPECT_EQ(pane.UTExportedTypes().at(0).value(QStringLiteral("UTTypeIconFile")), str("Other.icns"));
}

TEST(TypeDeclarationsPane, DropsAndDamagedDeclarations)
{
    ScriptedPrompter prompter;
    FakeProvider provider;
    // The provider is set for the program as a whole while the object lives in this test, so it is
    // taken out again at the end.
    TypeDeclarationProvider::SetCurrent(&provider);
    FileTypesEdit1 pane;
    pane.LoadList(PlistValue::array({str("bad")}),
                  PlistValue::array({PlistValue::dictionary({{QStringLiteral("UTTypeTagSpecification"), str("odd")}}),
                                     PlistValue::integer(1)}));
    // Each list has one element that is no dictionary and gives one message.
    ASSERT_TRUE(prompter.WaitForMessages(2));
    EXPECT_EQ(prompter.Messages().size(), 2);
    EXPECT_EQ(pane.UTImportedTypes(), PlistValue::array());
    ASSERT_EQ(pane.UTExportedTypes().size(), 1);
    // The tag specification is a string and cannot take a tag. Writing a tag field leaves it as it
    // is and does not replace what the bundle had.
    pane.AddToCurrentDict(pane.comappleostype());
    EXPECT_EQ(pane.UTExportedTypes().at(0).value(QStringLiteral("UTTypeTagSpecification")), str("odd"));

    pane.TabPanel1()->setCurrentIndex(1);
    // Drops go to the list of the tab in front, now the imported one. Three files give two
    // declarations in the order of the drop, because the provider knows nothing about the second.
    pane.DropFiles({QStringLiteral("/a.png"), QStringLiteral("/b.unknown"), QStringLiteral("/c.txt")});
    ASSERT_EQ(pane.UTImportedTypes().size(), 2);
    EXPECT_EQ(pane.UTImportedTypes().at(1).value(QStringLiteral("UTTypeIdentifier")), str("/c.txt"));
    // Dropped declarations are added without being selected.
    EXPECT_EQ(pane.UTImportedTypeDeclarations()->SelectedIndex(), -1);
    TypeDeclarationProvider::SetCurrent(nullptr);
}

TEST(TypeDeclarationProvider, KnownExtensionsGiveWholeDeclarations)
{
    // The file need not exist: the paths lead nowhere, so the answer comes from the name, and
    // ".PNG" is recognised in capitals.
    const MimeTypeDeclarationProvider provider;
    const PlistValue png = provider.DeclarationForFile(QStringLiteral("/nowhere/picture.PNG"));
    EXPECT_EQ(png.value(QStringLiteral("UTTypeIdentifier")), str("public.png"));
    EXPECT_EQ(png.value(QStringLiteral("UTTypeConformsTo")), PlistValue::array({str("public.image")}));
    const PlistValue tags = png.value(QStringLiteral("UTTypeTagSpecification"));
    EXPECT_EQ(tags.value(QStringLiteral("public.mime-type")), PlistValue::array({str("image/png")}));
    // Asks for one extension and not for the exact list, which may hold further ones for the same
    // type.
    EXPECT_TRUE(tags.value(QStringLiteral("public.filename-extension")).toArray().contains(str("png")));
    // An unknown extension and a missing one both give null, which a caller can tell from a
    // declaration with few keys.
    EXPECT_TRUE(provider.DeclarationForFile(QStringLiteral("/nowhere/file.zzqq")).isNull());
    EXPECT_TRUE(provider.DeclarationForFile(QStringLiteral("/nowhere/noextension")).isNull());
}

TEST(EntitlementsPane, TicksTextsAndDrops)
{
    EntitlementsEdit pane;
    // Connected before the first tick, since a spy counts only the signals sent after it was made.
    QSignalSpy ticks(&pane, &EntitlementsEdit::TicksChanged);
    ProjectListBox* list = pane.Listbox1();
    ASSERT_EQ(list->RowCount(), 39);
    EXPECT_EQ(list->Cell(0, 0), QStringLiteral("app-sandbox"));

    // A tick as the user makes it.
    list->topLevelItem(13)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(ticks.count(), 1);
    EXPECT_EQ(pane.Dict.value(QStringLiteral("com.apple.security.device.usb")), PlistValue::boolean(true));

    // A value typed for a selected row reaches Dict at once, not the files.
    list->SetSelectedIndex(1);
    // The pane is not shown in this test, so isVisible would be false for every control; isHidden
    // tells whether the pane itself hid one.
    EXPECT_FALSE(pane.TextArea1()->isHidden());
    EXPECT_FALSE(pane.Label2()->isHidden());
    // The text is typed before the row is ticked, and the tick then stores it, one array element
    // for each line.
    pane.TextArea1()->setPlainText(QStringLiteral("group.one\ngroup.two"));
    list->topLevelItem(1)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(pane.TheDict().value(QStringLiteral("com.apple.security.application-groups")),
              PlistValue::array({str("group.one"), str("group.two")}));
    list->SetSelectedIndex(0);
    // Row 0 is a plain yes or no and has no text to edit.
    EXPECT_TRUE(pane.TextArea1()->isHidden());

    pane.ShowRowInfo(0);
    EXPECT_EQ(pane.GroupBox1()->title(), QStringLiteral("com.apple.security.app-sandbox"));

    // Drops: a dictionary merges; an array root or a file that is no list changes nothing.
    QTemporaryDir dir;
    // The file is closed, and its bytes are written out, when the local QFile goes at the end of
    // the call, so DropFile reads a complete file.
    auto write = [&](const char* name, const QByteArray& bytes) {
        QFile file(dir.filePath(QString::fromUtf8(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QByteArray header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">";
    pane.DropFile(write("array.plist", header + "<array><string>x</string></array></plist>"));
    pane.DropFile(write("text.plist", "not a list"));
    const PlistValue before = pane.TheDict();
    pane.DropFile(
        write("dict.plist", header + "<dict><key>com.apple.security.print</key><false/>"
                                     "<key>com.apple.security.cs.allow-jit</key><true/>"
                                     "<key>org.example.own</key><array><string>x</string></array></dict></plist>"));
    // The entitlements ticked earlier stay, and the three dropped keys come on top of them.
    PlistValue expected = before;
    expected.insert(QStringLiteral("com.apple.security.print"), PlistValue::boolean(false));
    expected.insert(QStringLiteral("com.apple.security.cs.allow-jit"), PlistValue::boolean(true));
    expected.insert(QStringLiteral("org.example.own"), PlistValue::array({str("x")}));
    EXPECT_EQ(pane.TheDict(), expected) << "a false stays false, keys the table lacks are kept";

    // The denied row says so; unticked it is gone, ticked again it is granted.
    const int print = 25;
    // Makes sure the position is still the print entry before it is styled and ticked below.
    ASSERT_EQ(list->Cell(print, 0), QStringLiteral("print"));
    // The style function is called directly, with the cell's text filled in first, because it adds
    // to the text it finds in the option.
    QStyleOptionViewItem option;
    option.text = list->Cell(print, 0);
    list->OnCellStyle(&option, print, 0);
    EXPECT_EQ(option.text, QStringLiteral("print = false"));
    // The denial belongs to the loaded value and is not remembered: unticking removes the key, and
    // ticking again stores true.
    list->topLevelItem(print)->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(pane.Dict.contains(QStringLiteral("com.apple.security.print")));
    list->topLevelItem(print)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(pane.Dict.value(QStringLiteral("com.apple.security.print")), PlistValue::boolean(true));
    // The other dropped key is unaffected by the changes to its neighbour.
    EXPECT_EQ(pane.Dict.value(QStringLiteral("com.apple.security.cs.allow-jit")), PlistValue::boolean(true));
}

// The hint under the declaration lists and the tabs above them show whole, at the design size and
// in a larger window.
TEST(TypeDeclarationsPane, TheDropHintIsNotCut)
{
    FileTypesEdit1 pane;
    auto* hint = pane.findChild<QLabel*>(QStringLiteral("Label1"));
    ASSERT_NE(hint, nullptr);
    // Makes sure the label measured below is the hint, with its full text.
    ASSERT_EQ(hint->text(), QStringLiteral("Drop a file above to prepopulate values"));
    auto* tabs = pane.findChild<QTabWidget*>(QStringLiteral("TabPanel1"));
    ASSERT_NE(tabs, nullptr);
    // The first size is the design size and the second a larger window, where the layout hands out
    // more room.
    for (const QSize size : {QSize(670, 537), QSize(1100, 800)}) {
        pane.resize(size);
        // The height the text needs when wrapped to the label's width must not exceed the height
        // the label was given, or its last line would be cut.
        EXPECT_LE(hint->heightForWidth(hint->width()), hint->height()) << size.width();
        EXPECT_TRUE(pane.rect().contains(hint->geometry())) << size.width();
        // Both tabs show their whole captions, side by side.
        EXPECT_LE(tabs->tabBar()->sizeHint().width(), tabs->width()) << size.width();
    }
}
