#pragma once

#include "platform/FileChooser.h"

// The open dialogs as QFileDialog, modal to the whole program.
class WidgetFileChooser final : public FileChooser
{
public:
    QString ChooseItemToOpen(const FileType& type) override;
    QStringList ChooseItemsToOpen(const QString& prompt) override;
    QString ChooseFolder(const QString& prompt) override;
    QString ChooseFolderAt(const QString& prompt, const QString& startFolder, const QString& actionCaption) override;
};
