#include "app/widgets/App.h"

#include "app/AppFolders.h"
#include "app/widgets/ErrorWindow.h"
#include "platform/widgets/WidgetPrompter.h"
#include "support/Failure.h"
#include "support/FileTypes.h"
#include "support/Preferences.h"
#include "windows/widgets/LaunchWindow.h"

#include <QFileInfo>
#include <QTimer>

QString App::SyslogPath = QStringLiteral("/var/log/asl/");

App::App(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Kestrel"));
    setQuitOnLastWindowClosed(false);
    FileTypes::Build();
    ErrorWindow::Install();
    Prompter::Install(std::make_unique<WidgetPrompter>());
}

App::~App()
{
    // The error report is a window; without the application it cannot be shown.
    SetUnexpectedFailureHandler({});
    // Message boxes need the application object.
    Prompter::Install(nullptr);
}

App* TheApp()
{
    return qobject_cast<App*>(QCoreApplication::instance());
}

void App::Start(const QStringList& documents)
{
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

void App::Event_Open()
{
    CatchAll(QStringLiteral("App.Open"), [this] {
        // The log folder counts only when this process can examine it.
        const QFileInfo info(SyslogPath);
        Syslog = (info.isDir() && info.isReadable() && info.isExecutable()) ? info.absoluteFilePath() : QString();
        Preferences::initprefs(QStringLiteral("Kestrel"));
        // The undo engine is opened here once it exists.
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

void App::Event_Close() {}

QString App::AppDataFolder() const
{
    return AppFolders::AppDataFolder();
}

QString App::CacheFolder() const
{
    return AppFolders::CacheFolder();
}

QObject* App::MakeNewDoc(const QString& path, bool fromAppleEvent)
{
    // The project window arrives with the project document; until then the request is announced
    // so that tests can see it arrives after the open event.
    Q_EMIT documentRequested(path, fromAppleEvent);
    return nullptr;
}

QObject* App::FindWindowForDoc(const QString&)
{
    return nullptr;
}
