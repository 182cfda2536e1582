/*
 * Drives a ProjectListBox by its own calls and by mouse, key and drop events, then checks the
 * stored rows against the signals and hooks that fired. Each test builds its own list, so nothing
 * carries over from one to the next. The pattern throughout is that a setter called by code stays
 * quiet about ticks and texts, while a user's action or a restore through SetRows reports them.
 * Tests that click, type or measure show the list and wait for its exposure first, because cell
 * positions come from the laid-out view.
 */
#include "controls/widgets/ProjectListBox.h"
#include "common/HangCeiling.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Counts four signals of one list from the moment it is built, so where it is declared decides
// which setup steps are counted. It is declared after the list and therefore goes before it.
struct Spies
{
    explicit Spies(ProjectListBox& list)
        : Check(&list, &ProjectListBox::CheckChanged), Text(&list, &ProjectListBox::CellTextChanged),
          Selection(&list, &ProjectListBox::SelectionChanged), Rows(&list, &ProjectListBox::RowsChanged)
    {}
    // Drops the emissions recorded so far but stays connected, so the next count starts at zero.
    void Clear()
    {
        Check.clear();
        Text.clear();
        Selection.clear();
        Rows.clear();
    }
    QSignalSpy Check, Text, Selection, Rows;
};

// The rectangle is in viewport coordinates, which is why the clicks below go to list.viewport()
// and not to the list itself.
QRect cellRect(ProjectListBox& list, int row, int column)
{
    return list.visualRect(list.model()->index(row, column));
}

} // namespace

TEST(ProjectListBox, RowsAndCellsKeepTheirState)
{
    ProjectListBox list(3);
    Spies spies(list);
    EXPECT_EQ(list.AddRow(), 0);
    EXPECT_EQ(list.AddRow(), 1);
    // Inserting at 0 pushes the two earlier rows down to 1 and 2. Each of the three insertions
    // raises RowsChanged once, hence the count of 3 below.
    EXPECT_EQ(list.InsertRow(0), 0);
    EXPECT_EQ(list.RowCount(), 3);
    EXPECT_EQ(list.ColumnCount(), 3);
    EXPECT_EQ(spies.Rows.count(), 3);
    EXPECT_EQ(list.Cell(0, 2), QString());

    // Every change of a row's state moves the revision, a tag too: the undo engine compares the
    // rows only when it has moved.
    quint64 revision = list.Revision();
    list.SetRowTag(1, QStringLiteral("tag"));
    EXPECT_GT(list.Revision(), revision);
    revision = list.Revision();
    list.SetCellTag(1, 2, 42);
    EXPECT_GT(list.Revision(), revision);
    revision = list.Revision();
    list.SetCell(1, 1, QStringLiteral("text"));
    EXPECT_GT(list.Revision(), revision);
    EXPECT_EQ(list.RowTag(1).toString(), QStringLiteral("tag"));
    EXPECT_EQ(list.CellTag(1, 2).toInt(), 42);
    EXPECT_EQ(list.Cell(1, 1), QStringLiteral("text"));

    // A column type covers its whole column, and a cell type overrides it for one cell. Cell (2,
    // 1) has a type of its own and uses it; nothing was set for cell (1, 1) or for column 1, so
    // its effective type is Normal.
    list.SetColumnType(0, ListBoxCellType::CheckBox);
    list.SetCellType(2, 1, ListBoxCellType::Editable);
    EXPECT_EQ(list.ColumnType(0), ListBoxCellType::CheckBox);
    EXPECT_EQ(list.CellType(2, 1), ListBoxCellType::Editable);
    EXPECT_EQ(list.EffectiveCellType(2, 1), ListBoxCellType::Editable);
    EXPECT_EQ(list.EffectiveCellType(1, 1), ListBoxCellType::Normal);
    // The state is a number, not just on or off: a 2 must come back as 2.
    list.SetCellState(1, 0, 2);
    EXPECT_EQ(list.CellState(1, 0), 2);
    list.SetCellCheck(1, 0, true);
    EXPECT_TRUE(list.CellCheck(1, 0));

    // Text, state and tick were all changed above, but by code, so none of these signals may have
    // fired. A handler that sets cells would otherwise trigger itself.
    EXPECT_EQ(spies.Check.count(), 0);
    EXPECT_EQ(spies.Text.count(), 0);
    EXPECT_EQ(spies.Selection.count(), 0);

    list.RemoveRow(0);
    EXPECT_EQ(list.RowCount(), 2);
    // The tag was set on row 1 and is now found at row 0: tags travel with their row when a row
    // above it goes.
    EXPECT_EQ(list.RowTag(0).toString(), QStringLiteral("tag"));
    // With two rows left, 7 is out of range; the call is ignored and does not fail.
    list.RemoveRow(7);
    EXPECT_EQ(list.RowCount(), 2);
}

// Covers both ways a selection can change, directly and through rows being removed or restored.
// The running count shows that a repeated value adds nothing.
TEST(ProjectListBox, SelectionNotifiesOnlyOnAChange)
{
    ProjectListBox list(1);
    for (int i = 0; i < 3; ++i)
        list.AddRow();
    Spies spies(list);
    EXPECT_EQ(list.SelectedIndex(), -1);
    list.SetSelectedIndex(-1);
    EXPECT_EQ(spies.Selection.count(), 0);
    list.SetSelectedIndex(2);
    EXPECT_EQ(list.SelectedIndex(), 2);
    EXPECT_EQ(spies.Selection.count(), 1);
    list.SetSelectedIndex(2);
    EXPECT_EQ(spies.Selection.count(), 1);
    // Removing the selected row leaves none selected, and says so.
    list.RemoveRow(2);
    EXPECT_EQ(list.SelectedIndex(), -1);
    EXPECT_EQ(spies.Selection.count(), 2);
    list.SetSelectedIndex(0);
    list.SetSelectedIndex(-1);
    // Two more real changes, from none to 0 and from 0 to none, take the count from 2 to 4.
    EXPECT_EQ(spies.Selection.count(), 4);

    // A restore rebuilds the rows: a selected row that comes back as it was stays selected, and
    // that is no change of the selection.
    list.SetSelectedIndex(1);
    spies.Clear();
    // Rows() hands out a list that can be edited apart from the box. Only row 0 differs when it
    // goes back, so the selected row 1 counts as unchanged.
    QList<ListBoxRow> rows = list.Rows();
    rows[0].Tag = QStringLiteral("restored");
    list.SetRows(rows);
    EXPECT_EQ(list.SelectedIndex(), 1);
    // The tree's own current item must agree with SelectedIndex after the rebuild, since the items
    // are new ones.
    EXPECT_EQ(list.currentItem(), list.topLevelItem(1));
    EXPECT_EQ(spies.Selection.count(), 0);
    // One that changes or removes the selected row leaves none selected, and says so.
    for (const bool removed : {false, true}) {
        // Two rows are left here, so row 1 is the selected row and also the last. The pass that
        // only changes it comes first and keeps both rows, so the pass that removes it still finds
        // a row 1 to select.
        list.SetSelectedIndex(1);
        spies.Clear();
        rows = list.Rows();
        if (removed)
            rows.removeLast();
        else
            rows[1].Tag = QStringLiteral("changed");
        list.SetRows(rows);
        EXPECT_EQ(list.SelectedIndex(), -1) << removed;
        EXPECT_EQ(spies.Selection.count(), 1) << removed;
    }
}

// Sets a tick made with the mouse, which raises CheckChanged, against one set by code, which does
// not, and shows that a restore counts as a change to be reported.
TEST(ProjectListBox, UserTickAndRestoreRaiseCheckChanged)
{
    ProjectListBox list(1);
    list.SetColumnType(0, ListBoxCellType::CheckBox);
    list.AddRow();
    list.AddRow();
    list.resize(300, 200);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list, HangCeilingMs));
    Spies spies(list);

    // A tick by the user: the check indicator sits at the left of the cell.
    const QRect cell = cellRect(list, 1, 0);
    // The click lands 10 pixels in from the left edge, on the indicator; the centre of a 300 pixel
    // wide cell would miss it.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 10, cell.center().y()));
    ASSERT_EQ(spies.Check.count(), 1);
    // The first argument of CheckChanged is the row, here the second one.
    EXPECT_EQ(spies.Check.at(0).at(0).toInt(), 1);
    EXPECT_EQ(list.CellState(1, 0), 1);

    // A restore puts back the state captured before and raises the change again.
    const QList<ListBoxRow> ticked = list.Rows();
    // Clearing the tick by code leaves the count at 1, and it also gives the restore below
    // something to put back.
    list.SetCellState(1, 0, 0);
    EXPECT_EQ(spies.Check.count(), 1);
    spies.Clear();
    list.SetRows(ticked);
    EXPECT_EQ(list.CellState(1, 0), 1);
    // Only row 1 differs from the captured state, so one CheckChanged comes although both rows
    // have a check box. RowsChanged also comes once, for the restore as a whole and not for each
    // row.
    EXPECT_EQ(spies.Check.count(), 1);
    EXPECT_EQ(spies.Rows.count(), 1);
}

// Sends a captured state through SetRows and checks that all parts of a row return: picture, tags,
// texts and what the pane's hook adds to the item.
TEST(ProjectListBox, RestoreRebuildsEveryRowAndKeepsUnchangedPictures)
{
    ProjectListBox list(2);
    list.SetColumnType(1, ListBoxCellType::Editable);
    QPixmap pixmap(8, 8);
    pixmap.fill(Qt::red);
    const QIcon picture(pixmap);
    list.AddRow();
    list.SetRowPicture(0, picture);
    list.SetRowTag(0, QStringLiteral("a"));
    list.SetCell(0, 0, QStringLiteral("zero"));
    list.SetCellTag(0, 1, QStringLiteral("cell"));
    list.AddRow();
    list.SetCell(1, 1, QStringLiteral("one"));
    int decorated = 0;
    // Set after both rows were added, so the counter sees only the rows a restore inserts.
    list.OnRowInserted = [&](QTreeWidgetItem* item, int) {
        ++decorated;
        item->setToolTip(0, QStringLiteral("from the pane"));
    };
    const QList<ListBoxRow> state = list.Rows();
    // The cache key identifies a picture's content. An equal key later means the same picture came
    // back and not a fresh copy, which would have a new key.
    const qint64 key = list.RowPicture(0).cacheKey();

    list.RemoveRow(0);
    list.SetRows(state);
    ASSERT_EQ(list.RowCount(), 2);
    // One of the two rows was still in the list, yet the hook ran twice: a restore rebuilds the
    // surviving row too. The tool tip checked below returns for that reason, as the hook sets it
    // anew.
    EXPECT_EQ(decorated, 2);
    EXPECT_EQ(list.RowTag(0).toString(), QStringLiteral("a"));
    EXPECT_EQ(list.Cell(0, 0), QStringLiteral("zero"));
    EXPECT_EQ(list.CellTag(0, 1).toString(), QStringLiteral("cell"));
    EXPECT_EQ(list.Cell(1, 1), QStringLiteral("one"));
    EXPECT_EQ(list.RowPicture(0).cacheKey(), key);
    EXPECT_EQ(list.topLevelItem(0)->toolTip(0), QStringLiteral("from the pane"));

    // Restoring the same state again keeps the very same picture.
    list.SetRows(list.Rows());
    EXPECT_EQ(list.RowPicture(0).cacheKey(), key);
}

// Typing goes into the cell at once and not at the commit. The undo shortcut has no effect inside
// the editor, so the text stays as typed.
TEST(ProjectListBox, InPlaceEditorReportsEachKeystrokeAndHasNoUndo)
{
    ProjectListBox list(2);
    list.SetColumnType(1, ListBoxCellType::Editable);
    list.AddRow();
    list.resize(300, 200);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list, HangCeilingMs));
    int opened = 0;
    list.OnEditorOpen = [&](QLineEdit*, int row, int column) {
        ++opened;
        EXPECT_EQ(row, 0);
        EXPECT_EQ(column, 1);
    };
    Spies spies(list);

    // Refused before OnEditorOpen runs: the counter is still 1 after the editable cell has been
    // opened.
    list.EditCell(0, 0);
    EXPECT_EQ(list.ActiveEditor(), nullptr) << "a normal cell has no editor";
    list.EditCell(0, 1);
    QLineEdit* editor = list.ActiveEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(opened, 1);
    QTest::keyClicks(editor, QStringLiteral("ab"));
    // One signal for each key, first with "a" and then with "ab" in the cell.
    EXPECT_EQ(spies.Text.count(), 2);
    EXPECT_EQ(list.Cell(0, 1), QStringLiteral("ab"));

    QTest::keySequence(editor, QKeySequence::Undo);
    EXPECT_EQ(editor->text(), QStringLiteral("ab"));
    EXPECT_EQ(list.Cell(0, 1), QStringLiteral("ab"));

    list.CommitEdit();
    EXPECT_EQ(list.ActiveEditor(), nullptr);
    EXPECT_EQ(list.Cell(0, 1), QStringLiteral("ab"));
    // The commit adds no third signal, because the cell already held "ab".
    EXPECT_EQ(spies.Text.count(), 2);
}

// The menus show their items' texts as they are: an "&" is no mnemonic.
TEST(ProjectListBox, MenuItemsShowTheirTextsAsTheyAre)
{
    ProjectListBox list;
    QStringList shown;
    // PopUpMenu does not return until its menu closes, so the reader has to be queued beforehand;
    // it then runs inside the menu's own event loop.
    QTimer::singleShot(0, [&shown] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        // iconText() drops a single "&" as a mnemonic mark and turns "&&" into "&". The full text
        // therefore comes back only if the list doubled the sign when it filled the menu.
        for (QAction* action : menu->actions())
            shown << action->iconText();
        // Closing without a choice ends the wait in PopUpMenu, which then returns -1.
        menu->close();
    });
    EXPECT_EQ(list.PopUpMenu({{QStringLiteral("Graphics & Design")}, {QStringLiteral("R&D.icns")}}, QPoint(10, 10)),
              -1);
    EXPECT_EQ(shown, QStringList({QStringLiteral("Graphics & Design"), QStringLiteral("R&D.icns")}));
}

TEST(ProjectListBox, CellClickHookCanTakeTheClickAndUsesThePresenter)
{
    ProjectListBox list(2);
    list.AddRow();
    list.resize(300, 200);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list, HangCeilingMs));
    QList<ListBoxMenuItem> shown;
    // The presenter takes the place of a real popup and answers with index 1, so the call returns
    // at once and no menu has to be driven.
    list.Presenter = [&](const QList<ListBoxMenuItem>& items, const QPoint&) {
        shown = items;
        return 1;
    };
    // Starts at -2 because -1 already means that no item was chosen; a hook that never ran can
    // thus be told apart.
    int chosen = -2;
    // The return value decides who gets the click: true takes it, false leaves it to the list,
    // which then selects the row as usual.
    list.OnCellClick = [&](int row, int column, const QPoint&) {
        if (row != 0 || column != 1)
            return false;
        chosen =
            list.PopUpMenu({{QStringLiteral("A")}, {QStringLiteral("B"), true}}, list.CellMenuPosition(row, column));
        return true;
    };
    Spies spies(list);
    const QRect cell = cellRect(list, 0, 1);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(chosen, 1);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown.at(1).Checked);
    EXPECT_EQ(list.SelectedIndex(), -1) << "a taken click does not select";

    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cellRect(list, 0, 0).center());
    EXPECT_EQ(list.SelectedIndex(), 0);
    EXPECT_EQ(spies.Selection.count(), 1);
}

// Follows a selection of several rows through switching the mode, removing rows and switching
// back.
TEST(ProjectListBox, MultipleSelectionKeepsTheOtherRowsWhenOneGoes)
{
    ProjectListBox list(1);
    // Each cell holds its row's first index, so the survivors can be recognised after the rows
    // have moved.
    for (int i = 0; i < 5; ++i)
        list.SetCell(list.AddRow(), 0, QString::number(i));
    Spies spies(list);

    // One row at most unless the pane allows several.
    list.SetRowSelected(1, true);
    list.SetRowSelected(3, true);
    // In single mode, selecting row 3 replaces row 1.
    EXPECT_EQ(list.SelectedRows(), QList<int>{3});

    list.SetMultipleSelection(true);
    spies.Clear();
    list.SetRowSelected(1, true);
    list.SetRowSelected(4, true);
    // Row 3 is still selected from before the switch, and the rows come in ascending order
    // whatever the order of selecting. SelectedIndex gives the first of them, 1.
    EXPECT_EQ(list.SelectedRows(), (QList<int>{1, 3, 4}));
    EXPECT_EQ(list.SelectedIndex(), 1);
    // A change behind the first selected row is still a change of the selection.
    EXPECT_EQ(spies.Selection.count(), 2);
    list.SetRowSelected(4, true);
    EXPECT_EQ(spies.Selection.count(), 2);

    // Removing selected rows from the bottom up takes each one's own selection only.
    const QList<int> selected = list.SelectedRows();
    // Removes 4, then 3, then 1, so the indices still to come stay valid. From the top, removing 1
    // would move row 3 to 2 and the next call would take the wrong row.
    for (auto row = selected.crbegin(); row != selected.crend(); ++row)
        list.RemoveRow(*row);
    ASSERT_EQ(list.RowCount(), 2);
    EXPECT_EQ(list.Cell(0, 0), QStringLiteral("0"));
    EXPECT_EQ(list.Cell(1, 0), QStringLiteral("2"));
    EXPECT_TRUE(list.SelectedRows().isEmpty());

    // An unselected row removed leaves the others selected where they are.
    list.SetRowSelected(0, true);
    list.SetRowSelected(1, true);
    // The new row is appended at index 2, unselected, below the two selected ones.
    list.AddRow();
    list.RemoveRow(2);
    EXPECT_EQ(list.SelectedRows(), (QList<int>{0, 1}));
    list.SetRowSelected(0, false);
    EXPECT_EQ(list.SelectedRows(), QList<int>{1});

    // Back to one row: only the first selected stays.
    list.SetRowSelected(0, true);
    list.SetMultipleSelection(false);
    EXPECT_EQ(list.SelectedRows(), QList<int>{0});
}

// File drops need to be switched on, carry local paths only, and are handed to the pane by a
// signal.
TEST(ProjectListBox, FilesDropOnlyWhereThePaneTakesThem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A space and a non-ASCII letter are percent-encoded in a URL, so b checks that the signal
    // carries decoded paths.
    const QString a = dir.filePath(QStringLiteral("a")), b = dir.filePath(QString::fromUtf8("b ü"));
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(a), QUrl(QStringLiteral("https://example.org/x")), QUrl::fromLocalFile(b)});
    QMimeData remoteOnly;
    remoteOnly.setUrls({QUrl(QStringLiteral("https://example.org/x"))});
    QMimeData text;
    text.setText(QStringLiteral("not a file"));

    ProjectListBox list(1);
    QSignalSpy dropped(&list, &ProjectListBox::FilesDropped);
    // Sends a drag enter and then a drop, and returns whether the enter was accepted. Both events
    // are marked unaccepted first, so an accepted one was accepted by the list. The drop is sent
    // even after a refused enter, so the signal count tests the drop handling by itself.
    const auto drop = [&](QMimeData* mime) {
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        enter.setAccepted(false);
        QCoreApplication::sendEvent(list.viewport(), &enter);
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        event.setAccepted(false);
        QCoreApplication::sendEvent(list.viewport(), &event);
        return enter.isAccepted();
    };

    EXPECT_FALSE(list.acceptDrops());
    EXPECT_FALSE(drop(&files)) << "off by default";
    EXPECT_EQ(dropped.count(), 0);

    list.SetAcceptFileDrops(true);
    EXPECT_TRUE(list.acceptDrops());
    EXPECT_TRUE(drop(&files));
    ASSERT_EQ(dropped.count(), 1);
    // The web address between the two files is left out, and the files keep their order.
    EXPECT_EQ(dropped.at(0).at(0).toStringList(), (QStringList{a, b}));
    EXPECT_FALSE(drop(&text));
    drop(&remoteOnly);
    EXPECT_EQ(dropped.count(), 1) << "nothing local, nothing to add";
    EXPECT_EQ(list.RowCount(), 0) << "the pane adds the rows itself";

    // Dragging rows about does not turn off the file drops, nor the reverse.
    list.SetDragReorder(true);
    list.SetDragReorder(false);
    EXPECT_TRUE(list.acceptDrops());
    list.SetAcceptFileDrops(false);
    EXPECT_FALSE(list.acceptDrops());
}

// The row height can be set and given back, and the hooks decide what is drawn without touching
// what is stored.
TEST(ProjectListBox, RowHeightAndCellStyleComeFromThePane)
{
    ProjectListBox list(2);
    list.AddRow();
    list.SetRowTag(0, QStringLiteral("shown"));
    list.SetCell(0, 1, QStringLiteral("stored"));
    list.resize(300, 200);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list, HangCeilingMs));
    // Measured before any height is set, as the value that 0 must bring back later.
    const int natural = list.visualItemRect(list.topLevelItem(0)).height();

    list.SetRowHeight(natural + 13);
    // The new height shows up only once the view has laid out its rows again, hence the wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.visualItemRect(list.topLevelItem(0)).height() == natural + 13; },
                                HangCeilingMs));
    list.SetRowHeight(0);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return list.visualItemRect(list.topLevelItem(0)).height() == natural; }, HangCeilingMs));

    // The styler sees each cell before it is drawn and may show other text than the cell holds.
    QStringList painted;
    list.OnCellStyle = [&](QStyleOptionViewItem* option, int row, int column) {
        if (column == 1)
            option->text = list.RowTag(row).toString();
        painted << option->text;
    };
    // Gets the option as the styler left it, so it must see "shown" and not the cell's own text.
    list.OnCellPaint = [&](QPainter*, const QStyleOptionViewItem& option, int, int column) {
        if (column == 1)
            painted << QStringLiteral("painter:") + option.text;
        return false;
    };
    // repaint() draws before it returns, so the list of painted texts is complete for the checks
    // below.
    list.viewport()->repaint();
    EXPECT_TRUE(painted.contains(QStringLiteral("shown")));
    EXPECT_TRUE(painted.contains(QStringLiteral("painter:shown")));
    EXPECT_FALSE(painted.contains(QStringLiteral("stored")));
    EXPECT_EQ(list.Cell(0, 1), QStringLiteral("stored"));
}
