#pragma once

#include <QAction>
#include <QString>

// An entry of the start window's saved-projects menu: one project package of the projects folder.
// Choosing it opens the project, or brings its open project window forward.
class ProjectMenuItem final : public QAction
{
    Q_OBJECT

public:
    ProjectMenuItem(const QString& title, QObject* parent);

    // The package the item stands for; empty when never set.
    QString File() const { return mFile; }
    // Stores the package and shows its icon; an empty path leaves the icon as it was.
    void SetFile(const QString& path);

    void Action();

private:
    QString mFile;
};
