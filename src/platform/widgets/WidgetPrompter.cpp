#include "platform/widgets/WidgetPrompter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

void WidgetPrompter::ShowMessage(const QString& text)
{
    QMessageBox box;
    box.setWindowTitle(QApplication::applicationName());
    box.setText(text);
    box.exec();
}

void WidgetPrompter::ShowMessageLater(const QString& text)
{
    mLaterBoxes.removeAll(nullptr);
    // The same message asked for again while it is still open only comes forward.
    for (const QPointer<QMessageBox>& open : std::as_const(mLaterBoxes))
        if (open->text() == text && open->isVisible()) {
            open->raise();
            open->activateWindow();
            return;
        }
    auto* box = new QMessageBox;
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->setWindowTitle(QApplication::applicationName());
    box->setText(text);
    box->setStandardButtons(QMessageBox::Ok);
    mLaterBoxes.append(box);
    box->show();
}

int WidgetPrompter::Ask(const QString& title, const QString& text, const QStringList& buttons)
{
    QMessageBox box;
    box.setWindowTitle(QApplication::applicationName());
    // The question is the box's main text, its explanation the smaller text below it.
    box.setText(title);
    box.setInformativeText(text);
    QList<QAbstractButton*> added;
    for (const QString& label : buttons) {
        QPushButton* button = box.addButton(label, QMessageBox::ActionRole);
        if (added.isEmpty())
            box.setDefaultButton(button);
        if (label == QStringLiteral("Cancel"))
            box.setEscapeButton(button);
        added.append(button);
    }
    box.exec();
    return int(added.indexOf(box.clickedButton()));
}
