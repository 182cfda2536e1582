#include "windows/widgets/ProjectMenuItem.h"

#include "app/widgets/App.h"
#include "support/Failure.h"
#include "windows/widgets/MenuItemIcon.h"

#include <QFileInfo>

ProjectMenuItem::ProjectMenuItem(const QString& title, QObject* parent) : QAction(title, parent)
{
    connect(this, &QAction::triggered, this, &ProjectMenuItem::Action);
}

void ProjectMenuItem::SetFile(const QString& path)
{
    mFile = path;
    if (!path.isEmpty())
        setIcon(MenuItemIcon(path));
}

void ProjectMenuItem::Action()
{
    // Opening a package brings forward the window that has it open, or makes one and loads it.
    const QString file = mFile;
    TheApp()->WhenOpened([file] {
        CatchAll(QStringLiteral("ProjectMenuItem.Action"), [&file] {
            if (QFileInfo::exists(file))
                TheApp()->MakeNewDoc(file, false);
            else // gone since the menu was made: its window's loading says so
                TheApp()->OpenProjectPackage(file);
        });
    });
}
