/*
 * Implements a flat list on a tree widget, whose tags, cell types and check states live in item
 * data, so that Rows and SetRows can take them out and put them back as plain values. Typing
 * reaches the rows through the delegate and EditorTextEdited, check clicks through ItemChanged.
 * Code that changes items raises mMute, which silences ItemChanged, and changes of several steps
 * raise mHoldSelection, so that NoteSelection reports the selection once at the end. Bump is
 * called before the signal that announces a change.
 */
#include "controls/widgets/ProjectListBox.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// Icons have no comparison of their own, so the cache key stands for the picture: copies of one
// icon match, while two icons loaded separately from the same file do not.
bool SameRow(const ListBoxRow& a, const ListBoxRow& b)
{
    return a.Tag == b.Tag && a.Picture.cacheKey() == b.Picture.cacheKey() && a.Cells == b.Cells;
}

// The row's tag is kept in column 0, beside that cell's own tag, which is why the two need
// different roles.
constexpr int RowTagRole = Qt::UserRole;
constexpr int CellTagRole = Qt::UserRole + 1;
constexpr int CellTypeRole = Qt::UserRole + 2;
// Kept apart from Qt's own check role, which is emptied for cells that show no box. The number
// survives a change of type and gives ItemChanged the old state to compare with.
constexpr int CheckRole = Qt::UserRole + 3;

// A plain cast would swap two states, because Qt numbers partially checked 1 and checked 2.
// Numbers other than 1 and 2 become unchecked.
Qt::CheckState toCheckState(int state)
{
    return state == 1 ? Qt::Checked : state == 2 ? Qt::PartiallyChecked : Qt::Unchecked;
}

int fromCheckState(Qt::CheckState state)
{
    return state == Qt::Checked ? 1 : state == Qt::PartiallyChecked ? 2 : 0;
}

// Returns the position of the chosen item in the given list, or -1 when the menu is dismissed.
int defaultPresenter(const QList<ListBoxMenuItem>& items, const QPoint& at)
{
    QMenu menu;
    QList<QAction*> actions;
    for (const ListBoxMenuItem& item : items) {
        // Items show their text as it is: an "&" is no mnemonic ("Graphics & Design").
        QAction* action = item.Separator ? menu.addSeparator()
                                         : menu.addAction(QString(item.Text).replace(u'&', QStringLiteral("&&")));
        action->setCheckable(item.Checked);
        action->setChecked(item.Checked);
        action->setEnabled(item.Enabled && !item.Separator);
        // Separators are added too, so positions here match those in items: with a separator at 1,
        // the entry after it answers 2.
        actions.append(action);
    }
    QAction* chosen = menu.exec(at);
    return chosen ? int(actions.indexOf(chosen)) : -1;
}

// The in-place editors keep no undo of their own: the project's undo engine owns undo.
class NoUndoFilter final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) {
                // Overridden so no window shortcut fires from inside the editor, then swallowed.
                event->accept();
                return event->type() == QEvent::KeyPress;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class ProjectListBox::Delegate final : public QStyledItemDelegate
{
public:
    explicit Delegate(ProjectListBox* list) : QStyledItemDelegate(list), mList(list) {}

    // ApplyCellType marks every item editable, since Qt's flag covers a whole row. Returning null
    // here is what keeps cells of other types from being edited.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (mList->EffectiveCellType(index.row(), index.column()) != ListBoxCellType::Editable)
            return nullptr;
        auto* editor = new QLineEdit(parent);
        editor->setFrame(false);
        editor->installEventFilter(new NoUndoFilter(editor));
        // Rows may come and go while the editor is open. A persistent index follows its row, or
        // turns invalid when the row is removed.
        const QPersistentModelIndex at(index);
        // Each keystroke goes straight into the row. textEdited is not sent for setText, so text
        // that SetCell puts into the editor does not come back through here.
        connect(editor, &QLineEdit::textEdited, mList,
                [list = mList, editor, at](const QString& text) { list->EditorTextEdited(editor, at, text); });
        // Set before the hook runs, so that the hook can already reach the editor through the
        // list.
        mList->mEditor = editor;
        if (mList->OnEditorOpen)
            mList->OnEditorOpen(editor, index.row(), index.column());
        Q_UNUSED(option);
        return editor;
    }

    // Typed text is in the row already, so this usually finds nothing to do. It catches text set
    // by code, for which no textEdited was sent.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        Q_UNUSED(model);
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (line && line->text() != mList->Cell(index.row(), index.column()))
            mList->EditorTextEdited(line, index, line->text());
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (mList->OnCellPaint) {
            QStyleOptionViewItem opt = option;
            initStyleOption(&opt, index);
            QStyleOptionViewItem background = opt;
            // The style first draws the cell without its text, so selection, picture and check box
            // look as usual and the hook adds the text part.
            background.text.clear();
            const QWidget* widget = opt.widget;
            QStyle* style = widget ? widget->style() : nullptr;
            if (style) {
                style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);
                QStyleOptionViewItem text = opt;
                text.rect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
                painter->save();
                const bool drawn = mList->OnCellPaint(painter, text, index.row(), index.column());
                // The hook may leave the painter in any state. It is put back before the next
                // cell, or before the normal painting below when the hook declines.
                painter->restore();
                if (drawn)
                    return;
            }
        }
        QStyledItemDelegate::paint(painter, option, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // A height of 0 leaves the natural height in force.
        if (mList->mRowHeight > 0)
            size.setHeight(mList->mRowHeight);
        return size;
    }

    // Lets the list end an edit through the delegate's signals. The text is committed first,
    // because closing gives up the editor.
    void CloseEditor(QLineEdit* editor)
    {
        Q_EMIT commitData(editor);
        Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base fills the option before the hook runs, so the hook's changes win. The base
        // class's painting and size hint come through here as well.
        QStyledItemDelegate::initStyleOption(option, index);
        if (mList->OnCellStyle)
            mList->OnCellStyle(option, index.row(), index.column());
    }

private:
    ProjectListBox* mList;
};

ProjectListBox::ProjectListBox(int columns, QWidget* parent)
    : QTreeWidget(parent), Presenter(defaultPresenter), mDelegate(new Delegate(this))
{
    setColumnCount(qMax(1, columns));
    mColumnTypes.fill(ListBoxCellType::Normal, columnCount());
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    setItemDelegate(mDelegate);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    connect(this, &QTreeWidget::itemChanged, this, &ProjectListBox::ItemChanged);
    connect(this, &QTreeWidget::itemSelectionChanged, this, &ProjectListBox::NoteSelection);
}

ProjectListBox::~ProjectListBox() = default;

// Answers null for a row outside the list. Most methods here rely on it to ignore a bad row or
// return an empty value.
QTreeWidgetItem* ProjectListBox::Item(int row) const
{
    return row >= 0 && row < topLevelItemCount() ? topLevelItem(row) : nullptr;
}

// A row out of range means the end: with three rows, -1 and 9 both insert at 3. The return value
// is the row really used.
int ProjectListBox::InsertRow(int row)
{
    if (row < 0 || row > topLevelItemCount())
        row = topLevelItemCount();
    auto* item = new QTreeWidgetItem;
    // A counter and not a flag, because ApplyCellType raises it again and must not end the silence
    // of its caller.
    ++mMute;
    insertTopLevelItem(row, item);
    for (int c = 0; c < columnCount(); ++c)
        ApplyCellType(item, c);
    Decorate(item);
    --mMute;
    Bump();
    Q_EMIT RowsChanged();
    return row;
}

void ProjectListBox::RemoveRow(int row)
{
    QTreeWidgetItem* item = Item(row);
    if (!item)
        return;
    // The edit is finished while its row still exists, so the last text and its signal refer to a
    // valid row.
    if (mEditor)
        CommitEdit();
    // The view would move the selection to a neighbour; a removed row takes only its own
    // selection away.
    const bool wasSelected = item->isSelected();
    QList<QTreeWidgetItem*> keep = selectedItems();
    keep.removeAll(item);
    ++mMute;
    ++mHoldSelection;
    delete item;
    if (wasSelected) {
        // With rows 1 and 2 selected, removing row 1 leaves the former row 2 selected, now as row
        // 1. Whatever neighbour the view chose is cleared first.
        clearSelection();
        setCurrentItem(nullptr);
        for (QTreeWidgetItem* other : std::as_const(keep))
            if (indexOfTopLevelItem(other) >= 0)
                other->setSelected(true);
    }
    --mHoldSelection;
    --mMute;
    Bump();
    NoteSelection();
    Q_EMIT RowsChanged();
}

void ProjectListBox::DeleteAllRows()
{
    if (mEditor)
        CommitEdit();
    ++mMute;
    ++mHoldSelection;
    clear();
    --mHoldSelection;
    --mMute;
    Bump();
    NoteSelection();
    Q_EMIT RowsChanged();
}

QVariant ProjectListBox::RowTag(int row) const
{
    const QTreeWidgetItem* item = Item(row);
    return item ? item->data(0, RowTagRole) : QVariant();
}

void ProjectListBox::SetRowTag(int row, const QVariant& tag)
{
    if (QTreeWidgetItem* item = Item(row)) {
        ++mMute;
        item->setData(0, RowTagRole, tag);
        --mMute;
        Bump();
        // A painted label may follow the tag.
        viewport()->update();
    }
}

QIcon ProjectListBox::RowPicture(int row) const
{
    const QTreeWidgetItem* item = Item(row);
    return item ? item->icon(0) : QIcon();
}

void ProjectListBox::SetRowPicture(int row, const QIcon& picture)
{
    QTreeWidgetItem* item = Item(row);
    if (!item || item->icon(0).cacheKey() == picture.cacheKey())
        return;
    ++mMute;
    item->setIcon(0, picture);
    --mMute;
    Bump();
}

QString ProjectListBox::Cell(int row, int column) const
{
    const QTreeWidgetItem* item = Item(row);
    return item ? item->text(column) : QString();
}

// Changes the text without sending CellTextChanged, which is kept for edits made in an editor.
void ProjectListBox::SetCell(int row, int column, const QString& text)
{
    QTreeWidgetItem* item = Item(row);
    if (!item || column < 0 || column >= columnCount() || item->text(column) == text)
        return;
    ++mMute;
    item->setText(column, text);
    // An editor open on this cell takes the new text too. Otherwise its commit would write the old
    // text back over it.
    if (mEditor && currentItem() == item && currentColumn() == column && mEditor->text() != text)
        mEditor->setText(text);
    --mMute;
    Bump();
}

QVariant ProjectListBox::CellTag(int row, int column) const
{
    const QTreeWidgetItem* item = Item(row);
    return item ? item->data(column, CellTagRole) : QVariant();
}

void ProjectListBox::SetCellTag(int row, int column, const QVariant& tag)
{
    if (QTreeWidgetItem* item = Item(row)) {
        ++mMute;
        item->setData(column, CellTagRole, tag);
        --mMute;
        Bump();
    }
}

ListBoxCellType ProjectListBox::ColumnType(int column) const
{
    return column >= 0 && column < mColumnTypes.size() ? mColumnTypes.at(column) : ListBoxCellType::Normal;
}

void ProjectListBox::SetColumnType(int column, ListBoxCellType type)
{
    // Columns may have been added since construction; they start as Normal.
    if (mColumnTypes.size() < columnCount())
        mColumnTypes.resize(columnCount(), ListBoxCellType::Normal);
    if (column < 0 || column >= mColumnTypes.size())
        return;
    // Default means "as the column says", which leads nowhere for the column itself, so Normal is
    // stored.
    mColumnTypes[column] = type == ListBoxCellType::Default ? ListBoxCellType::Normal : type;
    for (int r = 0; r < topLevelItemCount(); ++r)
        ApplyCellType(topLevelItem(r), column);
    Bump();
}

ListBoxCellType ProjectListBox::CellType(int row, int column) const
{
    const QTreeWidgetItem* item = Item(row);
    return item ? ListBoxCellType(item->data(column, CellTypeRole).toInt()) : ListBoxCellType::Default;
}

void ProjectListBox::SetCellType(int row, int column, ListBoxCellType type)
{
    QTreeWidgetItem* item = Item(row);
    if (!item)
        return;
    ++mMute;
    item->setData(column, CellTypeRole, int(type));
    --mMute;
    // Comes after the type is stored, because ApplyCellType reads it back from the item.
    ApplyCellType(item, column);
    Bump();
}

// A cell's own type wins: in a check box column, a cell set to Normal shows no box, while one left
// at Default does.
ListBoxCellType ProjectListBox::EffectiveCellType(int row, int column) const
{
    const ListBoxCellType own = CellType(row, column);
    return own == ListBoxCellType::Default ? ColumnType(column) : own;
}

// Brings an item's flags and check box into line with the type in force. The item must already be
// in the list, since its own cell type is looked up by row number.
void ProjectListBox::ApplyCellType(QTreeWidgetItem* item, int column)
{
    const int row = indexOfTopLevelItem(item);
    ++mMute;
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsEditable |
                   Qt::ItemNeverHasChildren |
                   (dragDropMode() == InternalMove ? Qt::ItemIsDragEnabled : Qt::NoItemFlags));
    // The box is drawn from the kept number, so a checked cell turned Normal and back is checked
    // again. Removing Qt's check value is what hides the box.
    if (EffectiveCellType(row, column) == ListBoxCellType::CheckBox)
        item->setCheckState(column, toCheckState(item->data(column, CheckRole).toInt()));
    else
        item->setData(column, Qt::CheckStateRole, QVariant());
    --mMute;
}

// Runs with the item already in the list and mMute raised, so changes the hook makes to the item
// are not taken for clicks.
void ProjectListBox::Decorate(QTreeWidgetItem* item)
{
    if (OnRowInserted)
        OnRowInserted(item, indexOfTopLevelItem(item));
}

int ProjectListBox::CellState(int row, int column) const
{
    const QTreeWidgetItem* item = Item(row);
    return item ? item->data(column, CheckRole).toInt() : 0;
}

// The number is stored for every cell type but shown just for check boxes. CheckChanged is not
// sent, unlike for a click.
void ProjectListBox::SetCellState(int row, int column, int state)
{
    QTreeWidgetItem* item = Item(row);
    if (!item || item->data(column, CheckRole).toInt() == state)
        return;
    ++mMute;
    item->setData(column, CheckRole, state);
    if (EffectiveCellType(row, column) == ListBoxCellType::CheckBox)
        item->setCheckState(column, toCheckState(state));
    --mMute;
    Bump();
}

void ProjectListBox::ItemChanged(QTreeWidgetItem* item, int column)
{
    if (mMute)
        return;
    const int row = indexOfTopLevelItem(item);
    if (row < 0 || EffectiveCellType(row, column) != ListBoxCellType::CheckBox)
        return;
    const int state = fromCheckState(item->checkState(column));
    // itemChanged is sent for any data, text included, so a click is recognised by the shown state
    // differing from the stored one. Clicking a mixed cell, 2, gives 1.
    if (state == item->data(column, CheckRole).toInt())
        return;
    ++mMute;
    item->setData(column, CheckRole, state);
    --mMute;
    Bump();
    Q_EMIT CheckChanged(row, column);
}

void ProjectListBox::EditorTextEdited(QLineEdit* editor, const QModelIndex& index, const QString& text)
{
    Q_UNUSED(editor);
    QTreeWidgetItem* item = itemFromIndex(index);
    // The item is null when the row has gone. Equal text is passed over, so committing after
    // typing does not announce the same text twice.
    if (!item || item->text(index.column()) == text)
        return;
    ++mMute;
    item->setText(index.column(), text);
    --mMute;
    Bump();
    Q_EMIT CellTextChanged(indexOfTopLevelItem(item), index.column());
}

// Qt gives the selected items in no set row order, so the lowest is searched for: rows 4 and 2
// selected give 2, and none gives -1.
int ProjectListBox::SelectedIndex() const
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    int first = -1;
    for (QTreeWidgetItem* item : selected) {
        const int row = indexOfTopLevelItem(item);
        if (row >= 0 && (first < 0 || row < first))
            first = row;
    }
    return first;
}

// Makes the row the only selected one; a row out of range just clears the selection. Holding the
// reports turns clearing and selecting into a single SelectionChanged, or none if the outcome is
// the same.
void ProjectListBox::SetSelectedIndex(int row)
{
    QTreeWidgetItem* item = Item(row);
    ++mHoldSelection;
    if (!selectedItems().isEmpty())
        clearSelection();
    if (item) {
        setCurrentItem(item);
        item->setSelected(true);
    }
    --mHoldSelection;
    NoteSelection();
}

void ProjectListBox::SetMultipleSelection(bool allowed)
{
    setSelectionMode(allowed ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    // Going back to single selection keeps the lowest row: 2, 4 and 5 become 2.
    if (!allowed && SelectedRows().size() > 1)
        SetSelectedIndex(SelectedIndex());
}

bool ProjectListBox::IsRowSelected(int row) const
{
    const QTreeWidgetItem* item = Item(row);
    return item && item->isSelected();
}

void ProjectListBox::SetRowSelected(int row, bool selected)
{
    QTreeWidgetItem* item = Item(row);
    if (!item || item->isSelected() == selected)
        return;
    // In single mode the old selection has to go first, which SetSelectedIndex does.
    if (selected && selectionMode() != QAbstractItemView::ExtendedSelection) {
        SetSelectedIndex(row);
        return;
    }
    item->setSelected(selected);
    NoteSelection();
}

QList<int> ProjectListBox::SelectedRows() const
{
    QList<int> rows;
    for (int r = 0; r < topLevelItemCount(); ++r)
        if (topLevelItem(r)->isSelected())
            rows.append(r);
    return rows;
}

// Compares items, not row numbers: if row 3 is selected and row 0 removed, the selected item is
// now row 2 but no signal is sent.
void ProjectListBox::NoteSelection()
{
    if (mHoldSelection)
        return;
    QList<QTreeWidgetItem*> selected;
    for (int r = 0; r < topLevelItemCount(); ++r)
        if (topLevelItem(r)->isSelected())
            selected.append(topLevelItem(r));
    if (selected == mLastSelected)
        return;
    // Stored before the signal, so a handler that changes the selection is compared with the new
    // state and does not report this one again.
    mLastSelected = selected;
    Bump();
    Q_EMIT SelectionChanged();
}

QList<ListBoxRow> ProjectListBox::Rows() const
{
    QList<ListBoxRow> rows;
    rows.reserve(topLevelItemCount());
    for (int r = 0; r < topLevelItemCount(); ++r) {
        const QTreeWidgetItem* item = topLevelItem(r);
        ListBoxRow row{item->data(0, RowTagRole), item->icon(0), {}};
        for (int c = 0; c < columnCount(); ++c)
            row.Cells.append({item->text(c), item->data(c, CellTagRole),
                              ListBoxCellType(item->data(c, CellTypeRole).toInt()), item->data(c, CheckRole).toInt()});
        rows.append(row);
    }
    return rows;
}

void ProjectListBox::SetRows(const QList<ListBoxRow>& rows)
{
    // Finishes the edit before the old rows are captured, so that its text counts as part of them.
    if (mEditor)
        CommitEdit();
    const QList<ListBoxRow> before = Rows();
    // A selected row that the restore leaves as it was stays selected, and nothing is said about
    // it; otherwise the selection goes, as with any rebuilt rows.
    const QList<int> selected = SelectedRows();
    bool keepSelection = true;
    for (int row : selected)
        keepSelection = keepSelection && row < rows.size() && SameRow(before.at(row), rows.at(row));
    QTreeWidgetItem* current = currentItem();
    const int currentRow = current ? indexOfTopLevelItem(current) : -1;
    const int currentCell = currentColumn();
    // clear() deletes the items, so the last reported selection is remembered by row number and
    // later turned into the new items. NoteSelection then sees no difference.
    QList<int> noted;
    for (QTreeWidgetItem* item : std::as_const(mLastSelected))
        noted.append(indexOfTopLevelItem(item));
    ++mMute;
    ++mHoldSelection;
    clear();
    for (int r = 0; r < rows.size(); ++r) {
        const ListBoxRow& state = rows.at(r);
        auto* item = new QTreeWidgetItem;
        // Added first, because ApplyCellType finds the cell's own type through the row number.
        addTopLevelItem(item);
        item->setData(0, RowTagRole, state.Tag);
        // The picture object is kept where it did not change.
        const bool samePicture = r < before.size() && before.at(r).Picture.cacheKey() == state.Picture.cacheKey();
        item->setIcon(0, samePicture ? before.at(r).Picture : state.Picture);
        // Missing cells stay empty with the column's type, and cells beyond the last column are
        // dropped.
        for (int c = 0; c < columnCount() && c < state.Cells.size(); ++c) {
            const ListBoxCell& cell = state.Cells.at(c);
            item->setText(c, cell.Text);
            item->setData(c, CellTagRole, cell.Tag);
            item->setData(c, CellTypeRole, int(cell.Type));
            item->setData(c, CheckRole, cell.CheckState);
        }
        for (int c = 0; c < columnCount(); ++c)
            ApplyCellType(item, c);
        Decorate(item);
    }
    if (keepSelection) {
        // NoUpdate moves the current cell without selecting its row, since the current row need
        // not be a selected one.
        if (QTreeWidgetItem* item = Item(currentRow))
            setCurrentItem(item, std::max(currentCell, 0), QItemSelectionModel::NoUpdate);
        for (int row : selected)
            Item(row)->setSelected(true);
        mLastSelected.clear();
        for (int row : std::as_const(noted))
            if (QTreeWidgetItem* item = Item(row))
                mLastSelected.append(item);
    }
    --mHoldSelection;
    --mMute;
    Bump();
    NoteSelection();
    Q_EMIT RowsChanged();
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < columnCount(); ++c) {
            if (EffectiveCellType(r, c) != ListBoxCellType::CheckBox)
                continue;
            // Compared by row number with the state before; a row or cell that did not exist
            // counts as 0. A new row with state 1 is announced, one with 0 is not.
            const int old =
                r < before.size() && c < before.at(r).Cells.size() ? before.at(r).Cells.at(c).CheckState : 0;
            if (old != CellState(r, c))
                Q_EMIT CheckChanged(r, c);
        }
}

void ProjectListBox::EditCell(int row, int column)
{
    QTreeWidgetItem* item = Item(row);
    if (!item || EffectiveCellType(row, column) != ListBoxCellType::Editable)
        return;
    // The cell is made current first, as SetCell recognises the edited cell by the current item
    // and column.
    setCurrentItem(item, column);
    editItem(item, column);
}

void ProjectListBox::CommitEdit()
{
    if (QLineEdit* editor = mEditor.data()) {
        // Forgotten before it is closed: committing can send signals, and a handler that comes
        // back to CommitEdit must not close the same editor again.
        mEditor.clear();
        mDelegate->CloseEditor(editor);
    }
}

void ProjectListBox::SetDragReorder(bool allowed)
{
    mDragReorder = allowed;
    setDragEnabled(allowed);
    setDropIndicatorShown(allowed);
    setDragDropMode(allowed ? QAbstractItemView::InternalMove : QAbstractItemView::NoDragDrop);
    // The mode sets whether drops are taken; file drops may want them still.
    UpdateAcceptDrops();
    // Rows are dropped between rows, never into one.
    invisibleRootItem()->setFlags(invisibleRootItem()->flags() | Qt::ItemIsDropEnabled);
    // Follows setDragDropMode, which ApplyCellType reads for the drag flag. Flags belong to the
    // whole item, so column 0 is enough.
    for (int r = 0; r < topLevelItemCount(); ++r)
        ApplyCellType(topLevelItem(r), 0);
}

void ProjectListBox::SetAcceptFileDrops(bool allowed)
{
    mFileDrops = allowed;
    UpdateAcceptDrops();
}

void ProjectListBox::UpdateAcceptDrops()
{
    setAcceptDrops(mDragReorder || mFileDrops);
}

void ProjectListBox::SetRowHeight(int pixels)
{
    // Zero or less goes back to the natural height.
    mRowHeight = qMax(0, pixels);
    scheduleDelayedItemsLayout();
}

int ProjectListBox::PopUpMenu(const QList<ListBoxMenuItem>& items, const QPoint& globalPos) const
{
    // Without a presenter the answer is -1, the same as for a dismissed menu.
    return Presenter ? Presenter(items, globalPos) : -1;
}

QPoint ProjectListBox::CellMenuPosition(int row, int column) const
{
    const QTreeWidgetItem* item = Item(row);
    if (!item)
        return viewport()->mapToGlobal(QPoint(0, 0));
    const QRect rowRect = visualItemRect(item);
    // bottom() is the row's last pixel, so a row from y 20 and 20 high ends at 39 and the menu
    // opens at 41, one pixel clear of it.
    return viewport()->mapToGlobal(QPoint(header()->sectionViewportPosition(column), rowRect.bottom() + 2));
}

int ProjectListBox::RowAt(const QPoint& viewportPos) const
{
    QTreeWidgetItem* item = itemAt(viewportPos);
    return item ? indexOfTopLevelItem(item) : -1;
}

void ProjectListBox::mousePressEvent(QMouseEvent* event)
{
    if (OnCellClick && event->button() == Qt::LeftButton) {
        const QPoint pos = event->position().toPoint();
        const int row = RowAt(pos);
        const int column = header()->logicalIndexAt(pos.x());
        // Ends an edit before the hook runs, so the hook finds the final text. This happens even
        // if the hook then declines the click.
        if (mEditor)
            CommitEdit();
        // Row and column may be -1 for a click beside the rows or columns. When the hook takes the
        // click, the view neither selects nor starts an edit.
        if (OnCellClick(row, column, event->globalPosition().toPoint())) {
            event->accept();
            return;
        }
    }
    QTreeWidget::mousePressEvent(event);
}

// RowHovered is sent for every move over a row, not just on entering it. Moves without a pressed
// button arrive because the constructor turns mouse tracking on.
void ProjectListBox::mouseMoveEvent(QMouseEvent* event)
{
    const int row = RowAt(event->position().toPoint());
    if (row >= 0)
        Q_EMIT RowHovered(row);
    QTreeWidget::mouseMoveEvent(event);
}

bool ProjectListBox::IsFileDrop(const QDropEvent* event) const
{
    // A drag that began in this list is a reorder, never a file drop, even if its data held
    // addresses.
    return mFileDrops && event->source() != this && event->mimeData() && event->mimeData()->hasUrls();
}

void ProjectListBox::dragEnterEvent(QDragEnterEvent* event)
{
    if (IsFileDrop(event))
        event->acceptProposedAction();
    else if (mDragReorder)
        QTreeWidget::dragEnterEvent(event);
    else
        event->ignore();
}

void ProjectListBox::dragMoveEvent(QDragMoveEvent* event)
{
    if (IsFileDrop(event))
        event->acceptProposedAction();
    else if (mDragReorder)
        QTreeWidget::dragMoveEvent(event);
    else
        event->ignore();
}

void ProjectListBox::dropEvent(QDropEvent* event)
{
    if (IsFileDrop(event)) {
        QStringList paths;
        // Entries that are not local files are left out. If none remain, the drop is still
        // accepted but FilesDropped is not sent.
        for (const QUrl& url : event->mimeData()->urls())
            if (url.isLocalFile())
                paths.append(url.toLocalFile());
        event->acceptProposedAction();
        if (!paths.isEmpty())
            Q_EMIT FilesDropped(paths);
        return;
    }
    // Beyond files, only the list's own rows are taken, and only while reordering is on.
    if (event->source() != this || dragDropMode() != InternalMove) {
        event->ignore();
        return;
    }
    ++mMute;
    QTreeWidget::dropEvent(event);
    --mMute;
    // Nothing may end up inside a row.
    for (int r = 0; r < topLevelItemCount(); ++r)
        while (topLevelItem(r)->childCount() > 0)
            insertTopLevelItem(r + 1, topLevelItem(r)->takeChild(0));
    Bump();
    NoteSelection();
    Q_EMIT RowsChanged();
}
