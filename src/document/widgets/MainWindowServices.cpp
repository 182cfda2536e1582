// What the rest of the program asks of a project window: its title and summary, the target's
// identifiers, deferred messages, the target check before a job, and the pane switch.
#include "document/widgets/MainWindow.h"

#include "activity/widgets/ActivityContainer.h"
#include "activity/widgets/LogMonWindow.h"
#include "app/widgets/MenuBar1.h"
#include "document/ProjectPaths.h"
#include "document/TargetBundle.h"
#include "document/widgets/FindAppBundleDialog.h"
#include "icons/widgets/IconEdit.h"
#include "navigation/widgets/InfoPane.h"
#include "navigation/widgets/MainView.h"
#include "packaging/widgets/InstallerPane.h"
#include "platform/NoNestedLoop.h"
#include "platform/Prompter.h"
#include "signing/FileOperations.h"
#include "support/Failure.h"
#include "support/SSFolderitem.h"

#include <QAction>
#include <QFileInfo>
#include <QTimer>

void MainWindow::MainView1_SelectionChanged(const QString&, QWidget* pane)
{
    CommitPendingEdits();
    if (pane == myInfoPane)
        myInfoPane->UpdateInfos();
    if (mMainView1->LastPane() == myInstallerPane && myInstallerPane)
        myInstallerPane->SetFontBar(false);
    if (pane == myInstallerPane && myInstallerPane)
        myInstallerPane->SetFontBar(true);
    // The Icons pane copies icons with its own Copy item.
    const bool icons = pane == myIconEdit && myIconEdit;
    if (QAction* standard = EditCopy())
        standard->setVisible(!icons);
    if (QAction* own = myEditCopy())
        own->setVisible(icons);
}

void MainWindow::UpdateInfos()
{
    CatchAll(QStringLiteral("MainWindow.UpdateInfos"), [this] {
        if (!savedLoc.isEmpty() && QFileInfo::exists(savedLoc)) {
            SetDocumentTitle(QFileInfo(savedLoc).fileName());
            setWindowFilePath(savedLoc);
        } else if (appBundle && appBundle->Exists()) {
            SetDocumentTitle(appBundle->Name());
        }
        if (appBundle) {
            myLogMonWindow->StartLog();
            if (QFileInfo::exists(TargetBundle::InfoPlistPath(appBundle->NativePath())))
                myInfoPane->UpdateInfos();
        }
    });
}

QString MainWindow::AppBundleID() const
{
    if (!appBundle || !appBundle->Exists())
        return {};
    return TargetBundle::BundleIdentifier(appBundle->NativePath());
}

QString MainWindow::TargetAppBundleID() const
{
    const PlistValue identifier = plistList().value(QStringLiteral("CFBundleIdentifier"));
    return identifier.isString() ? identifier.toString() : AppBundleID();
}

void MainWindow::doMsgBox(const QString& text)
{
    // A job that stops after its window closed has no one left to tell.
    if (mClosed)
        return;
    timedMessage = text;
    if (MsgBoxTimer)
        MsgBoxTimer->start();
}

void MainWindow::msgBoxTimerRun()
{
    if (mClosed)
        return;
    // A job's message: the job, and whoever waits on it, goes on meanwhile.
    Prompter::Current().ShowMessageLater(timedMessage, this);
}

QString MainWindow::TargetBundlePath() const
{
    return appBundle ? appBundle->NativePath() : mMissingBundlePath;
}

bool MainWindow::EnsureTargetBundle()
{
    if (appBundle && appBundle->Exists() && ProjectPaths::IsApplicationBundle(appBundle->NativePath()))
        return true;
    if (NoNestedLoop::Active()) {
        // An IDE request waits on this: it is refused rather than held while the sheet is open,
        // and its sender is told what the window says.
        mPushRefusal = FindAppBundleDialog::MissingBundleText(TargetBundlePath());
        Prompter::Current().ShowMessageLater(mPushRefusal, this);
        return false;
    }
    const QPointer<MainWindow> self(this);
    const QString located = FindAppBundleDialog::GetBundle(this);
    // The sheet runs the event loop: the window may have closed meanwhile.
    if (!self || mClosed)
        return false;
    if (located.isEmpty() || !ProjectPaths::IsApplicationBundle(located))
        return false;
    appBundle = std::make_shared<SSFolderitem>(located, true);
    return true;
}

bool MainWindow::StartBundleAccess()
{
    return appBundle && appBundle->StartAccess();
}

void MainWindow::stopBundleAccess()
{
    if (appBundle)
        appBundle->StopAccess();
}

void MainWindow::LogLine(const QString& line)
{
    if (myActivityView)
        myActivityView->AddLine(line);
}

Status MainWindow::CopyFileorFolder(const QString& source, const QString& destinationFolder)
{
    return FileOperations::CopyItemInto(source, destinationFolder);
}
