#include "controls/widgets/ProjectListBox.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct Spies
{
    explicit Spies(ProjectListBox& list)
        : Check(&list, &ProjectListBox::CheckChanged), Text(&list, &ProjectListBox::CellTextChanged),
          Selection(&list, &ProjectListBox::SelectionChanged), Rows(&list, &ProjectListBox::RowsChanged)
    {}
    void Clear()
    {
        Check.clear();
        Text.clear();
        Selection.clear();
        Rows.clear();
    }
    QSignalSpy Check, Text, Selection, Rows;
};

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
    EXPECT_EQ(list.InsertRow(0), 0);
    EXPECT_EQ(list.RowCount(), 3);
    EXPECT_EQ(list.ColumnCount(), 3);
    EXPECT_EQ(spies.Rows.count(), 3);
    EXPECT_EQ(list.Cell(0, 2), QString());

    const quint64 revision = list.Revision();
    list.SetRowTag(1, QStringLiteral("tag"));
    list.SetCellTag(1, 2, 42);
    EXPECT_EQ(list.Revision(), revision) << "a tag written by the pane is not an edit";
    list.SetCell(1, 1, QStringLiteral("text"));
    EXPECT_GT(list.Revision(), revision);
    EXPECT_EQ(list.RowTag(1).toString(), QStringLiteral("tag"));
    EXPECT_EQ(list.CellTag(1, 2).toInt(), 42);
    EXPECT_EQ(list.Cell(1, 1), QStringLiteral("text"));

    list.SetColumnType(0, ListBoxCellType::CheckBox);
    list.SetCellType(2, 1, ListBoxCellType::Editable);
    EXPECT_EQ(list.ColumnType(0), ListBoxCellType::CheckBox);
    EXPECT_EQ(list.CellType(2, 1), ListBoxCellType::Editable);
    EXPECT_EQ(list.EffectiveCellType(2, 1), ListBoxCellType::Editable);
    EXPECT_EQ(list.EffectiveCellType(1, 1), ListBoxCellType::Normal);
    list.SetCellState(1, 0, 2);
    EXPECT_EQ(list.CellState(1, 0), 2);
    list.SetCellCheck(1, 0, true);
    EXPECT_TRUE(list.CellCheck(1, 0));

    EXPECT_EQ(spies.Check.count(), 0);
    EXPECT_EQ(spies.Text.count(), 0);
    EXPECT_EQ(spies.Selection.count(), 0);

    list.RemoveRow(0);
    EXPECT_EQ(list.RowCount(), 2);
    EXPECT_EQ(list.RowTag(0).toString(), QStringLiteral("tag"));
    list.RemoveRow(7);
    EXPECT_EQ(list.RowCount(), 2);
}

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
    EXPECT_EQ(spies.Selection.count(), 4);
}

TEST(ProjectListBox, UserTickAndRestoreRaiseCheckChanged)
{
    ProjectListBox list(1);
    list.SetColumnType(0, ListBoxCellType::CheckBox);
    list.AddRow();
    list.AddRow();
    list.resize(300, 200);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    Spies spies(list);

    // A tick by the user: the check indicator sits at the left of the cell.
    const QRect cell = cellRect(list, 1, 0);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 10, cell.center().y()));
    ASSERT_EQ(spies.Check.count(), 1);
    EXPECT_EQ(spies.Check.at(0).at(0).toInt(), 1);
    EXPECT_EQ(list.CellState(1, 0), 1);

    // A restore puts back the state captured before and raises the change again.
    const QList<ListBoxRow> ticked = list.Rows();
    list.SetCellState(1, 0, 0);
    EXPECT_EQ(spies.Check.count(), 1);
    spies.Clear();
    list.SetRows(ticked);
    EXPECT_EQ(list.CellState(1, 0), 1);
    EXPECT_EQ(spies.Check.count(), 1);
    EXPECT_EQ(spies.Rows.count(), 1);
}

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
    list.OnRowInserted = [&](QTreeWidgetItem* item, int) {
        ++decorated;
        item->setToolTip(0, QStringLiteral("from the pane"));
    };
    const QList<ListBoxRow> state = list.Rows();
    const qint64 key = list.RowPicture(0).cacheKey();

    list.RemoveRow(0);
    list.SetRows(state);
    ASSERT_EQ(list.RowCount(), 2);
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

TEST(ProjectListBox, InPlaceEditorReportsEachKeystrokeAndHasNoUndo)
{
    ProjectListBox list(2);
    list.SetColumnType(1, ListBoxCellType::Editable);
    list.AddRow();
    list.resize(300, 200);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    int opened = 0;
    list.OnEditorOpen = [&](QLineEdit*, int row, int column) {
        ++opened;
        EXPECT_EQ(row, 0);
        EXPECT_EQ(column, 1);
    };
    Spies spies(list);

    list.EditCell(0, 0);
    EXPECT_EQ(list.ActiveEditor(), nullptr) << "a normal cell has no editor";
    list.EditCell(0, 1);
    QLineEdit* editor = list.ActiveEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(opened, 1);
    QTest::keyClicks(editor, QStringLiteral("ab"));
    EXPECT_EQ(spies.Text.count(), 2);
    EXPECT_EQ(list.Cell(0, 1), QStringLiteral("ab"));

    QTest::keySequence(editor, QKeySequence::Undo);
    EXPECT_EQ(editor->text(), QStringLiteral("ab"));
    EXPECT_EQ(list.Cell(0, 1), QStringLiteral("ab"));

    list.CommitEdit();
    EXPECT_EQ(list.ActiveEditor(), nullptr);
    EXPECT_EQ(list.Cell(0, 1), QStringLiteral("ab"));
    EXPECT_EQ(spies.Text.count(), 2);
}

TEST(ProjectListBox, CellClickHookCanTakeTheClickAndUsesThePresenter)
{
    ProjectListBox list(2);
    list.AddRow();
    list.resize(300, 200);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QList<ListBoxMenuItem> shown;
    list.Presenter = [&](const QList<ListBoxMenuItem>& items, const QPoint&) {
        shown = items;
        return 1;
    };
    int chosen = -2;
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
