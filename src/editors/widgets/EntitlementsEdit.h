#pragma once

#include "editors/EntitlementTable.h"
#include "support/PlistValue.h"
#include "support/widgets/EdgeLocks.h"

#include <QWidget>

class ProjectListBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;

// The Entitlements pane: the fixed table of entitlements, each with a tick; rows of the array and
// string kinds also take a value, typed one item per line. The table is the model; TheDict builds
// the dictionary from it.
class EntitlementsEdit final : public QWidget
{
    Q_OBJECT

public:
    explicit EntitlementsEdit(QWidget* parent = nullptr);
    ~EntitlementsEdit() override;

    // The entitlements of the ticked rows, as a new dictionary; never null.
    PlistValue TheDict() const;
    // Ticks the rows whose keys the dictionary holds and loads their values (a false stays false);
    // unticks nothing. Keys the table does not offer are kept and written back as they came.
    void LoadDict(const PlistValue& entitlements);
    // Nothing is held back: ticks and typed values reach the table at once.
    void CommitPendingEdits() {}

    // The dictionary as last built: what a job that has started reads. Null until set.
    PlistValue Dict;

    // The hovered row's key and description go to the group box.
    void ShowRowInfo(int row);
    // Merges a dropped property-list file; anything else changes nothing.
    void DropFile(const QString& path);

    ProjectListBox* Listbox1() const { return mListbox1; }
    QGroupBox* GroupBox1() const { return mGroupBox1; }
    QLabel* Label1() const { return mLabel1; }
    QPlainTextEdit* TextArea1() const { return mTextArea1; }
    QLabel* Label2() const { return mLabel2; }

Q_SIGNALS:
    // The user ticked or unticked a row (or a restore did): the entitlements files follow.
    void TicksChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    static bool IsBooleanRow(int row);
    bool HoldsFalse(int row) const;
    QList<EntitlementTable::RowState> States() const;
    void Listbox1_Change();
    void Listbox1_CellAction(int row);
    void TextArea1_TextChange();

    ProjectListBox* mListbox1;
    QGroupBox* mGroupBox1;
    QLabel* mLabel1;
    QPlainTextEdit* mTextArea1;
    QLabel* mLabel2;
    EdgeLocks mLocks;
    bool mFilling = false;
    // The loaded entitlements whose keys no row has.
    PlistValue mUnlisted;
};
