#pragma once

#include "platform/Prompter.h"

#include <QList>
#include <QPointer>

class QMessageBox;

// Messages and questions in QMessageBox, modal to the whole program; messages shown later are in
// boxes that are not modal, one box per text.
class WidgetPrompter final : public Prompter
{
public:
    void ShowMessage(const QString& text) override;
    void ShowMessageLater(const QString& text) override;
    int Ask(const QString& title, const QString& text, const QStringList& buttons) override;

private:
    QList<QPointer<QMessageBox>> mLaterBoxes;
};
