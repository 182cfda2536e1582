#pragma once

#include <QAction>

// The saved-projects menu's last entry: shows the projects folder in the file manager.
class ShowDocsFolderMenuItem final : public QAction
{
    Q_OBJECT

public:
    explicit ShowDocsFolderMenuItem(QObject* parent);

    void Action();
};
