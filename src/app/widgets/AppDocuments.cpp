// Every way of handing the program a file ends here: the project window for an application
// bundle or a project package.
#include "app/widgets/App.h"

#include "app/widgets/WindowOrder.h"
#include "document/ProjectPaths.h"
#include "document/TargetBundle.h"
#include "document/widgets/MainWindow.h"
#include "support/Failure.h"
#include "support/SSFolderitem.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString absolute(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool samePath(const QString& a, const QString& b)
{
    return QDir::cleanPath(a).compare(QDir::cleanPath(b), Qt::CaseInsensitive) == 0;
}

// The project windows still open, frontmost first.
QList<MainWindow*> projectWindows()
{
    QList<MainWindow*> windows;
    for (QWidget* window : WindowOrder::Instance().Windows())
        if (auto* project = qobject_cast<MainWindow*>(window); project && !project->IsClosed())
            windows.append(project);
    return windows;
}

} // namespace

MainWindow* App::MakeNewDoc(const QString& path, bool flag)
{
    Q_EMIT documentRequested(path, flag);
    return CatchAll(QStringLiteral("App.MakeNewDoc"), [&]() -> MainWindow* {
        if (path.isEmpty() || !QFileInfo::exists(path))
            return nullptr;
        const QString item = absolute(path);
        if (ProjectPaths::IsApplicationBundle(item)) {
            if (MainWindow* open = FindWindowForDoc(item))
                return open;
            auto* window = new MainWindow(item, flag);
            // The target carries a bookmark made while the program had the file handed to it.
            window->appBundle = std::make_shared<SSFolderitem>(item, false);
            return window;
        }
        if (ProjectPaths::HasPackageExtension(item))
            return OpenProjectPackage(item);
        return nullptr;
    });
}

MainWindow* App::OpenProjectPackage(const QString& path)
{
    const QString item = absolute(path);
    for (MainWindow* window : projectWindows())
        if (!window->savedLoc.isEmpty() && samePath(window->savedLoc, item)) {
            window->ShowMe();
            return window;
        }
    auto* window = new MainWindow;
    window->savedLoc = item;
    window->loadFromFile(item);
    return window;
}

MainWindow* App::FindWindowForDoc(const QString& path)
{
    return CatchAll(QStringLiteral("App.FindWindowForDoc"), [&]() -> MainWindow* {
        if (path.isEmpty() || !QFileInfo::exists(path))
            return nullptr;
        const QString item = absolute(path);
        // An application without an identifier is matched by its path only: two such
        // applications must not share a window.
        const QString identifier = TargetBundle::BundleIdentifier(item);
        for (MainWindow* window : projectWindows()) {
            if (!window->appBundle)
                continue;
            const bool matches =
                samePath(window->appBundle->NativePath(), item) ||
                (!identifier.isEmpty() && identifier.compare(window->AppBundleID(), Qt::CaseInsensitive) == 0);
            if (!matches)
                continue;
            window->ShowMe();
            window->appBundle = std::make_shared<SSFolderitem>(item, false);
            window->UpdateInfos();
            return window;
        }
        return nullptr;
    });
}
