#include "icons/widgets/FileSelect.h"

FileSelect::FileSelect(QWidget* parent)
    : PlaceholderPane(QStringLiteral("Copy Files"),
                      QStringLiteral("Files and folders copied into the application bundle."), parent)
{}

void FileSelect::editList(const PlistValue& entries)
{
    mResourceList = entries.isArray() ? entries : PlistValue::array();
    SetDetail(QStringLiteral("%1 items").arg(mResourceList.size()));
}
