// The project model: the window keeps no copy of the editable content; each property forwards to
// the pane that holds it.
#include "document/widgets/MainWindow.h"

#include "editors/widgets/EntitlementsEdit.h"
#include "editors/widgets/FileTypesEdit.h"
#include "editors/widgets/FileTypesEdit1.h"
#include "editors/widgets/plistEdit.h"
#include "icons/widgets/FileSelect.h"
#include "icons/widgets/IconEdit.h"
#include "packaging/widgets/InstallerPane.h"

// MainView1_SelectionChanged calls this first, so a newly shown pane reads values that include the
// last text typed in the old one. Each pane is tested on its own, so a missing one does not keep
// the others from committing.
void MainWindow::CommitPendingEdits()
{
    if (myplistEdit)
        myplistEdit->CommitPendingEdits();
    if (myFileTypesEdit)
        myFileTypesEdit->CommitPendingEdits();
    if (myFileTypesEdit1)
        myFileTypesEdit1->CommitPendingEdits();
    if (myEntitlementsEdit)
        myEntitlementsEdit->CommitPendingEdits();
    // Texts typed in the installer's areas reach their files before a save, a job or a close.
    if (myInstallerPane)
        myInstallerPane->WritePendingEdits();
}

// False when there is no icon pane, since nothing can then be waiting to be saved.
bool MainWindow::IconSavesPending() const
{
    return myIconEdit && myIconEdit->SavePending();
}

bool MainWindow::InstallerBackgroundPending() const
{
    return myInstallerPane && myInstallerPane->BackgroundPending();
}

// With one of the two panes missing, the answer rests on the other alone.
bool MainWindow::PicturesPending() const
{
    return IconSavesPending() || InstallerBackgroundPending();
}

// Needs an existing pane: unlike CommitPendingEdits, this and the other property methods below
// follow the pointer without a test.
PlistValue MainWindow::Entitlements() const
{
    return myEntitlementsEdit->TheDict();
}

void MainWindow::SetEntitlements(const PlistValue& value)
{
    myEntitlementsEdit->LoadDict(value);
}

PlistValue MainWindow::CFBundleDocumentTypes() const
{
    return myFileTypesEdit->TheArray();
}

void MainWindow::SetCFBundleDocumentTypes(const PlistValue& value)
{
    myFileTypesEdit->LoadList(value);
}

PlistValue MainWindow::UTExportedTypeDeclarations() const
{
    return myFileTypesEdit1->UTExportedTypes();
}

void MainWindow::SetUTExportedTypeDeclarations(const PlistValue& value)
{
    // LoadList takes the imported declarations first and the exported ones second; a null value
    // fills the place of the imported list.
    myFileTypesEdit1->LoadList(PlistValue(), value);
}

PlistValue MainWindow::plistList() const
{
    return myplistEdit->list();
}

void MainWindow::SetplistList(const PlistValue& value)
{
    myplistEdit->editList(value);
}

PlistValue MainWindow::ResourceList() const
{
    return myFileSelect->ResourceList();
}

void MainWindow::SetResourceList(const PlistValue& value)
{
    myFileSelect->editList(value);
}

PlistValue MainWindow::UTImportedTypeDeclarations() const
{
    return myFileTypesEdit1->UTImportedTypes();
}

void MainWindow::SetUTImportedTypeDeclarations(const PlistValue& value)
{
    // The arguments stand the other way round from SetUTExportedTypeDeclarations; swapped,
    // imported types would load as exported.
    myFileTypesEdit1->LoadList(value, PlistValue());
}
