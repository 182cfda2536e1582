#pragma once

#include "packaging/InstallerSettings.h"
#include "support/PlistValue.h"
#include "support/widgets/EdgeLocks.h"

#include <QWidget>

#include <QImage>

#include <deque>
#include <memory>
#include <optional>

class BackgroundWell;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SSFolderitem;
class SigningCerificateBox;
class StyledTextArea;

// The Installer pane: identity, file name, destination, App Store switch and, for a
// distribution installer, title, install location, background picture and the four texts.
// The settings go into the project's "Installer" dictionary; the texts and the picture go to
// the project package's InstallerResources folder as soon as they are edited.
class InstallerPane final : public QWidget
{
    Q_OBJECT

public:
    explicit InstallerPane(QWidget* parent = nullptr);
    ~InstallerPane() override;

    // Applies the settings, then loads the texts and the picture from the project package.
    void LoadInfo(const PlistValue& settings);
    // The settings as a new dictionary; never null.
    PlistValue GetInfo() const;
    // Writes every text edited since it was loaded or written; the window calls it before a
    // save, a job and closing, not only when an area loses the focus. The background is not
    // waited for: it is written on a worker thread as soon as it is dropped or cleared.
    void WritePendingEdits();
    // True while a background dropped or cleared has not reached its file yet, the dropped picture
    // being read included: a job that reads the file, or a window that closes, waits until it is false.
    bool BackgroundPending() const;

    bool AppStoreCompatible() const { return mSettings.AppStoreCompatible; }
    const InstallerSettings& Settings() const { return mSettings; }
    // The installer identity pop-up has its rows (the default identity is chosen then).
    bool IdentitiesListed() const;
    // The folder that receives the installer; none until chosen.
    const SSFolderitem* DestFolder() const { return mDestFolder.get(); }
    // Shows the chosen folder as it is now (marked when it is gone) and returns the text shown.
    QString ShowDestination();
    // The project's InstallerResources folder, made when missing; empty when there is none.
    QString InstallerResources() const;

    // Shows or hides the font bar of the pane's styled texts and fits it in the window.
    void SetFontBar(bool visible);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Text
    {
        StyledTextArea* area;
        QString file;
    };

    void SetDestFolder(std::unique_ptr<SSFolderitem> folder);
    void PushButton1_Action();
    void AppStoreCheck_Action();
    void AlignMenu_Change();
    void ScaleMenu_Change();
    void InstallerSigningCerificate_Open();
    void StoreText(const Text& text);
    void StorePicture(const QImage& picture);
    void ClearPicture();
    // Puts the picture in the project's file on a worker thread (a null one removes the file), after
    // the changes before it.
    void queueBackground(const QImage& picture);
    void writeNextBackground();
    // Reads the saved background once no write of it is waiting or running.
    void startBackgroundRead();
    void Tell(const QString& message) const;

    InstallerSettings mSettings;
    std::unique_ptr<SSFolderitem> mDestFolder;
    // The identity stored in the project, kept until the pop-up's rows are in.
    std::optional<QString> mStoredCert;
    bool mLoading = false;
    // Counts the background's loads, drops and clears: a load that ends after another change is dropped.
    quint64 mBackgroundChanges = 0;
    struct BackgroundChange
    {
        QString folder;
        QImage picture; // null: the file is removed
    };
    std::deque<BackgroundChange> mBackgroundWrites; // waiting for their turn, in order
    bool mBackgroundWriting = false;
    struct BackgroundRead
    {
        QString file;
        quint64 load = 0;
    };
    std::optional<BackgroundRead> mBackgroundRead; // waiting for the writes before it

    SigningCerificateBox* mInstallerSigningCerificate = nullptr;
    QLineEdit* mSaveLocationField = nullptr;
    QPushButton* mPushButton1 = nullptr;
    QLineEdit* mSaveNameField = nullptr;
    QWidget* mCanvas1 = nullptr;
    QList<Text> mTexts;
    QLineEdit* mTitleField = nullptr;
    QComboBox* mAlignMenu = nullptr;
    QComboBox* mScaleMenu = nullptr;
    BackgroundWell* mBackgroundWell = nullptr;
    QLineEdit* mDestinationField = nullptr;
    QCheckBox* mAppStoreCheck = nullptr;
    QList<QLabel*> mCanvasLabels;
    EdgeLocks mLocks;
    EdgeLocks mCanvasLocks;
};
