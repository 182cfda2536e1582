#include "app/widgets/App.h"

#include "app/IdeItems.h"
#include "app/IdeRequestHandler.h"
#include "app/IdeRequestServer.h"
#include "app/QuitSignals.h"
#include "app/widgets/BringForward.h"
#include "app/widgets/ErrorWindow.h"
#include "app/widgets/MenuBar1.h"
#include "app/widgets/WindowOrder.h"
#include "document/ProjectPaths.h"
#include "document/widgets/MainWindow.h"
#include "platform/AppFolders.h"
#include "platform/FileChooser.h"
#include "platform/widgets/WidgetFileChooser.h"
#include "platform/widgets/WidgetPrompter.h"
#include "support/Failure.h"
#include "support/FileTypes.h"
#include "support/Preferences.h"
#include "undo/Palimpsest.h"
#include "undo/widgets/QtUndoHost.h"
#include "windows/widgets/LaunchWindow.h"
#include "windows/widgets/about.h"
#include "windows/widgets/prefWin.h"

#include <QAction>
#include <QCursor>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <memory>

QString App::SyslogPath = QStringLiteral("/var/log/asl/");

App::App(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Kestrel"));
    setQuitOnLastWindowClosed(false);
    FileTypes::Build();
    ErrorWindow::Install();
    Prompter::Install(std::make_unique<WidgetPrompter>());
    FileChooser::Install(std::make_unique<WidgetFileChooser>());
    mMenuBar = new MenuBar1(this);
    // The undo engine sees the windows and menus through the widgets' host from the start, so
    // that whatever starts it finds the Edit menu for its items.
    QtUndoHost::Install([menus = QPointer<MenuBar1>(mMenuBar)] { return menus ? menus->Menus() : QList<QMenu*>(); },
                        [] { return WindowOrder::Instance().Windows(); });
    AddMenuHandler(QStringLiteral("FileAboutKestrel"), [this] { return _FileAboutKestrel_Action(); });
    AddMenuHandler(QStringLiteral("FileOpen"), [this] { return _FileOpen_Action(); });
    AddMenuHandler(QStringLiteral("FilePreferences"), [this] { return _FilePreferences_Action(); });
    AddMenuHandler(QStringLiteral("IDEScriptsCopyBuildScript"), [this] { return _IDEScriptsCopyBuildScript_Action(); });
    AddMenuHandler(QStringLiteral("IDEScriptsCopyDebugBuildScript"),
                   [this] { return _IDEScriptsCopyDebugBuildScript_Action(); });
    AddMenuHandler(QStringLiteral("WindowsKestrel"), [this] { return _WindowsKestrel_Action(); });
    AddMenuHandler(QStringLiteral("XojoItemsCopySecurityScopedFolderItemClass"),
                   [this] { return _XojoItemsCopySecurityScopedFolderItemClass_Action(); });
}

App::~App()
{
    // The server's requests call the handler; both go before anything they reach.
    delete mIdeServer;
    mIdeServer = nullptr;
    mIdeHandler.reset();
    // The menus are widgets: they must go while the application still exists.
    delete mMenuBar;
    mMenuBar = nullptr;
    // The error report is a window; without the application it cannot be shown.
    SetUnexpectedFailureHandler({});
    // Message boxes and file dialogs need the application object.
    Prompter::Install(nullptr);
    FileChooser::Install(nullptr);
}

App* TheApp()
{
    return qobject_cast<App*>(QCoreApplication::instance());
}

void App::Start(const QStringList& documents)
{
    // Ended from outside, the program stops as File > Quit does rather than leave its tools at
    // work and its senders unanswered.
    mQuitSignals = new QuitSignals(this);
    connect(mQuitSignals, &QuitSignals::received, this, [this](int signal) {
        if (mQuitSignal != 0)
            return;
        mQuitSignal = signal;
        QuitWithoutQuestions();
    });
    // Projects a killed start was building; none that another running program still builds.
    ProjectPaths::RemoveStaleBuildFolders(AppFolders::AppDataFolderPath());
    launchWindow();
    QTimer::singleShot(0, this, [this, documents] {
        Event_Open();
        for (const QString& doc : documents)
            Event_OpenDocument(doc);
    });
}

LaunchWindow* App::launchWindow()
{
    if (!mLaunchWindow) {
        mLaunchWindow = new LaunchWindow;
        mLaunchWindow->setAttribute(Qt::WA_DeleteOnClose);
        mLaunchWindow->show();
    }
    return mLaunchWindow;
}

void App::AddMenuHandler(const QString& name, std::function<bool()> handler)
{
    mMenuBar->AddMenuHandler(name, std::move(handler));
}

void App::Event_EnableMenuItems()
{
    CatchAll(QStringLiteral("App.EnableMenuItems"), [] {
        if (QAction* item = WindowsKestrel())
            item->setEnabled(true);
    });
}

bool App::_FileAboutKestrel_Action()
{
    return CatchAll(QStringLiteral("App.FileAboutKestrel"), [] {
        BringForward(about::Instance());
        return true;
    });
}

bool App::_FileOpen_Action()
{
    return CatchAll(QStringLiteral("App.FileOpen"), [this] {
        const QString chosen = FileChooser::Current().ChooseItemToOpen(FileTypes1::App());
        if (!chosen.isEmpty())
            MakeNewDoc(chosen, true);
        return true;
    });
}

bool App::_FilePreferences_Action()
{
    return CatchAll(QStringLiteral("App.FilePreferences"), [] {
        // A new window every time, unlike the start window's button.
        auto* window = new prefWin;
        BringForward(window);
        return true;
    });
}

namespace {

// Copying changes nothing on screen: a short note by the pointer says that it happened. It is a
// window of its own, not a tool tip, which the menu closing under the pointer would hide at once.
void CopiedToClipboard(const QByteArray& item, const QString& what)
{
    IdeItems::PutOnClipboard(item);
    static QPointer<QLabel> notice;
    delete notice;
    notice = new QLabel(App::CopiedNotice(what), nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    notice->setObjectName(QStringLiteral("CopiedNotice"));
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->setAttribute(Qt::WA_ShowWithoutActivating);
    notice->setForegroundRole(QPalette::ToolTipText);
    notice->setBackgroundRole(QPalette::ToolTipBase);
    notice->setAutoFillBackground(true);
    notice->setMargin(6);
    notice->adjustSize();
    notice->move(QCursor::pos() + QPoint(12, 12));
    notice->show();
    constexpr int shownMs = 3000;
    QTimer::singleShot(shownMs, notice, &QWidget::close);
}

} // namespace

QString App::CopiedNotice(const QString& what)
{
    return QStringLiteral("%1 copied to the clipboard.").arg(what);
}

bool App::_IDEScriptsCopyBuildScript_Action()
{
    CopiedToClipboard(IdeItems::BuildScript(), QStringLiteral("Build Script"));
    return true;
}

bool App::_IDEScriptsCopyDebugBuildScript_Action()
{
    CopiedToClipboard(IdeItems::DebugBuildScript(), QStringLiteral("Debug Build Script"));
    return true;
}

bool App::_XojoItemsCopySecurityScopedFolderItemClass_Action()
{
    CopiedToClipboard(IdeItems::SecurityScopedFolderItemClass(), QStringLiteral("Security Scoped FolderItem Class"));
    return true;
}

bool App::_WindowsKestrel_Action()
{
    return CatchAll(QStringLiteral("App.WindowsKestrel"), [this] {
        BringForward(launchWindow());
        return true;
    });
}

void App::QuitApplication()
{
    closeAllWindows();
    for (QWidget* window : topLevelWidgets())
        if (window->isVisible() && !(window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip))
            return; // a window refused to close: the program goes on
    QuitAfterStoppingWindows();
}

void App::QuitWithoutQuestions()
{
    // No request starts anything from here on; the windows' jobs are stopped below.
    if (mIdeServer)
        mIdeServer->StopServing();
    CatchAll(QStringLiteral("App.QuitWithoutQuestions"), [this] {
        QList<QPointer<MainWindow>> projects;
        for (QWidget* window : topLevelWidgets())
            if (auto* project = qobject_cast<MainWindow*>(window))
                projects.append(project);
        for (const QPointer<MainWindow>& project : std::as_const(projects))
            if (project && !project->IsClosed())
                project->CloseWithoutQuestions();
    });
    // Whatever else is open (a message, the error report) does not hold the program.
    QuitAfterStoppingWindows();
}

void App::QuitAfterStoppingWindows()
{
    // From here on the program ends: no request starts anything more.
    if (mIdeServer)
        mIdeServer->StopServing();
    // A closed project window whose job is still stopping goes once it has; the program ends
    // after the last of them.
    QList<MainWindow*> stopping;
    for (QWidget* window : topLevelWidgets())
        if (auto* project = qobject_cast<MainWindow*>(window); project && project->IsStoppingJobs())
            stopping.append(project);
    if (stopping.isEmpty()) {
        QuitOnceAnswered();
        return;
    }
    auto remaining = std::make_shared<qsizetype>(stopping.size());
    for (MainWindow* window : std::as_const(stopping))
        connect(window, &QObject::destroyed, this, [this, remaining] {
            if (--*remaining == 0)
                QuitOnceAnswered();
        });
}

void App::QuitOnceAnswered()
{
    // The answers of the requests whose jobs just stopped come on later turns of the event loop,
    // which must still run them: ended now, the loop would leave those senders without one.
    if (!mIdeServer || !mIdeServer->IsAnswering()) {
        quit();
        return;
    }
    connect(mIdeServer, &IdeRequestServer::allAnswered, this, &App::quit, Qt::SingleShotConnection);
    // Every such answer follows a window's close, but should one never come, the program still
    // ends: a quit that waits for ever is worse than one sender told that Kestrel went away.
    QTimer::singleShot(kLastAnswersMs, this, &App::quit);
}

void App::Event_Open()
{
    CatchAll(QStringLiteral("App.Open"), [this] {
        // The log folder counts only when this process can examine it.
        const QFileInfo info(SyslogPath);
        Syslog = (info.isDir() && info.isReadable() && info.isExecutable()) ? info.absoluteFilePath() : QString();
        Preferences::initprefs(QStringLiteral("Kestrel"));
        // Before any project window is built: the engine polls the frontmost window once a
        // second and keeps every window's modified mark.
        Palimpsest::Init(1000);
        Palimpsest::MonitorFrontWindowOnly(true);
        Palimpsest::SetsContentsChangedFlags(true);
        mOpened = true;
        Q_EMIT opened();
        auto pending = std::move(mAfterOpen);
        mAfterOpen.clear();
        for (auto& work : pending)
            work();
    });
}

void App::WhenOpened(std::function<void()> work)
{
    if (mOpened)
        work();
    else
        mAfterOpen.push_back(std::move(work));
}

void App::Event_OpenDocument(const QString& path)
{
    WhenOpened(
        [this, path] { CatchAll(QStringLiteral("App.OpenDocument"), [this, &path] { MakeNewDoc(path, false); }); });
}

void App::Event_Close()
{
    CatchAll(QStringLiteral("App.Close"), [this] {
        if (mOpened)
            Palimpsest::Close();
    });
}

QString App::AppDataFolder() const
{
    return AppFolders::AppDataFolder();
}

QString App::CacheFolder() const
{
    return AppFolders::CacheFolder();
}

IdeRequestWindow* App::IdeWindowFor(const QString& path)
{
    // A window that closed while it opened (the user chose to fix the bundle first) takes none.
    MainWindow* window = MakeNewDoc(path, false);
    return window && !window->IsClosed() ? window : nullptr;
}

void App::OpenHandedOver(const QString& path)
{
    if (!path.isEmpty()) {
        Event_OpenDocument(path);
        return;
    }
    // Started again without a document: the program comes forward, as its frontmost window.
    CatchAll(QStringLiteral("App.OpenDocument"), [this] {
        for (QWidget* window : WindowOrder::Instance().Windows())
            if (window->isVisible()) {
                BringForward(window);
                return;
            }
        BringForward(launchWindow());
    });
}

void App::MakeIdeServer()
{
    mIdeHandler = std::make_unique<IdeRequestHandler>([this](const QString& path) { return IdeWindowFor(path); });
    mIdeServer = new IdeRequestServer({}, this);
    mIdeServer->SetHandler([handler = mIdeHandler.get()](IdeRequest request, IdeRequestServer::SenderWaiting waiting) {
        return handler->Handle(std::move(request), std::move(waiting));
    });
    mIdeServer->SetOpenHandler([this](const QString& path) { OpenHandedOver(path); });
}

RunningProgram::Start App::ClaimIdeChannel(const QStringList& documents)
{
    if (!mIdeServer)
        MakeIdeServer();
    QString unavailable;
    const RunningProgram::Start start =
        RunningProgram::Claim(*mIdeServer, documents, IdeRequestServer::SocketPath(), &unavailable);
    if (!unavailable.isEmpty()) {
        // The program works without it; only the IDE's build scripts cannot reach it.
        qWarning("Kestrel: %s", qPrintable(unavailable));
    }
    if (start == RunningProgram::Start::Serve && mIdeServer->IsListening()) {
        // Requests are received at once but carried out only after the open event.
        WhenOpened([server = QPointer<IdeRequestServer>(mIdeServer)] {
            if (server)
                server->Release();
        });
    }
    return start;
}
