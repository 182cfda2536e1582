#include "packaging/widgets/InstallerPane.h"

#include "document/ProjectPaths.h"
#include "document/widgets/MainWindow.h"
#include "navigation/widgets/FontBar.h"
#include "navigation/widgets/StyledTextArea.h"

#include <QDir>
#include <QFileInfo>

InstallerPane::InstallerPane(QWidget* parent)
    : PlaceholderPane(QStringLiteral("Installer"),
                      QStringLiteral("The installer's identity, file name, destination, texts and background."), parent)
{}

void InstallerPane::LoadInfo(const PlistValue& settings)
{
    mSettings = settings.isDictionary() ? settings : PlistValue::dictionary();
    SetDetail(mSettings.value(QStringLiteral("InstallerName")).toString());
    // The installer's texts and background live in the project package.
    auto* window = qobject_cast<MainWindow*>(this->window());
    if (window && QFileInfo(window->savedLoc).isDir())
        QDir(window->savedLoc).mkdir(ProjectPaths::InstallerResourcesFolderName);
}

bool InstallerPane::AppStoreCompatible() const
{
    return mSettings.value(QStringLiteral("AppStoreCompatible")).toBool();
}

void InstallerPane::SetFontBar(bool visible)
{
    for (StyledTextArea* area : findChildren<StyledTextArea*>())
        area->SetFontBar(visible);
    if (visible) {
        if (FontBar* bar = FontBar::ForWindow(window(), false))
            bar->Fit();
    }
}

// The shown pane keeps the bar fitted as the window is resized.
void InstallerPane::resizeEvent(QResizeEvent* event)
{
    PlaceholderPane::resizeEvent(event);
    if (!isVisible())
        return;
    if (FontBar* bar = FontBar::ForWindow(window(), false); bar && bar->isVisible())
        bar->Fit();
}
