#pragma once

#include "platform/Seam.h"

#include <QString>
#include <QStringList>

struct FileType;

// The open dialogs. The GUI installs the real dialogs at start; tests install scripted answers.
// Without one installed (programs without a window) every dialog is cancelled.
class FileChooser : public Seam<FileChooser>
{
public:
    virtual ~FileChooser();

    // Asks for one existing item of the type (an application bundle is a folder). Returns its
    // absolute path, or an empty string when the dialog is cancelled.
    virtual QString ChooseItemToOpen(const FileType& type) = 0;

    // Asks for any number of existing files of any type, with the prompt shown in the dialog.
    // Returns their absolute paths in the dialog's order; none when the dialog is cancelled.
    virtual QStringList ChooseItemsToOpen(const QString& prompt);

    // Asks for one existing folder. Returns its absolute path, or empty when cancelled.
    virtual QString ChooseFolder(const QString& prompt);

    // Cancels every dialog.
    static FileChooser& Fallback();
};
