// Closing a project window, its File menu commands and its Window-menu entry.
#include "document/widgets/MainWindow.h"

#include "activity/widgets/ActivityContainer.h"
#include "activity/widgets/LogMonWindow.h"
#include "app/widgets/App.h"
#include "app/widgets/MenuBar1.h"
#include "app/widgets/WindowOrder.h"
#include "icons/widgets/IconEdit.h"
#include "packaging/widgets/InstallerPane.h"
#include "platform/Prompter.h"
#include "support/Failure.h"
#include "undo/Palimpsest.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMenu>
#include <QTimer>

void MainWindow::closeEvent(QCloseEvent* event)
{
    const bool asking = !mClosingWhileOpening && !mClosingWithoutQuestions;
    if (asking && Event_CancelClose(false)) {
        event->ignore();
        return;
    }
    if (myInstallerPane && !mClosingWithoutQuestions)
        myInstallerPane->WritePendingEdits();
    Event_Close();
    event->accept();
    if (Processing() || PicturesPending()) {
        // The running job still reports to this window until it has stopped, and a picture being
        // read or written still goes to the project: the window goes only then.
        setAttribute(Qt::WA_DeleteOnClose, false);
        StopJobsAndGo();
    }
}

void MainWindow::CloseWithoutQuestions()
{
    mClosingWithoutQuestions = true;
    close();
}

bool MainWindow::Event_CancelClose([[maybe_unused]] bool appQuitting)
{
    return CatchAll(QStringLiteral("MainWindow.CancelClose"), [this] {
        CheckPendingChanges();
        if (!isWindowModified())
            return false;
        const QString name = savedLoc.isEmpty() ? QStringLiteral("Untitled.ksdoc") : QFileInfo(savedLoc).fileName();
        // The same question whether one window closes or the program quits.
        const int answer = Prompter::Current().Ask(
            QStringLiteral("Do you want to save the changes made to the document \u201c%1\u201d?").arg(name),
            QStringLiteral("Your changes will be lost if you don\u2019t save them."),
            {QStringLiteral("Save"), QStringLiteral("Don\u2019t Save"), QStringLiteral("Cancel")});
        switch (answer) {
        case 1:
            return false;
        case 0:
            if (savedLoc.isEmpty()) {
                // Nowhere to save to: closing now would lose the changes.
                Prompter::Current().ShowMessage(
                    QStringLiteral("The changes cannot be saved because this window has no project document. "
                                   "The window stays open."));
                return true;
            }
            return !SavefileHandler();
        default:
            // "Cancel", or the question closed without an answer: nothing is lost either way.
            return true;
        }
    });
}

void MainWindow::CheckPendingChanges()
{
    CatchAll(QStringLiteral("MainWindow.CheckPendingChanges"), [this] {
        CommitPendingEdits();
        // An edit made within the engine's last second becomes a step to undo, not a lost one.
        Palimpsest::CheckPendingChanges(this);
        // Edits that make no step (a renamed document type, a case-only change) count as well.
        setWindowModified(ContentDiffersFromSaved());
    });
}

void MainWindow::Event_Close()
{
    CatchAll(QStringLiteral("MainWindow.Close"), [this] {
        mClosed = true;
        if (MyWindowMenuItem) {
            if (QMenu* windows = WindowsMenu())
                windows->removeAction(MyWindowMenuItem);
            disconnect(MyWindowMenuItem, nullptr, this, nullptr);
            delete MyWindowMenuItem;
        }
        if (MsgBoxTimer)
            MsgBoxTimer->stop();
        if (myActivityView)
            myActivityView->Event_Close();
        if (myLogMonWindow)
            myLogMonWindow->Event_Close();
        // The panes go with the window, which deletes itself once closed.
    });
}

void MainWindow::AddMenuHandlers()
{
    if (App* app = TheApp(); app && app->MenuBar())
        app->MenuBar()->SetWindowHandlers(this, {{QStringLiteral("FileClose"), [this] { return _FileClose_Action(); }},
                                                 {QStringLiteral("FileSave"), [this] { return _FileSave_Action(); }}});
}

bool MainWindow::_FileClose_Action()
{
    CatchAll(QStringLiteral("MainWindow.FileClose"), [this] { close(); });
    return false;
}

bool MainWindow::_FileSave_Action()
{
    return CatchAll(QStringLiteral("MainWindow.FileSave"), [this] { return SavefileHandler(); });
}

void MainWindow::EnableMenuItems()
{
    CatchAll(QStringLiteral("MainWindow.EnableMenuItems"), [] {
        for (QAction* item : {FileSave(), FileClose()})
            if (item)
                item->setEnabled(true);
    });
    if (myIconEdit && myIconEdit->isVisible())
        myIconEdit->Event_EnableMenuItems();
}

bool MainWindow::ShowMe()
{
    return CatchAll(QStringLiteral("MainWindow.ShowMe"), [this] {
        show();
        raise();
        activateWindow();
        WindowOrder::Instance().BringToFront(this);
        // Choosing the entry toggled its mark; the window it names is the active one.
        if (MyWindowMenuItem)
            MenuBar1::SetChecked(MyWindowMenuItem, true);
        return true;
    });
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    const bool active = isActiveWindow();
    CatchAll(active ? QStringLiteral("MainWindow.Activate") : QStringLiteral("MainWindow.Deactivate"), [&] {
        if (MyWindowMenuItem)
            MenuBar1::SetChecked(MyWindowMenuItem, active);
        update();
    });
}
