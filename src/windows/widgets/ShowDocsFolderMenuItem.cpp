#include "windows/widgets/ShowDocsFolderMenuItem.h"

#include "app/widgets/App.h"
#include "platform/UrlOpener.h"
#include "support/Failure.h"
#include "windows/widgets/MenuItemIcon.h"

#include <QUrl>

ShowDocsFolderMenuItem::ShowDocsFolderMenuItem(QObject* parent)
    : QAction(QStringLiteral("Open Kestrel Documents Folder"), parent)
{
    setIcon(MenuItemIcon(TheApp()->AppDataFolder()));
    connect(this, &QAction::triggered, this, &ShowDocsFolderMenuItem::Action);
}

void ShowDocsFolderMenuItem::Action()
{
    CatchAll(QStringLiteral("ShowDocsFolderMenuItem.Action"), [] {
        // AppDataFolder makes the folder when it is missing, so there is always one to show.
        UrlOpener::Current().Open(QUrl::fromLocalFile(TheApp()->AppDataFolder()));
    });
}
