/*
 * Builds the code-signing pane at fixed design coordinates and keeps the signing settings in
 * public fields beside the controls. A user's change travels from a control's signal through its
 * handler into a field; LoadInfo goes the other way, from a dictionary into fields and controls,
 * and then starts SearchBundle. The scan runs off the GUI thread, and its result, like one handed
 * to ShowItems, goes through FillRows, which rebuilds the rows and Paths and emits ItemsShown.
 * mScanGeneration decides whether a scan's answer still counts, and mFilling keeps rows being
 * filled from writing back into ExclusionList.
 */
#include "signing/widgets/SigningWindow.h"

#include "document/widgets/MainWindow.h"
#include "platform/AppFolders.h"
#include "platform/OffThread.h"
#include "signing/BundleDiscovery.h"
#include "signing/widgets/SigningCerificateBox.h"
#include "support/Preferences.h"
#include "support/SSFolderitem.h"
#include "support/xmlValueHandler.h"
#include "undo/Palimpsest.h"

#include <QCheckBox>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>

#include <utility>

namespace {

// The size the geometries below are laid out for, and the one mLocks starts from. The list, for
// example, spans 206 to 606 of the 626 points across and ends at 83 + 385 = 468, the bottom edge.
constexpr QSize kDesignSize(626, 468);

QLabel* label(QWidget* parent, const QString& name, const QString& text, const QRect& geometry, Qt::Alignment alignment)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(geometry);
    l->setAlignment(alignment);
    return l;
}

// The box starts ticked, which matches the initial true of VerifySigning and CacheLibs; its
// toggled signal is not connected yet, so no handler runs for it.
QCheckBox* checkBox(QWidget* parent, const QString& name, const QString& caption, const QRect& geometry)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    box->setGeometry(geometry);
    box->setChecked(true);
    return box;
}

} // namespace

// The order matters: the controls are made and given their first state, then the signals are
// connected, and the identity list is opened last.
SigningWindow::SigningWindow(QWidget* parent) : QWidget(parent), mLocks(kDesignSize)
{
    setObjectName(QStringLiteral("SigningWindow"));
    resize(kDesignSize);

    mAppSigningCerificate = new SigningCerificateBox(this);
    mAppSigningCerificate->setObjectName(QStringLiteral("AppSigningCerificate"));
    mAppSigningCerificate->setGeometry(206, 14, 400, 22);
    mAppSigningCerificate->SetType(1);

    mLabel1 = label(this, QStringLiteral("Label1"), QStringLiteral("App Signing Certificate"), QRect(20, 15, 174, 20),
                    Qt::AlignRight | Qt::AlignVCenter);
    mVerifyCheckBox = checkBox(this, QStringLiteral("VerifyCheckBox"), QStringLiteral("Verify on Completion"),
                               QRect(194, 51, 156, 20));
    mCacheCheckbox =
        checkBox(this, QStringLiteral("CacheCheckbox"), QStringLiteral("Cache Signed libs"), QRect(369, 51, 136, 20));

    mClearCacheButton = new QPushButton(QStringLiteral("Clear Cache"), this);
    mClearCacheButton->setObjectName(QStringLiteral("ClearCacheButton"));
    mClearCacheButton->setGeometry(517, 51, 89, 20);
    mClearCacheButton->setAutoDefault(false);
    mClearCacheButton->setDefault(false);

    mLabel3 = label(this, QStringLiteral("Label3"), QStringLiteral("Items to be CodeSigned"), QRect(20, 83, 174, 20),
                    Qt::AlignRight | Qt::AlignVCenter);

    mSigningList = new ProjectListBox(1, this);
    mSigningList->setObjectName(QStringLiteral("SigningList"));
    mSigningList->setGeometry(206, 83, 400, 385);
    mSigningList->setHeaderHidden(true);
    mSigningList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mSigningList->setAttribute(Qt::WA_MacShowFocusRect, false);
    mSigningList->SetColumnType(0, ListBoxCellType::CheckBox);
    // The help tag of a row is the whole path of its item.
    mSigningList->OnRowInserted = [list = mSigningList](QTreeWidgetItem* item, int row) {
        item->setToolTip(0, list->RowTag(row).toString());
    };

    mLabel4 = label(this, QStringLiteral("Label4"), QStringLiteral("(Uncheck an item to exclude it from signing)"),
                    QRect(30, 151, 152, 60), Qt::AlignHCenter | Qt::AlignTop);
    mLabel4->setWordWrap(true);
    // 11 points against the design's 13-point system font.
    QFont small = mLabel4->font();
    small.setPointSizeF(small.pointSizeF() * 11 / 13);
    mLabel4->setFont(small);

    mScanErrorLabel = label(this, QStringLiteral("ScanErrorLabel"), QString(), QRect(20, 220, 174, 200),
                            Qt::AlignHCenter | Qt::AlignTop);
    mScanErrorLabel->setWordWrap(true);
    mScanErrorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette warning = mScanErrorLabel->palette();
    warning.setColor(QPalette::WindowText, QColor(180, 0, 0));
    mScanErrorLabel->setPalette(warning);
    mScanErrorLabel->hide();

    // Controls without a lock here keep their design position when the pane is resized.
    mLocks.Lock(mAppSigningCerificate, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge);
    mLocks.Lock(mSigningList, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);

    setTabOrder(mAppSigningCerificate, mSigningList);
    setTabOrder(mSigningList, mVerifyCheckBox);
    setTabOrder(mVerifyCheckBox, mCacheCheckbox);
    setTabOrder(mCacheCheckbox, mClearCacheButton);

    // Connected after the controls have their first values, so building the pane runs none of
    // these handlers.
    connect(mAppSigningCerificate, &QComboBox::currentIndexChanged, this, &SigningWindow::AppSigningCerificate_Change);
    connect(mSigningList, &ProjectListBox::CheckChanged, this, &SigningWindow::SigningList_CellAction);
    connect(mVerifyCheckBox, &QCheckBox::toggled, this, &SigningWindow::VerifyCheckBox_Action);
    connect(mCacheCheckbox, &QCheckBox::toggled, this, &SigningWindow::CacheCheckbox_Action);
    connect(mClearCacheButton, &QPushButton::clicked, this, &SigningWindow::ClearCacheButton_Action);
    connect(mAppSigningCerificate, &SigningCerificateBox::opened, this, &SigningWindow::IdentitiesArrived);

    // Last, so that an answer given within this call already finds IdentitiesArrived connected.
    mAppSigningCerificate->Open();
}

SigningWindow::~SigningWindow() = default;

void SigningWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    mLocks.Apply(size());
}

// Finds the list through the row itself, so no pane is needed. A null row, or one that is not in a
// ProjectListBox, gives an empty string. The const_cast is there because indexOfTopLevelItem takes
// a non-const pointer, though it does not change the item.
QString SigningWindow::RowTag(const QTreeWidgetItem* row)
{
    const auto* list = qobject_cast<const ProjectListBox*>(row ? row->treeWidget() : nullptr);
    return list ? list->RowTag(list->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(row))).toString() : QString();
}

void SigningWindow::AppSigningCerificate_Change()
{
    // No selection (a list without the stored name, an undo back to before a row was chosen)
    // gives the identity the project was loaded with; a chosen row replaces it.
    const QString chosen = mAppSigningCerificate->Text();
    Appcert = chosen.isEmpty() ? mLoadedAppcert : chosen;
}

bool SigningWindow::IdentitiesListed() const
{
    return mAppSigningCerificate->IsFilled();
}

// Taking the pending default with exchange also clears it, so it is applied at most once, however
// often the box reports that it opened.
void SigningWindow::IdentitiesArrived()
{
    // A default that arrives after the project named its identity does not replace it.
    const QString preferred = std::exchange(mPendingDefault, QString());
    if (!preferred.isEmpty() && Appcert.isEmpty())
        mAppSigningCerificate->SetText(preferred);
}

void SigningWindow::VerifyCheckBox_Action()
{
    VerifySigning = mVerifyCheckBox->isChecked();
}

void SigningWindow::CacheCheckbox_Action()
{
    CacheLibs = mCacheCheckbox->isChecked();
}

// Builds the exclusions anew from the unticked rows, relative to the mBundlePath that FillRows
// stored with those rows. An earlier exclusion whose item has no row is therefore dropped by the
// first tick the user changes. Paths is left alone and keeps the state of the last rebuild.
void SigningWindow::SigningList_CellAction()
{
    // While SetRows runs the list may be half built; reading it then would replace the stored
    // exclusions with an incomplete set.
    if (mFilling)
        return;
    QStringList excluded;
    for (int row = 0; row < mSigningList->RowCount(); ++row)
        if (!mSigningList->CellCheck(row, 0))
            excluded.append(BundleDiscovery::ExclusionKey(mBundlePath, mSigningList->RowTag(row).toString()));
    ExclusionList = excluded;
}

void SigningWindow::ClearCacheButton_Action()
{
    // Only the cache folder itself: links inside it are removed, never followed.
    const QString folder = AppFolders::CacheFolder();
    // isDir follows a link and is true for a link to a folder, so a cache folder that is itself a
    // link has to be ruled out separately.
    if (QFileInfo(folder).isDir() && !QFileInfo(folder).isSymLink())
        QDir(folder).removeRecursively();
}

// Fields are set before the controls that depend on them, because a changed selection or tick runs
// its handler within the call. The scan comes last, as FillRows ticks the rows by the
// ExclusionList read here.
void SigningWindow::LoadInfo(const PlistValue& settings)
{
    // A new project leaves the identity and both check boxes as they are. The exclusions become an
    // empty list rather than unset, so GetInfo passes them on.
    if (settings.isNull()) {
        ExclusionList = QStringList();
        SearchBundle();
        return;
    }
    Appcert = xmlValueHandler::XMLGetString(settings, QStringLiteral("AppSigningCerificate"));
    // Has to precede the SetText calls below: clearing the selection runs
    // AppSigningCerificate_Change, which falls back to this value and would otherwise bring back
    // the identity of the project loaded before.
    mLoadedAppcert = Appcert;
    // A default still waiting from an earlier load must not be selected for this project.
    mPendingDefault.clear();
    if (!Appcert.isEmpty()) {
        // When no row carries the stored name the selection stays, and so does Appcert.
        mAppSigningCerificate->SetText(Appcert);
    } else {
        const QString preferred = Preferences::prefgetstringvalue(Preferences::DefaultDevAppCert);
        if (!preferred.isEmpty() && mAppSigningCerificate->IsFilled()) {
            mAppSigningCerificate->SetText(preferred);
        } else {
            // Nothing of an earlier load is selected when the list answers; the default waits.
            mAppSigningCerificate->SetText(QString());
            mPendingDefault = preferred;
        }
    }
    // Without the key the box keeps its present state. The field is then copied from the box,
    // since setChecked emits toggled on a change alone.
    if (settings.contains(QStringLiteral("Verify")))
        mVerifyCheckBox->setChecked(xmlValueHandler::XMLGetBoolean(settings, QStringLiteral("Verify")));
    VerifySigning = mVerifyCheckBox->isChecked();
    if (settings.contains(QStringLiteral("CacheLibs")))
        mCacheCheckbox->setChecked(xmlValueHandler::XMLGetBoolean(settings, QStringLiteral("CacheLibs")));
    CacheLibs = mCacheCheckbox->isChecked();
    if (settings.contains(QStringLiteral("ExclusionList")))
        ExclusionList = xmlValueHandler::CFArrayToStringArray(
            xmlValueHandler::XMLGetArray(settings, QStringLiteral("ExclusionList")));
    SearchBundle();
}

// The identity comes from Appcert and not from the box, which may show no selection while the
// project still names one. An unset ExclusionList adds no key.
PlistValue SigningWindow::GetInfo() const
{
    PlistValue settings = PlistValue::dictionary();
    xmlValueHandler::AddString(settings, QStringLiteral("AppSigningCerificate"), Appcert);
    xmlValueHandler::AddBoolean(settings, QStringLiteral("Verify"), mVerifyCheckBox->isChecked());
    xmlValueHandler::AddBoolean(settings, QStringLiteral("CacheLibs"), mCacheCheckbox->isChecked());
    if (ExclusionList)
        xmlValueHandler::AddArray(settings, QStringLiteral("ExclusionList"),
                                  xmlValueHandler::StringArrayToCFArray(*ExclusionList));
    return settings;
}

void SigningWindow::SearchBundle()
{
    // Raised before the checks below, so that a scan still running is outdated even when this call
    // ends early with an empty list.
    const quint64 scan = ++mScanGeneration;
    auto* window = qobject_cast<MainWindow*>(this->window());
    // StartBundleAccess stands last, so access is not begun for a bundle that is missing; once it
    // succeeds, the StopAccess in the result handler ends it.
    if (!window || !window->appBundle || !window->appBundle->Exists() || !window->StartBundleAccess()) {
        mScanning = false;
        // An empty bundle path makes FillRows clear the rows and Paths but leave ExclusionList as
        // it is, so the exclusions survive until the bundle can be scanned.
        FillRows({}, {}, {});
        return;
    }
    // The result handler holds this pointer, so StopAccess reaches the same bundle object even if
    // the window has been given another one meanwhile.
    const std::shared_ptr<SSFolderitem> bundle = window->appBundle;
    const QString bundlePath = bundle->NativePath();
    // An older project's exclusions are rewritten at once, not when the rows come: the project as
    // loaded is the one the window compares with.
    if (ExclusionList)
        ExclusionList = BundleDiscovery::ExclusionKeys(bundlePath, *ExclusionList);
    mScanning = true;
    OffThread::Run(
        this, [bundlePath] { return BundleDiscovery::SearchBundle(bundlePath); },
        [this, scan, bundle, bundlePath](const Result<QStringList>& found) {
            // Comes before the generation test, because an outdated scan has to give up its access
            // too. With two scans started in a row, both stop their access but the second alone
            // fills the rows.
            bundle->StopAccess();
            if (scan != mScanGeneration)
                return;
            mScanning = false;
            if (!found)
                qWarning().noquote() << BundleDiscovery::ScanFailedLine() << found.error();
            FillRows(bundlePath, found ? *found : QStringList(), found ? QString() : found.error());
            Palimpsest::DeleteUndos(mSigningList);
        });
}

// Takes the result of a scan made elsewhere. Raising the generation makes a running scan of the
// pane return without touching these rows.
void SigningWindow::ShowItems(const QString& bundlePath, const QStringList& items, const QString& error)
{
    // Newer than any scan of the pane's own still running.
    ++mScanGeneration;
    mScanning = false;
    FillRows(bundlePath, items, error);
}

// Turns a scan result into rows and Paths, in the order of items. With items a, b and c and b
// excluded, the list gets three rows ticked 1, 0, 1 and Paths holds a and c. A failed scan comes
// with no items, so it empties both.
void SigningWindow::FillRows(const QString& bundlePath, const QStringList& items, const QString& error)
{
    mBundlePath = bundlePath;
    // Repeated here because ShowItems arrives with its own bundle path; the keys must be relative
    // to the path that IsExcluded gets below.
    if (ExclusionList && !bundlePath.isEmpty())
        ExclusionList = BundleDiscovery::ExclusionKeys(bundlePath, *ExclusionList);

    QList<ListBoxRow> rows;
    rows.reserve(items.size());
    Paths.clear();
    for (const QString& item : items) {
        const bool excluded = BundleDiscovery::IsExcluded(bundlePath, item, ExclusionList);
        rows.append({item,
                     QIcon(),
                     {{BundleDiscovery::ItemName(item), QVariant(), ListBoxCellType::Default, excluded ? 0 : 1}}});
        if (!excluded)
            Paths.append(item);
    }
    {
        // The inner block ends the rollback right after SetRows, so mFilling is back to its former
        // value before slots of ItemsShown run.
        const QScopedValueRollback filling(mFilling, true);
        mSigningList->SetRows(rows);
    }
    ShowScanError(error);
    // Last, so that a slot finds the rows, Paths and ScanError of the same scan.
    Q_EMIT ItemsShown();
}

// An empty error clears the text and hides the label, so a good scan removes the message of a
// failed one.
void SigningWindow::ShowScanError(const QString& error)
{
    ScanError = error;
    mScanErrorLabel->setText(error.isEmpty() ? QString()
                                             : BundleDiscovery::ScanFailedLine() + QLatin1Char('\n') + error);
    mScanErrorLabel->setVisible(!error.isEmpty());
}
