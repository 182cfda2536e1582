#pragma once

#include "controls/widgets/ProjectListBox.h"
#include "support/PlistValue.h"
#include "support/widgets/EdgeLocks.h"

#include <QPoint>
#include <QSize>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QTreeWidgetItem;

// The "Copy Files" pane: the files and folders the bundle update copies into the application
// bundle, each with the folder of Contents that receives it. Each row carries one
// ResourceFileEntry: "FilePath" (shown only), "Bookmark" (the item's bookmark as Base64 lines,
// what the bundle update copies from) and "DestinationFolder" ("Resources", "Frameworks",
// "Helpers" or "PlugIns"; absent means "Resources").
//
// Entries are values: a change replaces a row's entry by a changed copy. ResourceList is rebuilt
// from the rows after every change (and on every click and selection change), and stays null
// until the first rebuild.
class FileSelect final : public QWidget
{
    Q_OBJECT

public:
    // Chooses from the destination pop-up: the item names, the index shown checked (-1: none) and
    // where the pop-up opens (global coordinates); returns the index chosen or -1. Tests replace it.
    using MenuChooser = std::function<int(const QStringList& items, int checked, const QPoint& at)>;

    static constexpr int ColumnIcon = 0;
    static constexpr int ColumnName = 1;
    static constexpr int ColumnPath = 2;
    static constexpr int ColumnDestination = 3;

    explicit FileSelect(QWidget* parent = nullptr);
    ~FileSelect() override;

    // The rows' entries in row order as last rebuilt; null before the first rebuild.
    PlistValue ResourceList() const { return mResourceList; }
    // Replaces every row by one per dictionary of entries (null counts as empty; other elements
    // are dropped) and rebuilds ResourceList. Each entry is kept exactly as given.
    void editList(const PlistValue& entries);
    void UpdateResourceList();

    // The entry a row carries (null for a row that is not one of this list's).
    static PlistValue RowEntry(const QTreeWidgetItem* row);

    // "Add Items", "Add Folder" and a drop, given the chosen items.
    void AddItems(const QStringList& paths);
    void AddFolder(const QString& path);
    void ItemList_DropObject(const QStringList& paths);

    void ButtonAdd_Action();
    void ButtonAdd1_Action();
    void buttonRemove_Action();
    void ItemList_Change();
    // A click on a cell: in the Destination column the pop-up of destinations, taken (true) so
    // the selection stays; anywhere else a rebuild, and not taken.
    bool DoCellClick(int row, int column);
    // Where the destination pop-up of a cell opens, in global coordinates.
    QPoint CellPosition(int row, int column) const;

    ProjectListBox* ItemList() const { return mItemList; }
    QLabel* Label1() const { return mLabel1; }
    QPushButton* ButtonAdd() const { return mButtonAdd; }
    QPushButton* ButtonAdd1() const { return mButtonAdd1; }
    QPushButton* buttonRemove() const { return mButtonRemove; }

    MenuChooser DestinationMenu;

    // The destinations in the pop-up's order.
    static QStringList Destinations();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void AddItem(const QString& path, bool withDestination);
    void AppendRow(const PlistValue& entry, const QString& destinationText, const QString& resolvedPath);
    void FitColumns();
    void StyleCell(QStyleOptionViewItem* option, int row, int column) const;

    ProjectListBox* mItemList;
    QLabel* mLabel1;
    QPushButton* mButtonAdd;
    QPushButton* mButtonAdd1;
    QPushButton* mButtonRemove;
    PlistValue mResourceList;
    EdgeLocks mLocks;
};
