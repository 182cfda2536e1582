/*
 * Builds the installer pane from code and keeps its controls, the settings record and the files of
 * the project's resources folder in step. Loading fills the controls from a stored dictionary and
 * then reads the four texts and the background from the folder; edits in the controls are mirrored
 * into the record, which is turned back into a dictionary on request. Texts are written directly,
 * when they lose the focus or when pending edits are flushed. Background changes pass through a
 * queue that runs one worker job at a time, and the saved background is read only when that queue
 * is idle. A change counter shared by loads, drops and clears lets a late read notice that it has
 * been overtaken.
 */
#include "packaging/widgets/InstallerPane.h"

#include "document/widgets/MainWindow.h"
#include "navigation/widgets/FontBar.h"
#include "navigation/widgets/StyledTextArea.h"
#include "packaging/InstallerResources.h"
#include "packaging/widgets/BackgroundWell.h"
#include "platform/FileChooser.h"
#include "platform/OffThread.h"
#include "platform/Prompter.h"
#include "signing/widgets/SigningCerificateBox.h"
#include "support/Preferences.h"
#include "support/SSFolderitem.h"
#include "undo/Palimpsest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

// The sizes that the frames below are laid out for. They also go to the two EdgeLocks as their
// starting sizes, so a change here has to go together with the frames.
constexpr QSize kDesignSize(600, 942);
constexpr QSize kCanvasDesignSize(600, 796);
// Where Canvas1 lies in the pane. The design gives its controls' frames in pane coordinates;
// they are placed in Canvas1's own, this much higher.
constexpr QPoint kCanvasOrigin(0, 147);

// A frame given in pane coordinates, as it lies inside Canvas1.
QRect InCanvas(const QRect& paneFrame)
{
    // For example, the WelcomeText frame at (206, 487) in the pane becomes (206, 340) in Canvas1;
    // width and height stay as they are.
    return paneFrame.translated(-kCanvasOrigin);
}

// Makes a caption owned by its parent widget. The geometry is in the parent's coordinates, so
// callers that pass Canvas1 convert it with InCanvas first.
QLabel* label(QWidget* parent, const char* name, const QString& text, const QRect& geometry)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(geometry);
    // Right alignment keeps each caption next to its control whatever its length: most captions
    // end at x = 20 + 174 = 194, and the controls start at 206.
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// The cue is placeholder text, seen only while the field is empty and never part of its value.
// Without a tip the field has no tooltip.
QLineEdit* field(QWidget* parent, const char* name, const QRect& geometry, const QString& cue, const QString& tip = {})
{
    auto* f = new QLineEdit(parent);
    f->setObjectName(QLatin1String(name));
    f->setGeometry(geometry);
    f->setPlaceholderText(cue);
    f->setToolTip(tip);
    return f;
}

// Adding rows to an empty combo box makes the first one current, so a menu has a value as soon as
// it is made. No handler is connected yet at that point; the constructor runs the handlers itself
// at its end.
QComboBox* menu(QWidget* parent, const char* name, const QRect& geometry, const QStringList& items)
{
    auto* m = new QComboBox(parent);
    m->setObjectName(QLatin1String(name));
    m->setGeometry(geometry);
    m->addItems(items);
    return m;
}

} // namespace

// The order matters here: controls are made first, then locked to edges and put in tab order, then
// connected. Only after that are the handlers run once and the certificate box opened, because the
// handlers use several controls together.
InstallerPane::InstallerPane(QWidget* parent) : QWidget(parent), mLocks(kDesignSize), mCanvasLocks(kCanvasDesignSize)
{
    setObjectName(QStringLiteral("InstallerPane"));
    setFocusPolicy(Qt::NoFocus);
    resize(kDesignSize);
    setMinimumSize(kDesignSize);

    mInstallerSigningCerificate = new SigningCerificateBox(this);
    mInstallerSigningCerificate->setObjectName(QStringLiteral("InstallerSigningCerificate"));
    mInstallerSigningCerificate->setGeometry(206, 14, 374, 22);
    mInstallerSigningCerificate->SetType(0);
    mInstallerSigningCerificate->setToolTip(tr("Select the certificate to be used to sign your installer."));
    label(this, "Label2", tr("Installer Signing Certificate"), QRect(20, 15, 174, 20));
    label(this, "Label3", tr("Installer Save Location"), QRect(20, 46, 174, 20));
    mSaveLocationField = field(this, "SaveLocationField", QRect(206, 45, 315, 22),
                               tr("Select a folder to create the installer package in"),
                               tr("The path at which to save the installer after creation."));
    // The user cannot type here; the text comes from ShowDestination, and the folder itself is
    // held in mDestFolder.
    mSaveLocationField->setReadOnly(true);
    // It shows the folder chosen with "Select"; putting back its text alone would show a folder
    // the project no longer names.
    Palimpsest::IgnoreUndos(mSaveLocationField, true);
    mPushButton1 = new QPushButton(tr("Select"), this);
    mPushButton1->setObjectName(QStringLiteral("PushButton1"));
    mPushButton1->setGeometry(522, 46, 58, 20);
    mPushButton1->setAutoDefault(false);
    label(this, "Label4", tr("Installer Filename"), QRect(20, 79, 174, 20));
    mSaveNameField = field(this, "SaveNameField", QRect(206, 78, 374, 22), tr("Choose a filename for the installer"),
                           tr("The name of the installer file to be created."));

    // The controls for distribution installers are children of this widget, so
    // AppStoreCheck_Action can disable them all by disabling it alone.
    mCanvas1 = new QWidget(this);
    mCanvas1->setObjectName(QStringLiteral("Canvas1"));
    mCanvas1->setGeometry(QRect(kCanvasOrigin, kCanvasDesignSize));
    // One row for each styled text: its caption, its file in the resources folder and its top in
    // pane coordinates. The tops are 112 apart and the areas 100 high, which leaves a gap of 12.
    // Adding a row also adds the text to loading, saving, the font bar and the tab order, since
    // those go through mTexts.
    const struct
    {
        const char* label;
        const char* area;
        QString caption;
        QString file;
        int top;
    } texts[] = {{"Label5", "WelcomeText", tr("Welcome Pane Text"), InstallerResources::Welcome, 487},
                 {"Label6", "LicenseText", tr("License Text"), InstallerResources::License, 599},
                 {"Label7", "ReadMeText", tr("ReadMe Text"), InstallerResources::ReadMe, 711},
                 {"Label8", "ConclusionText", tr("Conclusion Text"), InstallerResources::Conclusion, 823}};
    for (const auto& t : texts) {
        QLabel* l = label(mCanvas1, t.label, t.caption, InCanvas(QRect(20, t.top + 1, 174, 20)));
        mCanvasLabels.append(l);
        // The texts and the two menus hold to the bottom edge and not to the top, while the well
        // holds to all four edges. Extra height therefore goes to the well.
        mCanvasLocks.Lock(l, Qt::LeftEdge | Qt::BottomEdge);
        auto* area = new StyledTextArea(mCanvas1);
        area->setObjectName(QLatin1String(t.area));
        area->setGeometry(InCanvas(QRect(206, t.top, 374, 100)));
        mCanvasLocks.Lock(area, Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge);
        mTexts.append(Text{area, t.file});
    }
    mTitleField =
        field(mCanvas1, "TitleField", InCanvas(QRect(206, 147, 374, 22)), tr("Window title for the installer"));
    mCanvasLabels.append(label(mCanvas1, "Label9", tr("Installer Title"), InCanvas(QRect(20, 148, 174, 20))));
    mCanvasLabels.append(label(mCanvas1, "Label10", tr("Background"), InCanvas(QRect(20, 231, 174, 20))));
    QLabel* alignLabel = label(mCanvas1, "Label1", tr("Align"), InCanvas(QRect(198, 454, 39, 20)));
    mCanvasLabels.append(alignLabel);
    mAlignMenu = menu(mCanvas1, "AlignMenu", InCanvas(QRect(241, 453, 80, 20)), InstallerAlignItems());
    QLabel* scaleLabel = label(mCanvas1, "Label11", tr("Scale"), InCanvas(QRect(352, 455, 39, 20)));
    mCanvasLabels.append(scaleLabel);
    mScaleMenu = menu(mCanvas1, "ScaleMenu", InCanvas(QRect(396, 454, 80, 20)), InstallerScaleItems());
    mBackgroundWell = new BackgroundWell(mCanvas1);
    mBackgroundWell->setObjectName(QStringLiteral("BackgroundWell"));
    mBackgroundWell->setGeometry(InCanvas(QRect(206, 231, 270, 213)));
    mDestinationField = field(mCanvas1, "DestinationField", InCanvas(QRect(206, 181, 374, 22)),
                              tr("Path where app will be installed."));
    // Set before the field is connected, so it shows the record's initial path without writing
    // anything back.
    mDestinationField->setText(mSettings.InstallerPath);
    mCanvasLabels.append(label(mCanvas1, "Label12", tr("Installer Destination"), InCanvas(QRect(20, 182, 174, 20))));

    mAppStoreCheck = new QCheckBox(tr("App Store Compatible"), this);
    mAppStoreCheck->setObjectName(QStringLiteral("AppStoreCheck"));
    mAppStoreCheck->setGeometry(206, 111, 203, 20);
    mAppStoreCheck->setToolTip(
        tr("Check this box if creating an installer suitable for submitting to the Mac App Store. "
           "Non-app store installers are able to all options below."));

    // Each lock set works in the coordinates of one parent: mLocks for the pane's direct children,
    // mCanvasLocks for those inside Canvas1. A control put in the wrong set would be placed
    // against the wrong size.
    mLocks.Lock(mInstallerSigningCerificate, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge);
    mLocks.Lock(mSaveLocationField, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge);
    mLocks.Lock(mPushButton1, Qt::TopEdge | Qt::RightEdge);
    mLocks.Lock(mSaveNameField, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge);
    mLocks.Lock(mCanvas1, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
    mCanvasLocks.Lock(mTitleField, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge);
    mCanvasLocks.Lock(mDestinationField, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge);
    mCanvasLocks.Lock(mBackgroundWell, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
    // The casts give the list a single element type, which the loop needs to deduce it.
    for (QWidget* w : {static_cast<QWidget*>(alignLabel), static_cast<QWidget*>(mAlignMenu),
                       static_cast<QWidget*>(scaleLabel), static_cast<QWidget*>(mScaleMenu)})
        mCanvasLocks.Lock(w, Qt::LeftEdge | Qt::BottomEdge);

    // Each call places its second widget right after its first, so the chain has to be built from
    // front to back. The order is set apart from the order in which the controls were made.
    setTabOrder(mAppStoreCheck, mInstallerSigningCerificate);
    setTabOrder(mInstallerSigningCerificate, mSaveLocationField);
    setTabOrder(mSaveLocationField, mPushButton1);
    setTabOrder(mPushButton1, mSaveNameField);
    setTabOrder(mSaveNameField, mTitleField);
    QWidget* previous = mTitleField;
    for (const Text& t : mTexts) {
        setTabOrder(previous, t.area);
        previous = t.area;
    }
    setTabOrder(previous, mAlignMenu);
    setTabOrder(mAlignMenu, mScaleMenu);
    setTabOrder(mScaleMenu, mDestinationField);

    // Until the box is filled, a change of row is not a choice and must not replace the project's
    // identity. Once it is filled, the shown row becomes the identity, and dropping mStoredCert
    // makes GetInfo follow the box from then on.
    connect(mInstallerSigningCerificate, &QComboBox::currentIndexChanged, this, [this] {
        if (!mInstallerSigningCerificate->IsFilled())
            return;
        mSettings.InstallerCert = mInstallerSigningCerificate->Text();
        mStoredCert.reset();
    });
    connect(mInstallerSigningCerificate, &SigningCerificateBox::opened, this,
            &InstallerPane::InstallerSigningCerificate_Open);
    connect(mPushButton1, &QPushButton::clicked, this, &InstallerPane::PushButton1_Action);
    // textChanged also fires when the program sets the text, so LoadInfo passes through these
    // handlers too and the record stays equal to the fields.
    connect(mSaveNameField, &QLineEdit::textChanged, this, [this](const QString& t) { mSettings.DestName = t; });
    connect(mTitleField, &QLineEdit::textChanged, this, [this](const QString& t) { mSettings.InstallerTitle = t; });
    connect(mDestinationField, &QLineEdit::textChanged, this,
            [this](const QString& t) { mSettings.InstallerPath = t; });
    // The entry is captured by value, so the handler keeps its own area pointer and file name and
    // does not depend on the loop's reference into mTexts.
    for (const Text& t : mTexts)
        connect(t.area, &StyledTextArea::LostFocus, this, [this, t] { StoreText(t); });
    connect(mAlignMenu, &QComboBox::currentIndexChanged, this, &InstallerPane::AlignMenu_Change);
    connect(mScaleMenu, &QComboBox::currentIndexChanged, this, &InstallerPane::ScaleMenu_Change);
    connect(mBackgroundWell, &BackgroundWell::pictureDropped, this, &InstallerPane::StorePicture);
    connect(mBackgroundWell, &BackgroundWell::clearChosen, this, &InstallerPane::ClearPicture);
    connect(mAppStoreCheck, &QCheckBox::toggled, this, &InstallerPane::AppStoreCheck_Action);

    // The menus got their first rows before they were connected, so the handlers have not run yet.
    // These calls put the initial scale, alignment and App Store state into the record, the well
    // and Canvas1.
    AlignMenu_Change();
    ScaleMenu_Change();
    AppStoreCheck_Action();
    // Opened only after its signals are connected, so that InstallerSigningCerificate_Open does
    // not miss the opened signal.
    mInstallerSigningCerificate->Open();
}

// Defined here because the header only declares SSFolderitem, and destroying the unique_ptr to it
// needs the full type.
InstallerPane::~InstallerPane() = default;

void InstallerPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The pane's locks come first because they resize Canvas1; the second set then reads its new
    // size. In the other order the inner controls would lag one resize behind.
    mLocks.Apply(size());
    mCanvasLocks.Apply(mCanvas1->size());
    // The shown pane keeps the bar fitted as the window is resized.
    if (!isVisible())
        return;
    // A window may have no font bar, and a hidden one needs no fitting.
    if (FontBar* bar = FontBar::ForWindow(window(), false); bar && bar->isVisible())
        bar->Fit();
}

void InstallerPane::SetFontBar(bool visible)
{
    for (const Text& t : mTexts)
        t.area->SetFontBar(visible);
    if (visible) {
        if (FontBar* bar = FontBar::ForWindow(window(), false))
            bar->Fit();
    }
}

void InstallerPane::Tell(const QString& message) const
{
    Prompter::Current().ShowMessage(message, window());
}

// Gives an empty string when the pane is not in a MainWindow or when the folder cannot be had;
// StoreText and queueBackground then write nothing. The method shares its name with the
// InstallerResources used in its body: a name before "::" is looked up only among namespaces and
// types, so the two do not clash.
QString InstallerPane::InstallerResources() const
{
    auto* main = qobject_cast<MainWindow*>(window());
    if (!main)
        return {};
    const Result<QString> folder = InstallerResources::Folder(main->savedLoc);
    return folder.ok() ? *folder : QString();
}

// Works in two parts: the record and the controls first, then the texts and the background from
// the package. While mLoading is set, StoreText writes nothing, so a text losing the focus midway
// cannot put a half-loaded state into a file. Problems with the folder, the texts and finding the
// background are collected and told in one message at the end.
void InstallerPane::LoadInfo(const PlistValue& stored)
{
    mLoading = true;
    auto* main = qobject_cast<MainWindow*>(window());
    const QString package = main ? main->savedLoc : QString();
    const InstallerSettings s = InstallerSettings::FromDictionary(
        stored, package, Preferences::prefgetstringvalue(Preferences::DefaultDestinationBookmark));

    // Every mirrored property is set here too: a control set to the value it holds says nothing.
    mSettings = s;
    mSaveNameField->setText(s.DestName);
    mDestinationField->setText(s.InstallerPath);
    if (!s.DestinationBookmark.isEmpty())
        SetDestFolder(std::make_unique<SSFolderitem>(s.DestinationBookmark, true));
    mAppStoreCheck->setChecked(s.AppStoreCompatible);
    AppStoreCheck_Action();
    mTitleField->setText(s.InstallerTitle);
    // Set before SetText, because a change of row in a filled box clears it again through the
    // handler. If the box has no rows yet, it stays and GetInfo returns it.
    mStoredCert = s.InstallerCert;
    if (!s.InstallerCert.isEmpty())
        mInstallerSigningCerificate->SetText(s.InstallerCert);
    // Puts the project's own value back in case the handler has just replaced it with the text of
    // the shown row.
    mSettings.InstallerCert = s.InstallerCert;
    mScaleMenu->setCurrentText(s.Scale);
    // The value is taken from s and not from mSettings: setting the scale just before can run
    // AlignMenu_Change, which writes the align menu's previous row into mSettings.Align.
    mAlignMenu->setCurrentText(s.Align);
    // A name that matches no row leaves the menu where it was. Reading the rows back makes the
    // record agree with what is shown.
    mSettings.Scale = mScaleMenu->currentText();
    mSettings.Align = mAlignMenu->currentText();
    AlignMenu_Change();
    ScaleMenu_Change();

    // The texts and the picture. A package whose resources folder cannot be made still loads;
    // a file that cannot be read stays as it is until its text is edited. Told once.
    QStringList problems;
    const Result<QString> folder = InstallerResources::Folder(package);
    // An older single-file project has no package to hold the folder: nothing to tell.
    if (!folder.ok() && QFileInfo(package).isDir())
        problems.append(folder.error());
    for (const Text& t : mTexts) {
        // Each area starts empty and marked as saved. If its file cannot be read it stays that
        // way, and StoreText then leaves the file alone.
        t.area->clear();
        t.area->MarkSaved();
        if (!folder.ok())
            continue;
        const Result<QByteArray> rtf = InstallerResources::Read(*folder, t.file);
        if (!rtf.ok()) {
            // An empty result is no problem: the area simply stays empty.
            problems.append(rtf.error());
        } else if (!rtf->isEmpty()) {
            const Status read = t.area->SetRTFValue(*rtf);
            if (!read.ok())
                problems.append(tr("\"%1\" could not be read: %2").arg(t.file, read.error()));
        }
    }
    // A picture dropped before this load belongs to the earlier state and must not appear now.
    // Background writes already queued are kept, since each carries its own folder and still has
    // to reach it.
    mBackgroundWell->ForgetPendingDrops();
    mBackgroundWell->SetPicture(QImage());
    // Raising the counter makes any read still under way out of date; its new value marks the read
    // that this load starts. A read that was waiting and had not started is dropped on the next
    // line.
    const quint64 load = ++mBackgroundChanges;
    mBackgroundRead.reset();
    if (folder.ok()) {
        // Only the folder is asked here (a link or a file too large is refused unread); the file
        // is read and decoded off the window's thread, after any write of it still under way.
        const Result<QString> file = InstallerResources::BackgroundFile(*folder);
        if (!file.ok()) {
            problems.append(file.error());
        } else if (!file->isEmpty()) {
            // The read is recorded first and then tried. If a write is running or waiting, it
            // stays recorded, and writeNextBackground starts it once the queue is empty.
            mBackgroundRead = BackgroundRead{*file, load};
            startBackgroundRead();
        }
    }
    mLoading = false;
    if (!problems.isEmpty())
        Tell(tr("Some of the installer's texts could not be loaded; they are left as they are until you "
                "edit them.\n\n%1")
                 .arg(problems.join(QLatin1Char('\n'))));
}

// Builds the dictionary from a copy of the record, so asking for it changes nothing in the pane.
// The identity comes from the box when it is filled and no stored one is held; from mStoredCert
// while that is held, even if it is empty; otherwise from the record.
PlistValue InstallerPane::GetInfo() const
{
    InstallerSettings s = mSettings;
    // Until the pop-up has its rows, the project's own identity is kept.
    if (mInstallerSigningCerificate->IsFilled() && !mStoredCert)
        s.InstallerCert = mInstallerSigningCerificate->Text();
    else if (mStoredCert)
        s.InstallerCert = *mStoredCert;
    s.Scale = mScaleMenu->currentText();
    s.Align = mAlignMenu->currentText();
    // The bookmark comes from the folder object, which is where a newly chosen folder is kept; it
    // is empty when no folder has been chosen.
    s.DestinationBookmark = mDestFolder ? mDestFolder->Bookmark() : QByteArray();
    return s.ToDictionary();
}

bool InstallerPane::IdentitiesListed() const
{
    return mInstallerSigningCerificate->IsFilled();
}

// Selects the identity once the box has opened. A stored but empty identity counts as none here,
// so the default from the preferences is used if there is one.
void InstallerPane::InstallerSigningCerificate_Open()
{
    // A project's stored identity wins over the default one, which may arrive later.
    if (mStoredCert && !mStoredCert->isEmpty()) {
        mInstallerSigningCerificate->SetText(*mStoredCert);
        return;
    }
    const QString preferred = Preferences::prefgetstringvalue(Preferences::DefaultDevInstCert);
    if (!preferred.isEmpty())
        mInstallerSigningCerificate->SetText(preferred);
}

// Takes ownership of the folder, replacing the previous one, and shows it at once so that field
// and folder agree.
void InstallerPane::SetDestFolder(std::unique_ptr<SSFolderitem> folder)
{
    mDestFolder = std::move(folder);
    ShowDestination();
}

// Asks the disk on each call, so the result can change without a new choice. With no folder chosen
// the text is empty and not marked. A folder whose path cannot be found shows "(missing folder)"
// in red; one with a path that is no longer a directory shows that path in red.
QString InstallerPane::ShowDestination()
{
    const QString path = mDestFolder ? mDestFolder->NativePath() : QString();
    const bool missing = mDestFolder && (path.isEmpty() || !QFileInfo(path).isDir());
    mSaveLocationField->setText(missing && path.isEmpty() ? tr("(missing folder)") : path);
    QPalette palette = mSaveLocationField->palette();
    palette.setColor(QPalette::Text, missing ? QColor(180, 0, 0) : QColor(Qt::black));
    mSaveLocationField->setPalette(palette);
    mSaveLocationField->setToolTip(missing ? tr("This folder no longer exists. Select another one.")
                                           : tr("The path at which to save the installer after creation."));
    return mSaveLocationField->text();
}

void InstallerPane::PushButton1_Action()
{
    // An empty answer means that no folder was chosen, and the current one is kept.
    const QString chosen = FileChooser::Current().ChooseFolder(tr("Select a location to Create the installer .pkg"));
    if (chosen.isEmpty())
        return;
    SetDestFolder(std::make_unique<SSFolderitem>(chosen, true));
}

// Applies the check box to the record and to Canvas1. It gives the same result however often it
// runs, so LoadInfo can call it even when the toggled signal has already done so.
void InstallerPane::AppStoreCheck_Action()
{
    const bool appStore = mAppStoreCheck->isChecked();
    mCanvas1->setEnabled(!appStore);
    mSettings.AppStoreCompatible = appStore;
    for (QLabel* l : mCanvasLabels) {
        QPalette palette = l->palette();
        // Without a colour group the colour is set for the active, inactive and disabled states
        // alike, so the captions take exactly this shade although Canvas1 disables them.
        palette.setColor(QPalette::WindowText, appStore ? QColor(0x44, 0x44, 0x44) : QColor(Qt::black));
        l->setPalette(palette);
    }
}

// Places the picture from both menus, since the well takes alignment and scaling together. If
// either name is not recognised, the well keeps its earlier placement, while the alignment's name
// is still recorded.
void InstallerPane::AlignMenu_Change()
{
    mSettings.Align = mAlignMenu->currentText();
    const auto alignment = BackgroundAlignmentNamed(mSettings.Align);
    const auto scaling = BackgroundScalingNamed(mScaleMenu->currentText());
    if (alignment && scaling)
        mBackgroundWell->SetPlacement(*alignment, *scaling);
}

void InstallerPane::ScaleMenu_Change()
{
    // Only the scale is recorded here; AlignMenu_Change reads both menus and updates the well.
    mSettings.Scale = mScaleMenu->currentText();
    AlignMenu_Change();
}

void InstallerPane::StoreText(const Text& text)
{
    // Only an edited text is written: the RTF reader keeps a subset of RTF, so writing back an
    // unedited file would lose what it does not keep.
    if (mLoading || !text.area->IsEdited())
        return;
    const QString folder = InstallerResources();
    if (folder.isEmpty())
        return;
    // Emptiness is judged by the plain text, because RTF holds markup even when there are no
    // words. An emptied text removes its file instead of leaving an empty document.
    const Status done = text.area->toPlainText().isEmpty()
                            ? InstallerResources::Remove(folder, text.file)
                            : InstallerResources::Write(folder, text.file, text.area->RTFValue());
    // Marked as saved only after success. After a failure the text still counts as edited, so the
    // next loss of focus or WritePendingEdits tries again.
    if (done.ok())
        text.area->MarkSaved();
    else
        Tell(done.error());
}

void InstallerPane::WritePendingEdits()
{
    // Unedited texts are skipped inside StoreText, and a failure with one text does not keep the
    // later ones from being written.
    for (const Text& t : mTexts)
        StoreText(t);
}

bool InstallerPane::BackgroundPending() const
{
    // Covers the whole way of a change: a drop still being read, a write under way and changes
    // waiting their turn. A read of the saved background is not counted, as it leaves the file
    // unchanged.
    return mBackgroundWell->DropsPending() || mBackgroundWriting || !mBackgroundWrites.empty();
}

void InstallerPane::StorePicture(const QImage& picture)
{
    // Raised before queueing, so a read of the old file that ends later finds itself out of date
    // and does not cover the new picture.
    ++mBackgroundChanges;
    queueBackground(picture);
}

void InstallerPane::ClearPicture()
{
    ++mBackgroundChanges;
    // A null picture stands for removal throughout the queue.
    queueBackground(QImage());
}

// Adds a change or replaces the last one waiting for the same folder. If A is being written when B
// and then C are dropped, C takes B's place, and the file receives A and then C. Changes for
// different folders stay separate entries.
void InstallerPane::queueBackground(const QImage& picture)
{
    // The folder is fixed now and not when the write starts, so the change reaches the project it
    // was made in even if another is loaded meanwhile.
    const QString folder = InstallerResources();
    if (folder.isEmpty())
        return;
    // A change still waiting for its turn is replaced: only the latest one reaches the file.
    if (!mBackgroundWrites.empty() && mBackgroundWrites.back().folder == folder)
        mBackgroundWrites.back().picture = picture;
    else
        mBackgroundWrites.push_back({folder, picture});
    writeNextBackground();
}

// Runs the queue one entry at a time: each finished write calls it again until nothing is left.
// Two writes at once could finish in the wrong order and leave the older picture in the file.
void InstallerPane::writeNextBackground()
{
    if (mBackgroundWriting)
        return;
    if (mBackgroundWrites.empty()) {
        // The queue has run dry, so a read recorded by LoadInfo can now see the file in its final
        // state.
        startBackgroundRead();
        return;
    }
    const BackgroundChange next = mBackgroundWrites.front();
    // Taken out before the job starts, so a change made during the write becomes a new entry and
    // is not merged into one already on its way.
    mBackgroundWrites.pop_front();
    mBackgroundWriting = true;
    // Encoding a large picture takes seconds: the window goes on meanwhile.
    OffThread::Run(
        this,
        [next] {
            // The job uses only its own copy of the entry and none of the pane's members, which
            // may change while it runs.
            return next.picture.isNull() ? InstallerResources::Remove(next.folder, InstallerResources::Background)
                                         : InstallerResources::WriteBackground(next.folder, next.picture);
        },
        [this](const Status& done) {
            // Cleared before the next call, which would otherwise return at once and leave the
            // queue standing. A failed write is told and not repeated; the entries after it still
            // get their turn.
            mBackgroundWriting = false;
            if (!done.ok())
                Prompter::Current().ShowMessageLater(
                    tr("The installer's background could not be saved.\n\n%1").arg(done.error()), mBackgroundWell);
            writeNextBackground();
        });
}

// Safe to call at any time: without a recorded read, or with a write running or waiting, it does
// nothing and the record stays for a later call.
void InstallerPane::startBackgroundRead()
{
    if (!mBackgroundRead || mBackgroundWriting || !mBackgroundWrites.empty())
        return;
    // Takes the read out and empties the member in one step, so the same read cannot be started
    // twice.
    const BackgroundRead read = *std::exchange(mBackgroundRead, std::nullopt);
    // Decoded off the window's thread, within bounds; a picture dropped meanwhile wins. A picture
    // that cannot be read is told with its file, which stays as it is.
    const QString file = read.file;
    OffThread::Run(
        this, [file] { return InstallerResources::ReadBackground(file); },
        [this, load = read.load, file](const Result<QImage>& picture) {
            // For example, a load numbered 5 starts its read and a drop raises the counter to 6.
            // The read then ends with 5, which no longer matches, and both its picture and any
            // error are ignored.
            if (load != mBackgroundChanges)
                return;
            if (picture) {
                mBackgroundWell->SetPicture(*picture);
                return;
            }
            Prompter::Current().ShowMessageLater(
                tr("The installer's background \"%1\" could not be read; it is left as it is until "
                   "you drop another picture.\n\n%2")
                    .arg(file, picture.error()),
                mBackgroundWell);
        });
}
