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

int WidgetPrompter::Ask(const QString& title, const QString& text, const QStringList& buttons)
{
    QMessageBox box;
    box.setWindowTitle(title);
    box.setText(text);
    QList<QAbstractButton*> added;
    for (const QString& label : buttons) {
        QPushButton* button = box.addButton(label, QMessageBox::ActionRole);
        if (added.isEmpty())
            box.setDefaultButton(button);
        added.append(button);
    }
    box.exec();
    return int(added.indexOf(box.clickedButton()));
}
