#pragma once

#include "platform/FileChooser.h"
#include "support/FileTypes.h"

#include <QStringList>

// Answers the open dialogs from a script, first answer first; an empty answer (or none left) is a
// cancelled dialog. Records the name of the type each dialog was limited to.
class ScriptedFileChooser final : public FileChooser
{
public:
    explicit ScriptedFileChooser(QStringList answers = {}) : mAnswers(std::move(answers)) {}

    QString ChooseItemToOpen(const FileType& type) override
    {
        Asked.append(type.Name);
        return mAnswers.isEmpty() ? QString() : mAnswers.takeFirst();
    }

    QStringList Asked;

private:
    QStringList mAnswers;
};
