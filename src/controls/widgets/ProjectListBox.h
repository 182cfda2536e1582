#pragma once

#include "controls/ListBoxState.h"

#include <QLineEdit>
#include <QPointer>
#include <QTreeWidget>

#include <functional>

class QStyleOptionViewItem;

// The list box of every pane: columns of normal, check and editable cells, a tag per row and per
// cell, a picture per row. All of a row's state sits in the widget item's data under the roles
// below, so the rows can be captured (Rows) and rebuilt completely (SetRows); looks that follow
// from the state (flags, tooltips) come from the column and cell types or from RowDecorator.
//
// Notifications are kept apart: CheckChanged (a user's tick, or a restore), CellTextChanged (each
// keystroke of an in-place editor), SelectionChanged, RowsChanged (insert, remove, drag, restore).
// What the pane writes itself (tags, texts, checks, pictures) raises nothing, but every change
// bumps Revision.
class ProjectListBox final : public QTreeWidget
{
    Q_OBJECT

public:
    // Pops up a menu at a global position; answers the index chosen or -1. Tests replace it.
    using MenuPresenter = std::function<int(const QList<ListBoxMenuItem>& items, const QPoint& at)>;
    // A click on a cell, before the list handles it; true takes the click (no selection, no editor).
    using CellClickHook = std::function<bool(int row, int column, const QPoint& globalPos)>;
    // Draws a cell's text itself; true when it has drawn it (the list then draws no text).
    using CellPainter = std::function<bool(QPainter* painter, const QStyleOptionViewItem& option, int row, int column)>;
    // Called for each in-place editor as it opens (a validator, say).
    using EditorHook = std::function<void(QLineEdit* editor, int row, int column)>;
    // Called for every row inserted or rebuilt, for looks that depend on the pane (tooltips, fonts).
    using RowDecorator = std::function<void(QTreeWidgetItem* item, int row)>;
    // Adjusts how a cell is drawn just before it is painted: the text it shows, its font, its
    // elision. For cells whose text follows something outside the list (a file on disk, say).
    using CellStyler = std::function<void(QStyleOptionViewItem* option, int row, int column)>;

    explicit ProjectListBox(int columns = 1, QWidget* parent = nullptr);
    ~ProjectListBox() override;

    int RowCount() const { return topLevelItemCount(); }
    int ColumnCount() const { return columnCount(); }

    // Inserts a row of empty cells at row (clamped; -1 appends); answers its index.
    int InsertRow(int row = -1);
    int AddRow() { return InsertRow(-1); }
    void RemoveRow(int row);
    void DeleteAllRows();

    QVariant RowTag(int row) const;
    void SetRowTag(int row, const QVariant& tag);
    QIcon RowPicture(int row) const;
    void SetRowPicture(int row, const QIcon& picture);

    QString Cell(int row, int column) const;
    void SetCell(int row, int column, const QString& text);
    QVariant CellTag(int row, int column) const;
    void SetCellTag(int row, int column, const QVariant& tag);

    ListBoxCellType ColumnType(int column) const;
    void SetColumnType(int column, ListBoxCellType type);
    ListBoxCellType CellType(int row, int column) const;
    void SetCellType(int row, int column, ListBoxCellType type);
    // The type in effect: the cell's own, else its column's.
    ListBoxCellType EffectiveCellType(int row, int column) const;

    int CellState(int row, int column) const;
    void SetCellState(int row, int column, int state);
    bool CellCheck(int row, int column) const { return CellState(row, column) == 1; }
    void SetCellCheck(int row, int column, bool checked) { SetCellState(row, column, checked ? 1 : 0); }

    // The first selected row; -1 for none. Setting -1 clears the selection.
    int SelectedIndex() const;
    void SetSelectedIndex(int row);
    // Several rows may be selected at once (off by default: one row at most).
    void SetMultipleSelection(bool allowed);
    bool IsRowSelected(int row) const;
    void SetRowSelected(int row, bool selected);
    // Every selected row, in row order.
    QList<int> SelectedRows() const;

    // The whole state, and its restore: every row is removed and rebuilt from the state (a
    // picture that did not change stays the same object). The selection stays when every
    // selected row comes back as it was, else it goes. Raises RowsChanged, for each check cell
    // whose state differs CheckChanged, and SelectionChanged when the selection went.
    QList<ListBoxRow> Rows() const;
    void SetRows(const QList<ListBoxRow>& rows);

    // Opens the in-place editor of an editable cell.
    void EditCell(int row, int column);
    // Closes an open in-place editor; its text is already in the cell.
    void CommitEdit();
    QLineEdit* ActiveEditor() const { return mEditor; }

    // Rows can be reordered by dragging (off by default).
    void SetDragReorder(bool allowed);
    // Files dragged from elsewhere may be dropped onto the list (off by default); FilesDropped
    // hands their paths to the pane, which adds the rows itself.
    void SetAcceptFileDrops(bool allowed);
    // Every row this many pixels high; 0 (the default) for the style's own height.
    void SetRowHeight(int pixels);
    int RowHeight() const { return mRowHeight; }

    // Shows a menu through MenuPresenter; -1 when dismissed or none is set.
    int PopUpMenu(const QList<ListBoxMenuItem>& items, const QPoint& globalPos) const;
    // Where a cell's menu opens: its left edge, just below the row, in global coordinates.
    QPoint CellMenuPosition(int row, int column) const;
    // The row under a point of the viewport; -1 below the last row.
    int RowAt(const QPoint& viewportPos) const;

    // Bumped at every change of rows, cells, tags, checks and selection.
    quint64 Revision() const { return mRevision; }

    MenuPresenter Presenter;
    CellClickHook OnCellClick;
    CellPainter OnCellPaint;
    EditorHook OnEditorOpen;
    RowDecorator OnRowInserted;
    CellStyler OnCellStyle;

Q_SIGNALS:
    void CheckChanged(int row, int column);
    void CellTextChanged(int row, int column);
    void SelectionChanged();
    void RowsChanged();
    void RowHovered(int row);
    // Local files dropped onto the list, in the order the drag carried them.
    void FilesDropped(const QStringList& paths);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    class Delegate;
    friend class Delegate;

    QTreeWidgetItem* Item(int row) const;
    void Decorate(QTreeWidgetItem* item);
    void ApplyCellType(QTreeWidgetItem* item, int column);
    void ItemChanged(QTreeWidgetItem* item, int column);
    void NoteSelection();
    void Bump() { ++mRevision; }
    void EditorTextEdited(QLineEdit* editor, const QModelIndex& index, const QString& text);
    bool IsFileDrop(const QDropEvent* event) const;
    void UpdateAcceptDrops();

    QList<ListBoxCellType> mColumnTypes;
    // The rows selected when SelectionChanged was last raised.
    QList<QTreeWidgetItem*> mLastSelected;
    QPointer<QLineEdit> mEditor;
    Delegate* mDelegate;
    quint64 mRevision = 0;
    int mMute = 0;
    int mHoldSelection = 0;
    int mRowHeight = 0;
    bool mDragReorder = false;
    bool mFileDrops = false;
};
