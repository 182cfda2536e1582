#pragma once

#include "support/Result.h"

#include <QString>
#include <QStringList>

// The distribution job's working folder ".work" inside the project package: "Bundle/Contents" holds
// a copy of the application bundle (the component's root), "Bundle/Resources" copies of the
// installer's texts and picture, and the packages and the distribution file sit beside "Bundle".
// Plain functions with no GUI object, so the job runs them off the GUI thread.
namespace WorkingFolder {

QString Path(const QString& projectFolder);            // .work
QString ContentsFolder(const QString& projectFolder);  // .work/Bundle/Contents
QString ResourcesFolder(const QString& projectFolder); // .work/Bundle/Resources

// Removes what a former run left (a ".work" that is a link goes as a link, never followed), then
// makes the folders afresh and copies into them the items of resourcesFolder whose names contain
// ".rtf" or ".png" (in any case) and the bundle. An empty or missing resourcesFolder adds nothing;
// an item of it that is a symbolic link is left out as if absent (what it leads to is not the
// project's) and its name added to linksLeftOut. Stops at the first failure and says what failed.
Status Populate(const QString& projectFolder, const QString& resourcesFolder, const QString& bundlePath,
                QStringList* linksLeftOut = nullptr);

// Removes the working folder (a link as a link); a missing one is fine.
Status Remove(const QString& projectFolder);

} // namespace WorkingFolder
