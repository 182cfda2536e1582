/*
 * Supplies defaults that answer each dialog as cancelled, so an implementation has to override
 * only ChooseItemToOpen.
 */
#include "platform/FileChooser.h"

#include "support/FileTypes.h"

namespace {

class CancellingFileChooser final : public FileChooser
{
public:
    QString ChooseItemToOpen(const FileType&) override { return {}; }
};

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

FileChooser& FileChooser::Fallback()
{
    // Built on the first call, then shared by later ones.
    static CancellingFileChooser fallback;
    return fallback;
}
