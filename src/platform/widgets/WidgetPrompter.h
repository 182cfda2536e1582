#pragma once

#include "platform/Prompter.h"

// Messages and questions in QMessageBox, modal to the whole program.
class WidgetPrompter final : public Prompter
{
public:
    void ShowMessage(const QString& text) override;
    int Ask(const QString& title, const QString& text, const QStringList& buttons) override;
};
