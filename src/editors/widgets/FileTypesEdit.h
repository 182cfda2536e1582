#pragma once

#include "support/PlistValue.h"
#include "support/widgets/EdgeLocks.h"

#include <QWidget>

#include <functional>

class IconSelect;
class ProjectListBox;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The File Types pane: the document types ("CFBundleDocumentTypes") of the application. Each row
// carries one entry (a dictionary) as its tag; the fields on the right edit the selected entry,
// each writing at every change of its value under the key it is named after.
class FileTypesEdit final : public QWidget
{
    Q_OBJECT

public:
    explicit FileTypesEdit(QWidget* parent = nullptr);

    // Replaces the rows by one per dictionary of the array and selects the first; null changes
    // nothing. Elements that are not dictionaries are left out, and the user is told.
    void LoadList(const PlistValue& documentTypes);
    // The entries in row order as of the last change; null before the first.
    PlistValue TheArray() const { return mTheArray; }
    void UpdateTheArray();
    // Every field writes at once; nothing waits.
    void CommitPendingEdits() {}

    // The entry of a row; null for a row that is not there.
    PlistValue Entry(int row) const;

    void PushButton1_Action();
    void PushButton2_Action();

    ProjectListBox* FileTypesBox() const { return mFileTypesBox; }
    QGroupBox* GroupBox1() const { return mGroupBox1; }
    QLineEdit* CFBundleTypeName() const { return mCFBundleTypeName; }
    IconSelect* CFBundleTypeIconFile() const { return mCFBundleTypeIconFile; }
    QComboBox* CFBundleTypeRole() const { return mCFBundleTypeRole; }
    QComboBox* LSHandlerRank() const { return mLSHandlerRank; }
    QCheckBox* LSTypeIsPackage() const { return mLSTypeIsPackage; }
    QPlainTextEdit* CFBundleTypeMIMETypes() const { return mCFBundleTypeMIMETypes; }
    QPlainTextEdit* LSItemContentTypes() const { return mLSItemContentTypes; }
    QPlainTextEdit* CFBundleTypeOSTypes() const { return mCFBundleTypeOSTypes; }
    QPlainTextEdit* CFBundleTypeExtensions() const { return mCFBundleTypeExtensions; }
    QPushButton* PushButton1() const { return mPushButton1; }
    QPushButton* PushButton2() const { return mPushButton2; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FileTypesBox_Change();
    // Writes a change into the selected entry; nothing while the pane fills the fields.
    void WriteField(const QString& location, const std::function<void(PlistValue& entry)>& write);
    QPlainTextEdit* ArrayField(const QString& key, const QString& help);

    ProjectListBox* mFileTypesBox;
    QGroupBox* mGroupBox1;
    QGroupBox* mGroupBox2;
    QLineEdit* mCFBundleTypeName;
    IconSelect* mCFBundleTypeIconFile;
    QComboBox* mCFBundleTypeRole;
    QComboBox* mLSHandlerRank;
    QCheckBox* mLSTypeIsPackage;
    QPlainTextEdit* mCFBundleTypeMIMETypes;
    QPlainTextEdit* mLSItemContentTypes;
    QPlainTextEdit* mCFBundleTypeOSTypes;
    QPlainTextEdit* mCFBundleTypeExtensions;
    QPushButton* mPushButton1;
    QPushButton* mPushButton2;
    PlistValue mTheArray;
    // The selected entry as it was shown: a key it lacked stays out unless given a value.
    PlistValue mShown;
    EdgeLocks mLocks;
    bool mFilling = false;
};
