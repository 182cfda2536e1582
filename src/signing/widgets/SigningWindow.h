#pragma once

#include "controls/widgets/ProjectListBox.h"
#include "support/PlistValue.h"
#include "support/widgets/EdgeLocks.h"

#include <QSize>
#include <QStringList>
#include <QWidget>

#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidgetItem;
class SigningCerificateBox;

// The "CodeSign" pane: which identity signs the bundle, which of its items are signed (one row with
// a check box per nested application, library, framework version and plug-in, in signing order),
// whether the result is verified and whether signed copies are cached. It owns the project's
// "CodeSigning" dictionary (LoadInfo/GetInfo). The code-signing job takes the public fields in its
// snapshot and, as it starts, scans the bundle again and shows what it found here (ShowItems).
// The pane's own scan, when a project loads, runs off the GUI thread: the rows come a moment later.
class SigningWindow final : public QWidget
{
    Q_OBJECT

public:
    explicit SigningWindow(QWidget* parent = nullptr);
    ~SigningWindow() override;

    // The unticked rows' items relative to the bundle (BundleDiscovery::ExclusionKey); none until
    // LoadInfo ran on a new project or read an "ExclusionList". Whole paths of an older project
    // inside the bundle are rewritten so at the next scan.
    std::optional<QStringList> ExclusionList;
    // The items ticked when the list was last built, in signing order.
    QStringList Paths;
    // The chosen identity's name (or the one stored in the project, listed or not). An identity
    // list that has not answered, or that lacks the name, never empties it.
    QString Appcert;
    bool VerifySigning = true;
    bool CacheLibs = true;
    // Why the last scan of the bundle failed; empty when it did not.
    QString ScanError;

    SigningCerificateBox* AppSigningCerificate() const { return mAppSigningCerificate; }
    QLabel* Label1() const { return mLabel1; }
    ProjectListBox* SigningList() const { return mSigningList; }
    QLabel* Label3() const { return mLabel3; }
    QLabel* Label4() const { return mLabel4; }
    QCheckBox* VerifyCheckBox() const { return mVerifyCheckBox; }
    QCheckBox* CacheCheckbox() const { return mCacheCheckbox; }
    QPushButton* ClearCacheButton() const { return mClearCacheButton; }
    // Shows ScanError; hidden while there is none.
    QLabel* ScanErrorLabel() const { return mScanErrorLabel; }

    // Takes a "CodeSigning" dictionary (null: a project being created, whose exclusions start
    // empty) and rebuilds the list from the window's target bundle (see SearchBundle).
    void LoadInfo(const PlistValue& settings);
    // The settings as a new dictionary; never null. "ExclusionList" is left out when empty.
    PlistValue GetInfo() const;
    // Scans the target bundle on a pool thread, then rebuilds the list and Paths (ItemsShown). A
    // list the program fills is no edit to undo. A scan overtaken by ShowItems or a later scan
    // is dropped, as is one whose window has closed.
    void SearchBundle();
    bool IsScanning() const { return mScanning; }
    // Rebuilds the list and Paths from the items of a scan of the bundle at bundlePath (error: why
    // the scan failed).
    void ShowItems(const QString& bundlePath, const QStringList& items, const QString& error);
    // The identity list has answered (or cannot answer).
    bool IdentitiesListed() const;

    void AppSigningCerificate_Change();
    // The user ticked or unticked a row: ExclusionList becomes the paths of the unticked rows.
    void SigningList_CellAction();
    void VerifyCheckBox_Action();
    void CacheCheckbox_Action();
    // Removes the cache of signed copies with everything in it.
    void ClearCacheButton_Action();

    // The item path a row stands for.
    static QString RowTag(const QTreeWidgetItem* row);

Q_SIGNALS:
    // The list was rebuilt from a scan.
    void ItemsShown();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FillRows(const QString& bundlePath, const QStringList& items, const QString& error);
    void ShowScanError(const QString& error);
    void IdentitiesArrived();

    SigningCerificateBox* mAppSigningCerificate;
    QLabel* mLabel1;
    QCheckBox* mVerifyCheckBox;
    QCheckBox* mCacheCheckbox;
    QPushButton* mClearCacheButton;
    QLabel* mLabel3;
    ProjectListBox* mSigningList;
    QLabel* mLabel4;
    QLabel* mScanErrorLabel;
    EdgeLocks mLocks;
    // The bundle the rows were scanned from.
    QString mBundlePath;
    // The identity the project named when it was loaded.
    QString mLoadedAppcert;
    // The default identity to select once the list answers, unless the project has one by then.
    QString mPendingDefault;
    // Set while a scan rebuilds the rows: the rows follow ExclusionList then, not the reverse.
    bool mFilling = false;
    // Counts the scans and ShowItems calls, so that only the latest one's rows are shown.
    quint64 mScanGeneration = 0;
    bool mScanning = false;
};
