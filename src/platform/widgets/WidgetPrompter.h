#pragma once

#include "platform/Prompter.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QMessageBox;
class QWidget;

// Messages and questions in QMessageBox. The modal ones are modal to the whole program. Messages
// shown later are in boxes that are not modal, one box per text; questions asked later hold only
// their window's input. A box about a window is that window's own dialog, so it stays in front
// of it.
class WidgetPrompter final : public Prompter
{
public:
    void ShowMessageLater(const QString& text, QObject* about = nullptr) override;
    void AskLater(const QString& title, const QString& text, const QStringList& buttons, int cancelButton,
                  QObject* about, std::function<void(int)> answered) override;

protected:
    void ShowModalMessage(const QString& text, QObject* about) override;
    int AskModal(const QString& title, const QString& text, const QStringList& buttons) override;

private:
    void ShowNonModal(const QString& text, QWidget* over);

    QList<QPointer<QMessageBox>> mLaterBoxes;
    // The context of the boxes still to be shown: they are dropped with this prompter.
    QObject mLater;
};
