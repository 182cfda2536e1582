#pragma once

#include <QApplication>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class LaunchWindow;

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
    // package. Returns the window, or null when the item is not accepted.
    QObject* MakeNewDoc(const QString& path, bool fromAppleEvent);
    QObject* FindWindowForDoc(const QString& path);

    LaunchWindow* launchWindow();

    // Folder whose reachability decides Syslog; tests point it elsewhere.
    static QString SyslogPath;

Q_SIGNALS:
    void opened();
    void documentRequested(const QString& path, bool fromAppleEvent);

private:
    bool mOpened = false;
    std::vector<std::function<void()>> mAfterOpen;
    QPointer<LaunchWindow> mLaunchWindow;
};

// The registered application object.
App* TheApp();
