#pragma once

#include "support/PlistValue.h"
#include "support/widgets/EdgeLocks.h"

#include <QWidget>

class IconSelect;
class ProjectListBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

// The UTTypes pane: the type declarations the application exports and imports, one list per tab,
// and one group of fields for the declaration selected on the current tab. Text fields and areas
// write into the selected declaration when they lose the focus (or when the window commits
// pending edits); the icon box at every change.
class FileTypesEdit1 final : public QWidget
{
    Q_OBJECT

public:
    explicit FileTypesEdit1(QWidget* parent = nullptr);

    // Replaces the rows of each list whose array is given (null keeps the rows), selects the first
    // exported row, rebuilds both arrays. Elements that are not dictionaries are left out, and the
    // user is told.
    void LoadList(const PlistValue& imported, const PlistValue& exported);
    // The declarations in row order as of the last change; null before the first.
    PlistValue UTExportedTypes() const { return mUTExportedTypes; }
    PlistValue UTImportedTypes() const { return mUTImportedTypes; }
    void updateUTExportedTypes();
    void updateUTImportedTypes();
    // Writes the field that has the focus into the selected declaration, as leaving it would.
    void CommitPendingEdits();

    // Writes a field's value into the selected declaration and rebuilds both arrays.
    void AddToCurrentDict(QWidget* field);
    // Adds the declaration of each dropped file whose type is known to the current tab's list.
    void DropFiles(const QStringList& paths);

    void AddExportedButton_Action();
    void AddImportedButton_Action();
    void RemoveExportedButton_Action();
    void RemoveImportedButton_Action();

    QGroupBox* GroupBox1() const { return mGroupBox1; }
    QLineEdit* UTTypeDescription() const { return mUTTypeDescription; }
    QLineEdit* UTTypeIdentifier() const { return mUTTypeIdentifier; }
    QLineEdit* UTTypeReferenceURL() const { return mUTTypeReferenceURL; }
    IconSelect* UTTypeIconFile() const { return mUTTypeIconFile; }
    QPlainTextEdit* UTTypeConformsTo() const { return mUTTypeConformsTo; }
    QPlainTextEdit* comappleostype() const { return mComappleostype; }
    QPlainTextEdit* publicmimetype() const { return mPublicmimetype; }
    QPlainTextEdit* publicfilenameextension() const { return mPublicfilenameextension; }
    QTabWidget* TabPanel1() const { return mTabPanel1; }
    ProjectListBox* UTExportedTypeDeclarations() const { return mExported; }
    ProjectListBox* UTImportedTypeDeclarations() const { return mImported; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    ProjectListBox* MakeList(QWidget* page, const QString& name, QPushButton** add, QPushButton** remove,
                             const QString& addName, const QString& removeName);
    void TabPanel1_Change();
    void List_Change(ProjectListBox* list);
    // The list and row of the selected declaration; row -1 for none.
    std::pair<ProjectListBox*, int> SelectedEntry() const;
    void LoadInto(ProjectListBox* list, const PlistValue& entries, const QString& key);
    void AddEntry(ProjectListBox* list);
    void RemoveEntry(ProjectListBox* list);
    PlistValue Rebuild(ProjectListBox* list);

    QGroupBox* mGroupBox1;
    QGroupBox* mGroupBox2;
    QLineEdit* mUTTypeDescription;
    QLineEdit* mUTTypeIdentifier;
    QLineEdit* mUTTypeReferenceURL;
    IconSelect* mUTTypeIconFile;
    QPlainTextEdit* mUTTypeConformsTo;
    QPlainTextEdit* mComappleostype;
    QPlainTextEdit* mPublicmimetype;
    QPlainTextEdit* mPublicfilenameextension;
    QTabWidget* mTabPanel1;
    ProjectListBox* mExported;
    ProjectListBox* mImported;
    QPushButton* mAddExported = nullptr;
    QPushButton* mRemoveExported = nullptr;
    QPushButton* mAddImported = nullptr;
    QPushButton* mRemoveImported = nullptr;
    QLabel* mLabel1;
    PlistValue mUTExportedTypes;
    PlistValue mUTImportedTypes;
    // The selected declaration as it was shown: a key it lacked stays out unless given a value.
    PlistValue mShown;
    EdgeLocks mLocks;
    bool mFilling = false;
};
