#include "platform/FileChooser.h"

#include "support/FileTypes.h"

namespace {

class CancellingFileChooser final : public FileChooser
{
public:
    QString ChooseItemToOpen(const FileType&) override { return {}; }
};

std::unique_ptr<FileChooser>& installed()
{
    static std::unique_ptr<FileChooser> chooser;
    return chooser;
}

} // namespace

FileChooser::~FileChooser() = default;

QStringList FileChooser::ChooseItemsToOpen(const QString&)
{
    return {};
}

QString FileChooser::ChooseFolder(const QString&)
{
    return {};
}

QString FileChooser::ChooseFolderAt(const QString& prompt, const QString&, const QString&)
{
    return ChooseFolder(prompt);
}

FileChooser& FileChooser::Current()
{
    static CancellingFileChooser fallback;
    FileChooser* chooser = installed().get();
    return chooser ? *chooser : fallback;
}

std::unique_ptr<FileChooser> FileChooser::Install(std::unique_ptr<FileChooser> chooser)
{
    std::swap(installed(), chooser);
    return chooser;
}
