// The project document: creating the package for a new application, loading it into the panes
// and saving it from them.
#include "document/widgets/MainWindow.h"

#include "app/widgets/App.h"
#include "document/ProjectInfo.h"
#include "document/ProjectPaths.h"
#include "editors/widgets/EntitlementsEdit.h"
#include "editors/widgets/FileTypesEdit.h"
#include "editors/widgets/FileTypesEdit1.h"
#include "editors/widgets/plistEdit.h"
#include "icons/widgets/IconEdit.h"
#include "packaging/widgets/InstallerPane.h"
#include "platform/FileMask.h"
#include "platform/NoNestedLoop.h"
#include "platform/Prompter.h"
#include "signing/FileOperations.h"
#include "signing/widgets/SigningWindow.h"
#include "support/Base64Lines.h"
#include "support/Bookmark.h"
#include "support/Failure.h"
#include "support/GeneralMethods.h"
#include "support/PlistIO.h"
#include "support/SSFolderitem.h"
#include "support/TemporaryFiles.h"
#include "support/xmlValueHandler.h"
#include "undo/Palimpsest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <utility>

namespace {

QString inPackage(const QString& package, QLatin1String name)
{
    return QDir(package).filePath(name);
}

QString displayPath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// The package's files are written beside themselves and renamed into place; a program killed
// half-way leaves the temporary behind.
void removeLeftOverTemporaries(const QString& package)
{
    for (const QString& folder : {package, inPackage(package, ProjectPaths::IconsFolderName),
                                  inPackage(package, ProjectPaths::InstallerResourcesFolderName)})
        TemporaryFiles::RemoveLeftOvers(folder, TemporaryFiles::Depth::Folder);
}

} // namespace

ProjectContent MainWindow::ContentFromBundle(const PlistValue& infoPlist)
{
    mySigningPane->LoadInfo(PlistValue());
    myplistEdit->editList(ProjectInfo::PlainEntries(infoPlist));
    // The new project keeps the place the window opens at, not the corner it was made in.
    if (!mFramePlaced && !isVisible())
        PlaceOnScreen();

    // The type lists go straight into the package: handing them to their panes here as well
    // would leave each entry twice in the panes once the package is loaded back.
    ProjectContent content = GatherProjectContent();
    content.CFBundleDocumentTypes = xmlValueHandler::XMLGetArray(infoPlist, QStringLiteral("CFBundleDocumentTypes"));
    content.UTImportedTypeDeclarations =
        xmlValueHandler::XMLGetArray(infoPlist, QStringLiteral("UTImportedTypeDeclarations"));
    content.UTExportedTypeDeclarations =
        xmlValueHandler::XMLGetArray(infoPlist, QStringLiteral("UTExportedTypeDeclarations"));
    return content;
}

bool MainWindow::CreateProject(const PlistValue& infoPlist)
{
    const ProjectContent content = ContentFromBundle(infoPlist);

    // The package is built beside its place and renamed into it once complete: a program that
    // ends half-way leaves no package without its project file.
    const QString target = savedLoc;
    const QFileInfo targetInfo(target);
    QTemporaryDir building(ProjectPaths::BuildFolderTemplate(targetInfo.absolutePath()));
    bool saved = building.isValid();
    if (!saved)
        Prompter::Current().ShowMessage(QStringLiteral("The project could not be created in \u201c%1\u201d.")
                                            .arg(displayPath(targetInfo.absolutePath())),
                                        this);
    if (saved) {
        savedLoc = building.path();
        const bool entitlementsSaved = SaveEntitlements();
        saved = WriteProjectInfo(inPackage(savedLoc, ProjectPaths::InfoFileName), content) && entitlementsSaved;
        if (saved)
            CopyBundleIcons();
        savedLoc = target;
    }
    if (saved) {
        saved = MovePackageIntoPlace(building.path(), target);
        if (saved)
            building.setAutoRemove(false);
    }
    if (!saved) {
        SetDocumentTitle(targetInfo.fileName());
        return false;
    }
    loadFromFile(savedLoc);
    // The new package counts as saved.
    Palimpsest::SavedState(this, Palimpsest::XML(this));
    return true;
}

bool MainWindow::MovePackageIntoPlace(const QString& built, const QString& target)
{
    // A folder made with the user's usual permissions, not the private ones of a temporary folder
    // (which it keeps when the mask cannot be told).
    if (const std::optional<mode_t> mask = FileMask::OfProcess())
        ::chmod(QFile::encodeName(built).constData(), 0777 & ~*mask);
    // An incomplete package already there gives way, and goes only once the new one is in place.
    QString aside;
    const QFileInfo existing(target);
    if (existing.isDir() && !existing.isSymLink()) {
        aside = built + QStringLiteral(".replaced");
        if (!QFile::rename(target, aside))
            aside.clear();
    }
    if (::rename(QFile::encodeName(built).constData(), QFile::encodeName(target).constData()) != 0) {
        if (!aside.isEmpty())
            QFile::rename(aside, target);
        Prompter::Current().ShowMessage(
            QStringLiteral("The project could not be created: \u201c%1\u201d could not be put in place.")
                .arg(displayPath(target)),
            this);
        return false;
    }
    if (!aside.isEmpty())
        QDir(aside).removeRecursively();
    return true;
}

bool MainWindow::CompleteProject(const PlistValue& infoPlist)
{
    const ProjectContent content = ContentFromBundle(infoPlist);

    // The files in the package are the user's: only what is not there is made, as for a new
    // project. One that is there stays as it is, even when it cannot be read.
    const auto present = [](const QString& path) { return QFileInfo::exists(path) || QFileInfo(path).isSymLink(); };
    const QString entitlementsFile = inPackage(savedLoc, ProjectPaths::EntitlementsFileName);
    const QString debugFile = inPackage(savedLoc, ProjectPaths::DebugEntitlementsFileName);
    PlistValue entitlements = Entitlements();
    if (present(entitlementsFile)) {
        const Result<PlistValue> stored = PlistIO::ReadPlistFile(entitlementsFile);
        if (stored && stored->isDictionary())
            entitlements = *stored;
    }
    Status written;
    if (!present(entitlementsFile))
        written = PlistIO::WritePlistFile(entitlementsFile, entitlements);
    if (written && !present(debugFile))
        written = PlistIO::WritePlistFile(debugFile, ProjectInfo::DebugEntitlements(entitlements));
    if (!written)
        Prompter::Current().ShowMessage(QStringLiteral("Could not create Entitlements.plist"), this);
    const QString icons = inPackage(savedLoc, ProjectPaths::IconsFolderName);
    if (!present(icons))
        CopyBundleIcons();
    // The project file last: until it is there the package counts as incomplete, and is
    // completed again the next time it opens.
    if (!WriteProjectInfo(inPackage(savedLoc, ProjectPaths::InfoFileName), content)) {
        SetDocumentTitle(QFileInfo(savedLoc).fileName());
        return false;
    }
    Prompter::Current().ShowMessageLater(CompletedPackageMessage(savedLoc), this);
    loadFromFile(savedLoc);
    Palimpsest::SavedState(this, Palimpsest::XML(this));
    return true;
}

void MainWindow::CopyBundleIcons()
{
    // The project is being made or opened: a failure is told without waiting for the user, and the
    // project goes on without the icons it names.
    const QString iconsFolder = inPackage(savedLoc, ProjectPaths::IconsFolderName);
    if (!QDir(savedLoc).mkdir(ProjectPaths::IconsFolderName)) {
        Prompter::Current().ShowMessageLater(
            QStringLiteral("The project's %1 folder could not be made, so it holds none of the application's icons.")
                .arg(ProjectPaths::IconsFolderName),
            this);
        return;
    }
    const QDir resources(QDir(appBundle->NativePath()).filePath(QStringLiteral("Contents/Resources")));
    if (!resources.exists())
        return;
    const QDir icons(iconsFolder);
    // The copies are new files of the package like the others, made with the process's mask rather
    // than with the permissions they had in the application (kept when the mask cannot be told).
    FileOperations::CopyChecks checks;
    if (const std::optional<mode_t> mask = FileMask::OfProcess())
        checks.Mode = 0666 & ~*mask;
    QStringList failures;
    const QStringList names = resources.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names) {
        if (GeneralMethods::nameExtension(name).compare(QLatin1String("icns"), Qt::CaseInsensitive) != 0)
            continue;
        // Only the bundle's own files: a link could lead anywhere outside it.
        struct stat info = {};
        if (::lstat(QFile::encodeName(resources.filePath(name)).constData(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        if (const Status copied =
                FileOperations::CopyFileReplacing(resources.filePath(name), icons.filePath(name), checks);
            !copied)
            failures << QStringLiteral("\u201c%1\u201d: %2").arg(name, copied.error());
    }
    if (!failures.isEmpty())
        Prompter::Current().ShowMessageLater(
            QStringLiteral("These icons of the application could not be copied into the project, which lacks them:\n") +
                failures.join(QLatin1Char('\n')),
            this);
}

bool MainWindow::IsIncompletePackage(const QString& f)
{
    const QFileInfo package(f);
    const QFileInfo info(inPackage(f, ProjectPaths::InfoFileName));
    return package.isDir() && !package.isSymLink() && !info.exists() && !info.isSymLink();
}

QString MainWindow::IncompletePackageMessage(const QString& f)
{
    return QStringLiteral("The project \u201c%1\u201d holds no project file (%2), so it was treated as a new project.")
        .arg(displayPath(f), ProjectPaths::InfoFileName);
}

QString MainWindow::CompletedPackageMessage(const QString& f)
{
    return QStringLiteral("The project \u201c%1\u201d held no project file (%2). Its settings were made anew from the "
                          "application; every other file in the project (icons, installer texts, entitlements) was "
                          "kept as it was.")
        .arg(displayPath(f), ProjectPaths::InfoFileName);
}

void MainWindow::loadFromFile(const QString& f)
{
    // Loading is waited on (by an IDE request, by the documents behind it): nothing here waits
    // for the user.
    const NoNestedLoop noWaiting;
    CatchAll(QStringLiteral("MainWindow.loadFromFile"), [&] {
        savedLoc = f;
        SetDocumentTitle(QFileInfo(f).fileName());
        if (QFileInfo(f).isDir())
            removeLeftOverTemporaries(f);
        // The Icons pane lists the package's icon files as they are now.
        myIconEdit->ProjectLoaded();
        QString projectFile = f;
        if (QFileInfo(f).isDir()) {
            const QString entitlementsFile = inPackage(f, ProjectPaths::EntitlementsFileName);
            if (QFileInfo::exists(entitlementsFile)) {
                const Result<PlistValue> entitlements = PlistIO::ReadPlistFile(entitlementsFile);
                if (entitlements && entitlements->isDictionary())
                    SetEntitlements(*entitlements);
                else
                    Prompter::Current().ShowMessageLater(
                        QStringLiteral("The entitlements of the project could not be read from \u201c%1\u201d.")
                            .arg(displayPath(entitlementsFile)),
                        this);
            }
            projectFile = inPackage(f, ProjectPaths::InfoFileName);
        }
        // Nothing at f, or a package without its project file: nothing more loads, and the user
        // is told so, since the window shows an empty project.
        if (!QFileInfo::exists(f)) {
            Prompter::Current().ShowMessageLater(
                QStringLiteral("The project \u201c%1\u201d no longer exists. Saving the project creates it anew.")
                    .arg(displayPath(f)),
                this);
            return;
        }
        if (!QFileInfo(projectFile).isFile()) {
            if (projectFile != f)
                Prompter::Current().ShowMessageLater(IncompletePackageMessage(f), this);
            return;
        }
        const Result<PlistValue> root = PlistIO::ReadPlistFile(projectFile);
        if (!root || !root->isDictionary()) {
            Prompter::Current().ShowMessageLater(
                QStringLiteral("The project \u201c%1\u201d could not be read, so its settings were not loaded. Saving "
                               "the project replaces it.\n\n%2")
                    .arg(displayPath(projectFile),
                         root ? QStringLiteral("It does not hold a project dictionary.") : root.error()),
                this);
            return;
        }
        const ProjectContent content = ProjectInfo::Read(*root);

        // A window opened for an application keeps it; the stored bookmark serves a window
        // opened without one, and only when it still leads to an application.
        if (!appBundle && content.AppBookmark) {
            const QByteArray bookmark = DecodeBase64Lines(*content.AppBookmark);
            auto stored = std::make_shared<SSFolderitem>(bookmark, true);
            if (ProjectPaths::IsApplicationBundle(stored->NativePath())) {
                appBundle = stored;
            } else if (const Result<BookmarkData> named = DecodeBookmark(bookmark)) {
                // Moved or gone: the window still says which bundle it is looking for.
                mMissingBundleBookmark = *content.AppBookmark;
                mMissingBundlePath = named->path;
            }
        }
        SetResourceList(content.ResourceFiles);
        SetplistList(content.plistEntries);
        SetCFBundleDocumentTypes(content.CFBundleDocumentTypes);
        SetUTExportedTypeDeclarations(content.UTExportedTypeDeclarations);
        SetUTImportedTypeDeclarations(content.UTImportedTypeDeclarations);
        if (content.CodeSigning)
            mySigningPane->LoadInfo(*content.CodeSigning);
        myInstallerPane->LoadInfo(content.Installer);
        if (content.WindowFrame)
            SetContentFrame(*content.WindowFrame);
        UpdateInfos();
        // The content just loaded is the unchanged state, and loading it is no edit to undo.
        TakeContentBaseline();
        Palimpsest::DeleteUndos(this);
    });
}

ProjectContent MainWindow::GatherProjectContent() const
{
    ProjectContent content = GatherPaneContent();
    if (appBundle)
        content.AppBookmark = EncodeBase64Lines(appBundle->Bookmark());
    else if (!mMissingBundleBookmark.isEmpty())
        content.AppBookmark = mMissingBundleBookmark;
    content.WindowFrame = ContentFrame();
    return content;
}

ProjectContent MainWindow::GatherPaneContent() const
{
    ProjectContent content;
    content.plistEntries = plistList();
    content.CFBundleDocumentTypes = CFBundleDocumentTypes();
    content.UTImportedTypeDeclarations = UTImportedTypeDeclarations();
    content.UTExportedTypeDeclarations = UTExportedTypeDeclarations();
    content.ResourceFiles = ResourceList();
    content.CodeSigning = mySigningPane->GetInfo();
    content.Installer = myInstallerPane->GetInfo();
    return content;
}

PlistValue MainWindow::ComparableContent() const
{
    PlistValue content = PlistValue::dictionary();
    content.insert(QStringLiteral("Info"), ProjectInfo::Build(GatherPaneContent()));
    // The target counts by its place: a build made again in the same place has a new bookmark,
    // but the project still names the same application.
    if (appBundle)
        content.insert(QStringLiteral("Target"), PlistValue::string(appBundle->NativePath()));
    // The debug entitlements file is made from these, so it differs only when they do.
    content.insert(QStringLiteral("Entitlements"), Entitlements());
    return content;
}

void MainWindow::TakeContentBaseline()
{
    mSavedContent = CatchAll(QStringLiteral("MainWindow.TakeContentBaseline"), [this] { return ComparableContent(); });
}

void MainWindow::IdentitiesFilling()
{
    mContentBeforeFill =
        CatchAll(QStringLiteral("MainWindow.IdentitiesFilling"), [this] { return ComparableContent(); });
}

void MainWindow::IdentitiesFilled()
{
    CatchAll(QStringLiteral("MainWindow.IdentitiesFilled"), [this] {
        const PlistValue before = std::exchange(mContentBeforeFill, PlistValue());
        if (!mSavedContent.isNull() && !before.isNull())
            mSavedContent = ProjectInfo::WithChanges(mSavedContent, before, ComparableContent());
    });
}

bool MainWindow::ContentDiffersFromSaved()
{
    return CatchAll(QStringLiteral("MainWindow.ContentDiffersFromSaved"), [this] {
        // The engine asks while the user types: a declaration's field holds its text until it is
        // left, so it is handed over first (that touches nothing but the declaration).
        if (myFileTypesEdit1)
            myFileTypesEdit1->CommitPendingEdits();
        return !mSavedContent.isNull() && ComparableContent() != mSavedContent;
    });
}

bool MainWindow::PreparePackage(const QString& f, QString* setAside)
{
    const QFileInfo info(f);
    if (info.isDir())
        return true;
    if (info.exists() || info.isSymLink()) {
        // An older single-file project, already loaded: it is set aside until the package that
        // replaces it has been written, and only inside the projects folder.
        if (!ProjectPaths::IsInsideFolder(TheApp()->AppDataFolder(), f)) {
            Prompter::Current().ShowMessage(
                QStringLiteral("The project could not be saved: \u201c%1\u201d is a file outside the Kestrel "
                               "documents folder and is left as it is.")
                    .arg(displayPath(f)),
                this);
            return false;
        }
        QString aside = f + QStringLiteral(".previous");
        for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
            aside = f + QStringLiteral(".previous%1").arg(n);
        if (!QFile::rename(f, aside)) {
            Prompter::Current().ShowMessage(
                QStringLiteral("The project could not be saved: \u201c%1\u201d could not be replaced by a project "
                               "folder.")
                    .arg(displayPath(f)),
                this);
            return false;
        }
        *setAside = aside;
    }
    if (!QDir().mkdir(f)) {
        if (!setAside->isEmpty())
            QFile::rename(*setAside, f);
        setAside->clear();
        Prompter::Current().ShowMessage(
            QStringLiteral("The project could not be saved: the folder \u201c%1\u201d could not be created.")
                .arg(displayPath(f)),
            this);
        return false;
    }
    return true;
}

bool MainWindow::SaveDoc(const QString& f)
{
    return CatchAll(QStringLiteral("MainWindow.SaveDoc"), [&] {
        QString setAside;
        if (!PreparePackage(f, &setAside))
            return false;
        const QString previous = savedLoc;
        const bool saved = SaveInfo(inPackage(f, ProjectPaths::InfoFileName));
        if (!setAside.isEmpty()) {
            // The older file goes only once the package holds the project; otherwise it comes back.
            if (saved) {
                QFile::remove(setAside);
            } else if (QDir(f).removeRecursively()) {
                QFile::rename(setAside, f);
            }
        }
        savedLoc = f;
        if (saved && previous != f)
            return SaveEntitlements();
        return saved;
    });
}

bool MainWindow::SaveInfo(const QString& f)
{
    return CatchAll(QStringLiteral("MainWindow.SaveInfo"), [&] {
        CommitPendingEdits();
        const ProjectContent content = GatherProjectContent();
        const bool entitlementsSaved = SaveEntitlements();
        const bool saved = WriteProjectInfo(f, content) && entitlementsSaved;
        // What was written is the saved project from here; the undo engine recomputes the mark.
        if (saved) {
            TakeContentBaseline();
            Palimpsest::SavedState(this, Palimpsest::XML(this));
        }
        return saved;
    });
}

bool MainWindow::WriteProjectInfo(const QString& file, const ProjectContent& content)
{
    const Status written = PlistIO::WritePlistFile(file, ProjectInfo::Build(content));
    if (!written) {
        Prompter::Current().ShowMessage(QStringLiteral("The project could not be saved to \u201c%1\u201d.\n\n%2")
                                            .arg(displayPath(file), written.error()),
                                        this);
        return false;
    }
    return true;
}

bool MainWindow::SaveEntitlements()
{
    return CatchAll(QStringLiteral("MainWindow.SaveEntitlements"), [this] {
        mEntitlementsWriteError.clear();
        if (savedLoc.isEmpty())
            return true;
        const PlistValue entitlements = Entitlements();
        Status written = PlistIO::WritePlistFile(inPackage(savedLoc, ProjectPaths::EntitlementsFileName), entitlements);
        if (written)
            written = PlistIO::WritePlistFile(inPackage(savedLoc, ProjectPaths::DebugEntitlementsFileName),
                                              ProjectInfo::DebugEntitlements(entitlements));
        if (!written) {
            mEntitlementsWriteError = QStringLiteral("Could not create Entitlements.plist: ") + written.error();
            Prompter::Current().ShowMessage(QStringLiteral("Could not create Entitlements.plist"), this);
        }
        return written.ok();
    });
}

bool MainWindow::SavefileHandler()
{
    return CatchAll(QStringLiteral("MainWindow.SavefileHandler"), [this] {
        if (savedLoc.isEmpty())
            return true;
        if (!SaveDoc(savedLoc))
            return false;
        setWindowFilePath(savedLoc);
        return true;
    });
}
