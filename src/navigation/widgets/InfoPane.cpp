#include "navigation/widgets/InfoPane.h"

#include "document/widgets/MainWindow.h"
#include "support/SSFolderitem.h"

#include <QDir>

InfoPane::InfoPane(QWidget* parent)
    : PlaceholderPane(QStringLiteral("Summary"), QStringLiteral("An overview of the project and its application."),
                      parent)
{}

void InfoPane::UpdateInfos()
{
    auto* window = qobject_cast<MainWindow*>(this->window());
    if (!window)
        return;
    QStringList lines;
    if (window->appBundle)
        lines.append(QStringLiteral("Application: %1").arg(QDir::toNativeSeparators(window->appBundle->NativePath())));
    if (!window->savedLoc.isEmpty())
        lines.append(QStringLiteral("Project: %1").arg(QDir::toNativeSeparators(window->savedLoc)));
    const QString identifier = window->TargetAppBundleID();
    if (!identifier.isEmpty())
        lines.append(QStringLiteral("Bundle identifier: %1").arg(identifier));
    SetDetail(lines.join(QLatin1Char('\n')));
}
