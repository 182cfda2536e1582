#pragma once

#include "support/PlistValue.h"
#include "support/SSFolderitem.h"

#include <QString>
#include <QStringList>

#include <optional>

class QObject;
class Taskloom_ActivityList;

// What "Update App Bundle" takes from its window when it starts.
struct BundleUpdateSnapshot
{
    QString BundlePath;    // the target bundle; empty when there is none
    QString ProjectFolder; // the project package; empty while the project is unsaved
    PlistValue PlistList;  // the Property List pane's entries (null: none)
    PlistValue DocumentTypes;
    PlistValue ImportedTypes;
    PlistValue ExportedTypes;
    PlistValue ResourceList; // the Copy Files entries
};

// What "CodeSign App" takes from its window when it starts.
struct SigningSnapshot
{
    QString BundlePath;    // the target bundle; empty when there is none
    QString ProjectFolder; // the project package (where the entitlements files are)
    QString Identity;      // the chosen identity; empty when none is (yet)
    QString Identifier;    // the bundle identifier the files are signed with
    bool Verify = true;
    bool CacheLibs = true;
    bool Debug = false; // a debug signing (EntitlementsDebug.plist)
    // The unticked items, as the CodeSign pane keeps them (see BundleDiscovery::WithoutExcluded).
    std::optional<QStringList> ExclusionList;
    PlistValue Entitlements;
    // Why the entitlements files could not be written as the job started (empty: they were).
    // The files then are not the project's, and nothing is signed with them.
    QString EntitlementsError;
};

// What "Create Installer" takes from its window when it starts, after the Installer pane's texts
// were written to the project package.
struct PackagingSnapshot
{
    QString BundlePath;    // the target bundle; empty when there is none
    QString ProjectFolder; // the project package (InstallerResources, the working folder)
    QString WindowTitle;   // names the installer when the pane names none
    // The chosen destination folder; refers to nothing when none is chosen or it no longer
    // resolves to an existing folder.
    SSFolderitem Destination;
    // The path of a chosen destination that is no folder any more (moved away, deleted); empty
    // when the destination is usable or none is chosen.
    QString MissingDestination;
    QString Identity; // the installer identity; empty when none is chosen
    QString DestName;
    QString InstallPath;
    QString InstallerTitle;
    QString Align; // the background menus' texts
    QString Scale;
};

// What the project window's jobs use of their window. A job takes the snapshot of its kind once,
// when its turn comes, and then works from it in core code; besides that it only reports (its row,
// the log, a message) and brackets its bundle work with the window's bundle access. Each job kind
// has a snapshot value of its own and one Take… member here. The project window implements it;
// tests put a fake in its place.
class JobWindow
{
public:
    virtual ~JobWindow() = default;

    // The object whose life is the window's: a job keeps it in a QPointer and stops when it goes.
    virtual QObject* JobWindowObject() = 0;
    // The list the window's job rows go to; null when the window has none.
    virtual Taskloom_ActivityList* JobActivityList() = 0;
    virtual bool StartBundleAccess() = 0;
    virtual void stopBundleAccess() = 0;
    // Appends to the Activity pane's log.
    virtual void LogLine(const QString& line) = 0;
    // Shows a message box from the event loop (never inside the job's step).
    virtual void doMsgBox(const QString& text) = 0;

    virtual BundleUpdateSnapshot TakeBundleUpdateSnapshot() = 0;
    virtual SigningSnapshot TakeSigningSnapshot() = 0;
    virtual PackagingSnapshot TakePackagingSnapshot() = 0;

    // The identity list has answered (or cannot answer): an empty identity now means none.
    virtual bool SigningIdentitiesListed() const = 0;
    // The same for the Installer pane's list of installer identities.
    virtual bool InstallerIdentitiesListed() const = 0;
    // The CodeSign pane shows the items the signing that starts has found in the bundle (or why it
    // found none).
    virtual void ShowSigningItems(const QString& bundlePath, const QStringList& items, const QString& scanError) = 0;
    // Brings the CodeSign pane forward (no identity is chosen).
    virtual void ShowSigningPane() = 0;
    // Brings the Installer pane forward (no installer identity is chosen).
    virtual void ShowInstallerPane() = 0;
    // A signing has ended, however: its debug setting is spent.
    virtual void SigningEnded() = 0;
    // An icon file is still being written (an edit saved in the background): a job that reads the
    // project's icons waits, as a step, until this is false.
    virtual bool IconSavesPending() const { return false; }
    // The installer's background is still on its way to its file (dropped or cleared just before):
    // a job that reads it waits, as a step, until this is false.
    virtual bool InstallerBackgroundPending() const { return false; }
};
