#pragma once

#include "app/RunningProgram.h"

#include <QApplication>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class IdeRequestHandler;
class IdeRequestServer;
class IdeRequestWindow;
class LaunchWindow;
class MainWindow;
class MenuBar1;
class QuitSignals;

// The application object: start-up order, the open, open-document and close events, and the
// per-user folders. Exactly one exists; TheApp() reaches it from everywhere.
class App : public QApplication
{
    Q_OBJECT

public:
    App(int& argc, char** argv);
    ~App() override;

    // The system-log folder, or empty while none is reachable. The SysLog Monitor pane may
    // replace it with the folder the user grants.
    QString Syslog;

    // One program per user, decided before anything else is built: this start takes the IDE's
    // channel, or hands its documents to the Kestrel that has it (see RunningProgram::Claim).
    // Blocks for at most a few seconds; the event loop does not run yet.
    RunningProgram::Start ClaimIdeChannel(const QStringList& documents);

    // Start-up: creates the start window and schedules the open event; documents named on the
    // command line are opened after it, as documents handed over at launch.
    void Start(const QStringList& documents);

    void Event_Open();
    void Event_OpenDocument(const QString& path);
    void Event_Close();

    // Runs what must wait for the open event at once when it has run, else right after it.
    void WhenOpened(std::function<void()> work);
    bool IsOpened() const { return mOpened; }

    QString AppDataFolder() const;
    QString CacheFolder() const;

    // Opens (or brings forward) the project window for an application bundle or a project
    // package. Returns the window, or null when the item is not accepted. The flag goes to a new
    // window's target reference (false makes its bookmark at once). A window that closed while it
    // opened is returned too; it deletes itself once the event loop runs.
    MainWindow* MakeNewDoc(const QString& path, bool flag);
    // The open project window of an application bundle, matched by path or by bundle identifier
    // (letter case ignored), brought forward and pointed at the bundle; null when none matches.
    MainWindow* FindWindowForDoc(const QString& path);
    // The project window of a package: the open one that has it, or a new one that loads it
    // (loading says what a package that is gone or incomplete gives).
    MainWindow* OpenProjectPackage(const QString& path);

    // The window an IDE request for path goes to: the one MakeNewDoc gives, when it takes the
    // IDE's requests (a project window implements IdeRequestWindow); null otherwise.
    IdeRequestWindow* IdeWindowFor(const QString& path);
    // Where the IDE's requests arrive; null until the channel is claimed, and not listening when it
    // could not be had.
    IdeRequestServer* IdeServer() const { return mIdeServer; }

    // The start window, built and shown when none is open.
    LaunchWindow* launchWindow();

    // The shared menus that every window's menu bar shows.
    MenuBar1* MenuBar() const { return mMenuBar; }
    // Binds a menu item's name to a handler of the application; the handler returns true when it
    // has handled the command.
    void AddMenuHandler(const QString& name, std::function<bool()> handler);
    // Part of every enabling pass of the menus.
    void Event_EnableMenuItems();

    bool _FileAboutKestrel_Action();
    bool _FileOpen_Action();
    bool _FilePreferences_Action();
    // The note shown by the pointer once an IDE item is on the clipboard.
    static QString CopiedNotice(const QString& what);
    bool _IDEScriptsCopyBuildScript_Action();
    bool _IDEScriptsCopyDebugBuildScript_Action();
    bool _WindowsKestrel_Action();
    bool _XojoItemsCopySecurityScopedFolderItemClass_Action();

    // Quit: closes every window, each of which may refuse, and ends the event loop when all closed.
    void QuitApplication();
    // Quit when no one is there to answer (a logout, a service manager): every project window
    // closes without a question and without writing what was not saved, its jobs stop (their tools
    // end, the IDE's waiting requests are answered), and the event loop ends once they have.
    void QuitWithoutQuestions();
    // The signal that ended the program (SIGTERM, SIGINT or SIGHUP), or 0; Start listens for them.
    int QuitSignal() const { return mQuitSignal; }

    // Folder whose reachability decides Syslog; tests point it elsewhere.
    static QString SyslogPath;

Q_SIGNALS:
    void opened();
    void documentRequested(const QString& path, bool fromAppleEvent);

private:
    bool mOpened = false;
    int mQuitSignal = 0;
    QuitSignals* mQuitSignals = nullptr;
    std::vector<std::function<void()>> mAfterOpen;
    QPointer<LaunchWindow> mLaunchWindow;
    MenuBar1* mMenuBar = nullptr;
    std::unique_ptr<IdeRequestHandler> mIdeHandler;
    IdeRequestServer* mIdeServer = nullptr;

    void MakeIdeServer();
    // Ends the event loop once every closed project window whose jobs are stopping has gone.
    void QuitAfterStoppingWindows();
    // Ends the event loop once the IDE's senders still waiting have had their answers, or after
    // kLastAnswersMs at the latest.
    void QuitOnceAnswered();
    static constexpr int kLastAnswersMs = 10000;
    // A document a second start of the program handed over (empty: it named none).
    void OpenHandedOver(const QString& path);
};

// The registered application object.
App* TheApp();
