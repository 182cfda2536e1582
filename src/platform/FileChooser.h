#pragma once

#include <QString>

#include <memory>

struct FileType;

// The open dialogs. The GUI installs the real dialogs at start; tests install scripted answers.
// Without one installed (programs without a window) every dialog is cancelled.
class FileChooser
{
public:
    virtual ~FileChooser();

    // Asks for one existing item of the type (an application bundle is a folder). Returns its
    // absolute path, or an empty string when the dialog is cancelled.
    virtual QString ChooseItemToOpen(const FileType& type) = 0;

    // The installed chooser, else the one that cancels every dialog.
    static FileChooser& Current();

    // Installs a chooser (null: none) and hands back the one it replaces.
    static std::unique_ptr<FileChooser> Install(std::unique_ptr<FileChooser> chooser);
};
