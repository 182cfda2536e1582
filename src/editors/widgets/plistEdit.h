#pragma once

#include "editors/PlistEntries.h"
#include "support/PlistValue.h"
#include "support/widgets/EdgeLocks.h"

#include <QPoint>
#include <QWidget>

#include <functional>

class ProjectListBox;
class QComboBox;
class QLabel;
class QPushButton;

// The Property List pane: one row per Info.plist key with its Type and Value. The rows are the
// model; after every change of the rows (typing, menus, adding, removing, dragging, a restore) and
// of the selection, `list` is rebuilt from them: the entries the bundle update writes.
class plistEdit final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int ColumnKey = 0;
    static constexpr int ColumnType = 1;
    static constexpr int ColumnValue = 2;
    static constexpr int ColumnInfo = 3;

    explicit plistEdit(QWidget* parent = nullptr);

    // Replaces every row by the entries of the dictionary (null counts as empty) and rebuilds list.
    void editList(const PlistValue& entries);
    void UpdateList();
    // The entries of the last rebuild; null before the first.
    PlistValue list() const { return mList; }
    // The target's Info.plist as it is now (null without one); the project window sets it.
    std::function<PlistValue()> BundleInfo;
    // Closes an open in-place editor (its text is already stored).
    void CommitPendingEdits();

    // The rows as they stand.
    QList<PlistEntries::Row> Rows() const;
    // The cell menus; true when the click was taken.
    bool DoCellClick(int row, int column);
    // The info badge's help for a row, shown once the mouse button is up; true (taken) always.
    bool ShowHelp(int row, const QPoint& globalPos);

    void ButtonAdd1_Action();
    void buttonRemove_Action();
    void PopupMenu1_Change(int index);
    // Enables each common key that no row has yet (compared without regard to case).
    void UpdateCommonKeys();

    ProjectListBox* ItemList() const { return mItemList; }
    QLabel* Label1() const { return mLabel1; }
    QPushButton* ButtonAdd1() const { return mButtonAdd1; }
    QPushButton* buttonRemove() const { return mButtonRemove; }
    QComboBox* PopupMenu1() const { return mPopupMenu1; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class CommonKeysBox;

    void ItemList_Change();
    void ItemList_CellTextChange(int row, int column);
    void SetKeyHelp(int row);
    // A row that only shows what the bundle holds is not edited in place, and says so.
    void ShowRowKind(int row);
    int AppendRow(const PlistEntries::Row& row);

    ProjectListBox* mItemList;
    QLabel* mLabel1;
    QPushButton* mButtonAdd1;
    QPushButton* mButtonRemove;
    QComboBox* mPopupMenu1;
    PlistValue mList;
    QString mPendingHelp;
    QPoint mPendingHelpAt;
    EdgeLocks mLocks;
    bool mFilling = false;
};
