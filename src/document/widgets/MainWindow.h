#pragma once

#include "support/Result.h"

#include "app/IdeRequestWindow.h"
#include "app/widgets/MenuEnabler.h"
#include "document/JobWindow.h"
#include "platform/Job.h"
#include "support/PlistValue.h"
#include "undo/Palimpsest_CustomUndo.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class ActivityContainer;
class EntitlementsEdit;
class FileSelect;
class FileTypesEdit;
class FileTypesEdit1;
class IconEdit;
class InfoPane;
class InstallerPane;
class JobQueue;
class LogMonWindow;
class MainView;
class QAction;
class QPushButton;
class QTimer;
class QToolBar;
class SigningWindow;
class SSFolderitem;
class Taskloom_ActivityList;
class plistEdit;
struct ProjectContent;
namespace JobFactory {
enum class Kind;
}

// The project window: one per target application, and the owner of everything about its project.
// It holds the target bundle and the project package, creates the eleven panes (the live project
// model), loads and saves the package, and carries the three job buttons in its toolbar.
//
// A window made for a bundle finds or creates its project while it is constructed. It ends up
// complete (Window-menu entry, toolbar, message timer), partial (the bundle has no readable
// Contents/Info.plist: panes only), or closed (no folder given, or "Close and Fix Now"). A closed
// window deletes itself once the event loop runs; hold it in a QPointer.
class MainWindow final : public QMainWindow,
                         public MenuEnabler,
                         public IdeRequestWindow,
                         public JobWindow,
                         public Palimpsest_SavedContent
{
    Q_OBJECT

public:
    // A window without a target; its creator sets savedLoc and calls loadFromFile.
    MainWindow();
    // The window of the application bundle at bundlePath; flag is SSFolderitem's (false makes
    // the bookmark at once).
    MainWindow(const QString& bundlePath, bool flag);
    ~MainWindow() override;

    // Closed while it opened, or closed since.
    bool IsClosed() const { return mClosed; }
    // Closes as the program is ended from outside: nothing is asked and nothing that was not saved
    // is written; a running job stops, as on any close.
    void CloseWithoutQuestions();
    // Went through the whole opening: it has its Window-menu entry, toolbar and message timer.
    bool IsComplete() const { return MyWindowMenuItem != nullptr; }

    // The target application bundle; null when there is none.
    std::shared_ptr<SSFolderitem> appBundle;
    // Where the target is, or, when the project's bookmark no longer leads to an application,
    // where the project last knew it to be; empty when the project names none.
    QString TargetBundlePath() const;
    // The signing job that runs is a debug signing; it clears this when it ends. The IDE's
    // requests set it through their push (see SetDebugEnabled), when their job starts.
    bool debugEnabled = false;
    // The window's entry in the Window menu; null until the window is complete.
    QPointer<QAction> MyWindowMenuItem;
    // The project package (or an older single-file project) the window loads from and saves to;
    // empty when there is none.
    QString savedLoc;
    // Null until the window is complete.
    QToolBar* MyToolbar = nullptr;
    QTimer* MsgBoxTimer = nullptr;
    QString timedMessage;
    // The window's modified mark (isWindowModified) says that the project differs from the one
    // last loaded or saved. The undo engine sets it after each edit it records, and after undo,
    // redo and saving, asking ContentDiffersFromSaved.

    // What the project holds now differs from what was loaded or last saved: everything the
    // package stores (the entitlements files included) but the window's place on the screen.
    // Text still being typed in a field counts; an installer text, kept in its own file, does not.
    bool ContentDiffersFromSaved() override;
    // The title without the modified mark's placeholder: the package's (or the target's) name.
    QString DocumentTitle() const;

    // The panes, for the window's own code and tests; jobs reach the window through JobWindow.
    EntitlementsEdit* EntitlementsPane() const { return myEntitlementsEdit; }
    plistEdit* PropertyListPane() const { return myplistEdit; }
    FileTypesEdit* FileTypesPane() const { return myFileTypesEdit; }
    FileTypesEdit1* TypeDeclarationsPane() const { return myFileTypesEdit1; }
    IconEdit* IconsPane() const { return myIconEdit; }
    InfoPane* SummaryPane() const { return myInfoPane; }
    SigningWindow* SigningPane() const { return mySigningPane; }
    InstallerPane* InstallerSettingsPane() const { return myInstallerPane; }
    ActivityContainer* ActivityPane() const { return myActivityView; }

    MainView* MainView1() const { return mMainView1; }
    QPushButton* BundleUpdateButton() const { return mBundleUpdateButton; }
    QPushButton* CodeSignButton() const { return mCodeSignButton; }
    QPushButton* PackageButton() const { return mPackageButton; }

    // The project's editable content, read from and handed to the panes that hold it. The
    // getters return the pane's own value (null while it never held one), except Entitlements,
    // which builds a new dictionary each time.
    PlistValue Entitlements() const;
    void SetEntitlements(const PlistValue& value);
    PlistValue CFBundleDocumentTypes() const;
    void SetCFBundleDocumentTypes(const PlistValue& value);
    PlistValue UTExportedTypeDeclarations() const;
    void SetUTExportedTypeDeclarations(const PlistValue& value);
    PlistValue plistList() const;
    void SetplistList(const PlistValue& value);
    PlistValue ResourceList() const;
    void SetResourceList(const PlistValue& value);
    PlistValue UTImportedTypeDeclarations() const;
    void SetUTImportedTypeDeclarations(const PlistValue& value);

    // The project document. loadFromFile makes f the saved location and loads it into the panes.
    // The savers return false when something could not be written; the user has been told.
    void loadFromFile(const QString& f);
    bool SaveDoc(const QString& f);
    bool SaveInfo(const QString& f);
    bool SaveEntitlements();
    // The save command: saves to the saved location when there is one. False only when a save
    // failed.
    bool SavefileHandler();

    // Whether closing must wait: asks about unsaved changes. True keeps the window open.
    bool Event_CancelClose(bool appQuitting);
    // Hands pending edits to the panes, has the undo engine record the edits made since its last
    // poll, and sets the modified mark to whether the project differs from the one saved.
    void CheckPendingChanges();
    // Hands every edit still held by a pane's control (an open cell editor, a field that writes
    // when it is left) to its pane: called before a save, when a job starts, before closing and when
    // the pane list switches panes. Pictures still being read and written (icons, the installer's
    // background) are not waited for: the project file holds none of them, a job that reads them
    // waits for them as a step (IconSavesPending, InstallerBackgroundPending), and a closed window
    // stays until they have landed (PicturesPending).
    void CommitPendingEdits();
    // True while a dropped or pasted picture is being read, or an icon or the background written.
    bool PicturesPending() const;

    // Binds File > Close and File > Save to this window while it is frontmost.
    void AddMenuHandlers();
    bool _FileClose_Action();
    bool _FileSave_Action();
    void EnableMenuItems() override;
    // The action of the window's Window-menu entry: brings the window to the front.
    bool ShowMe();

    // Title, Window-menu text, log watch and Summary follow the package and target.
    void UpdateInfos();
    // The target bundle's identifier as its Info.plist declares it; empty without a target.
    QString AppBundleID() const;
    // The Property List pane's "CFBundleIdentifier" when it holds a string, else AppBundleID.
    QString TargetAppBundleID() const;
    // The content's place and size on the screen, below the menu bar and the toolbar: what the
    // project stores as "WindowFrame".
    QRect ContentFrame() const;
    void SetContentFrame(const QRect& frame);
    // Shows text in a message box from the event loop; the last text before it shows wins.
    void doMsgBox(const QString& text) override;
    // Makes sure the target is an existing application, asking the user to locate it when it is
    // not. False when there is none to use.
    bool EnsureTargetBundle();

    // Services for the jobs. Access to the target bundle is bracketed by StartBundleAccess and
    // stopBundleAccess; LogLine appends to the Activity pane's log (batched there).
    bool StartBundleAccess() override;
    void stopBundleAccess() override;
    void LogLine(const QString& line) override;
    // Copies a file or a whole folder into an existing folder; links are copied as links.
    Status CopyFileorFolder(const QString& source, const QString& destinationFolder);

    // A job of this window runs or waits for its turn.
    bool Processing() const;
    // The window's jobs: one at a time, first asked, first run. Null for a window that closed
    // before it was built.
    JobQueue* Jobs() const { return mJobs; }
    // The window has closed and waits for its running job to stop before it goes.
    bool IsStoppingJobs() const { return mStoppingJobs; }

    // The job buttons' actions, as a click, the toolbar or the IDE pushes them. Each makes sure
    // the target can be reached (asking the user to locate it), shows the Activity pane and
    // queues its job behind those asked for before it. With Ctrl held, "CodeSign App" first
    // pushes "Update App Bundle" and "Create Installer" first pushes "CodeSign App", so the
    // jobs run in that order. The task ends when the job has ended: NotRun when none was queued
    // or the window closed before its turn, Stopped when the window closed while it ran, Failed
    // when it failed or a job pushed before it in the same chain did not end well.
    QCoro::Task<JobOutcome> BundleUpdateButton_Push();
    QCoro::Task<JobOutcome> CodeSignButton_Push();
    QCoro::Task<JobOutcome> PackageButton_Push();
    void BundleUpdateButton_Action();
    void CodeSignButton_Action();
    void PackageButton_Action();

    // The IDE's requests. The project counts as saved when its package exists.
    bool HasSavedProject() const override;
    // While the window asks whether to go on without a bundle identifier: what a request for it
    // is told.
    QString PendingQuestion() const override { return mPendingQuestion; }
    // The debug setting the next "CodeSign App" push carries to its job: applied to
    // debugEnabled when that job starts, so a request queued behind a running signing does not
    // change what that signing uses.
    void SetDebugEnabled(bool enabled) override { mNextSigningDebug = enabled; }
    QCoro::Task<JobOutcome> PushJobButton(IdeJob which) override;
    QCoro::Task<JobOutcome> PushJobButtonFor(IdeJob which, std::function<bool()> stillWanted,
                                             JobFailureListener failed) override;
    QString PushRefusal() const override { return mPushRefusal; }

    // What the jobs take from the window (see JobWindow).
    QObject* JobWindowObject() override { return this; }
    Taskloom_ActivityList* JobActivityList() override;
    BundleUpdateSnapshot TakeBundleUpdateSnapshot() override;
    SigningSnapshot TakeSigningSnapshot() override;
    PackagingSnapshot TakePackagingSnapshot() override;
    void ShowInstallerPane() override;
    bool SigningIdentitiesListed() const override;
    bool InstallerIdentitiesListed() const override;
    void ShowSigningItems(const QString& bundlePath, const QStringList& items, const QString& scanError) override;
    void ShowSigningPane() override;
    void SigningEnded() override { debugEnabled = false; }
    bool IconSavesPending() const override;
    bool InstallerBackgroundPending() const override;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildControls();
    void Event_Open();
    void CreatePanes();
    // Asks, without waiting, whether to go on with a project named after the bundle; the
    // opening goes on (or the window closes) once answered.
    void AskAboutMissingIdentifier(const PlistValue& infoPlist);
    // Loads, completes or creates the project of that name and completes the window.
    void OpenProject(const PlistValue& infoPlist, const QString& projectName);
    // The panes and the content of a project made from the bundle's Info.plist.
    ProjectContent ContentFromBundle(const PlistValue& infoPlist);
    bool CreateProject(const PlistValue& infoPlist);
    // A package without its project file: the project's settings are made anew from the bundle,
    // and whatever else is missing as for a new project; every file the package holds stays.
    bool CompleteProject(const PlistValue& infoPlist);
    void CopyBundleIcons();
    bool MovePackageIntoPlace(const QString& built, const QString& target);
    // A package folder without its project file, as a program that ended while creating it left.
    static bool IsIncompletePackage(const QString& f);
    static QString IncompletePackageMessage(const QString& f);
    static QString CompletedPackageMessage(const QString& f);
    void CompleteWindow();
    void AttachToolbar();
    void CloseWhileOpening();
    void Event_Close();
    void MainView1_SelectionChanged(const QString& label, QWidget* pane);
    void msgBoxTimerRun();
    // Steps 1 and 2 of a push: the target check and the Activity pane. False: nothing to queue.
    bool PrepareJobRequest();
    QCoro::Task<JobOutcome> QueueJob(JobFactory::Kind kind, std::optional<QCoro::Task<JobOutcome>> before,
                                     std::optional<bool> debug = std::nullopt);
    // The queued job, made when its turn comes from what the window holds then.
    std::unique_ptr<Job> MakeQueuedJob(JobFactory::Kind kind, std::optional<bool> debug);
    QCoro::Task<> StopJobsAndGo();
    void PlaceOnScreen();
    // Once the window manager has framed the window, brings the frame wholly onto the screen.
    void KeepFrameOnScreen();
    void ShowOpened();
    // Menu bar and toolbar: what the window has above its content.
    int ChromeHeight() const;

    ProjectContent GatherProjectContent() const;
    // The same without the target's bookmark and the window's frame.
    ProjectContent GatherPaneContent() const;
    // What the comparison with the saved project looks at (see ContentDiffersFromSaved).
    PlistValue ComparableContent() const;
    // The project as it is now becomes the saved one.
    void TakeContentBaseline();
    // An identity pop-up's list has answered and the panes have selected the project's or the
    // default identity: that selection counts as saved, the user's edits still count as edits.
    void IdentitiesFilling();
    void IdentitiesFilled();
    void SetDocumentTitle(const QString& name);
    bool WriteProjectInfo(const QString& file, const ProjectContent& content);
    bool PreparePackage(const QString& f, QString* setAside);

    EntitlementsEdit* myEntitlementsEdit = nullptr;
    FileTypesEdit* myFileTypesEdit = nullptr;
    FileTypesEdit1* myFileTypesEdit1 = nullptr;
    FileSelect* myFileSelect = nullptr;
    plistEdit* myplistEdit = nullptr;
    IconEdit* myIconEdit = nullptr;
    InfoPane* myInfoPane = nullptr;
    LogMonWindow* myLogMonWindow = nullptr;
    SigningWindow* mySigningPane = nullptr;
    InstallerPane* myInstallerPane = nullptr;
    ActivityContainer* myActivityView = nullptr;
    MainView* mMainView1 = nullptr;
    QPushButton* mBundleUpdateButton = nullptr;
    QPushButton* mCodeSignButton = nullptr;
    QPushButton* mPackageButton = nullptr;
    JobQueue* mJobs = nullptr;
    std::optional<bool> mNextSigningDebug;
    // While an IDE request pushes: whether its sender still waits (each job it queues asks at its turn).
    std::function<bool()> mPushStillWanted;
    // While an IDE request pushes: told why each job it queues failed.
    JobFailureListener mPushFailed;
    bool mStoppingJobs = false;
    bool mClosed = false;
    bool mFramePlaced = false;
    // The frame is still to be checked against the screen once it is known.
    bool mKeepFrameOnScreen = false;
    bool mClosingWhileOpening = false;
    bool mClosingWithoutQuestions = false;
    // The project as loaded or last saved; null until the window has its project.
    PlistValue mSavedContent;
    // The project's bookmark of a target that could not be found when it was loaded: it still
    // names the bundle, and is saved again as it was until another target is chosen.
    QString mMissingBundleBookmark;
    QString mMissingBundlePath;
    // See PendingQuestion.
    QString mPendingQuestion;
    // See PushRefusal.
    QString mPushRefusal;
    // Why the entitlements files could not be written the last time; empty when they were. A
    // signing does not run with files that are not the project's.
    QString mEntitlementsWriteError;
    // The project as it was when an identity list began to fill.
    PlistValue mContentBeforeFill;
};
