#include "platform/widgets/WidgetPrompter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

// The window a box about this object stands in front of; none when it is gone or no widget.
QWidget* windowOf(QObject* about)
{
    auto* widget = qobject_cast<QWidget*>(about);
    return widget ? widget->window() : nullptr;
}

QMessageBox* newBox(QWidget* over)
{
    auto* box = new QMessageBox(over);
    box->setWindowTitle(QApplication::applicationName());
    return box;
}

// The question as the box's main text, its explanation the smaller text below it; the first
// button is the default one. Returns the buttons in the order given.
QList<QAbstractButton*> poseQuestion(QMessageBox& box, const QString& title, const QString& text,
                                     const QStringList& buttons)
{
    box.setText(title);
    box.setInformativeText(text);
    QList<QAbstractButton*> added;
    for (const QString& label : buttons) {
        QPushButton* button = box.addButton(label, QMessageBox::ActionRole);
        if (added.isEmpty())
            box.setDefaultButton(button);
        added.append(button);
    }
    return added;
}

} // namespace

void WidgetPrompter::ShowModalMessage(const QString& text, QObject* about)
{
    QMessageBox box(windowOf(about));
    box.setWindowTitle(QApplication::applicationName());
    box.setText(text);
    box.exec();
}

void WidgetPrompter::ShowMessageLater(const QString& text, QObject* about)
{
    // Shown once the caller is done: after the answer it owes, and after the window it is about
    // has been shown, so that the box comes up in front of it.
    QMetaObject::invokeMethod(
        &mLater, [this, text, about = QPointer<QObject>(about)] { ShowNonModal(text, windowOf(about.data())); },
        Qt::QueuedConnection);
}

void WidgetPrompter::ShowNonModal(const QString& text, QWidget* over)
{
    mLaterBoxes.removeAll(nullptr);
    // The same message asked for again while it is still open only comes forward.
    for (const QPointer<QMessageBox>& open : std::as_const(mLaterBoxes))
        if (open->text() == text && open->isVisible()) {
            open->raise();
            open->activateWindow();
            return;
        }
    QMessageBox* box = newBox(over);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->setText(text);
    box->setStandardButtons(QMessageBox::Ok);
    mLaterBoxes.append(box);
    box->show();
    box->raise();
    box->activateWindow();
}

int WidgetPrompter::AskModal(const QString& title, const QString& text, const QStringList& buttons)
{
    QMessageBox box;
    box.setWindowTitle(QApplication::applicationName());
    const QList<QAbstractButton*> added = poseQuestion(box, title, text, buttons);
    const qsizetype cancel = buttons.indexOf(QStringLiteral("Cancel"));
    if (cancel >= 0)
        box.setEscapeButton(added.at(cancel));
    box.exec();
    return int(added.indexOf(box.clickedButton()));
}

void WidgetPrompter::AskLater(const QString& title, const QString& text, const QStringList& buttons, int cancelButton,
                              QObject* about, std::function<void(int)> answered)
{
    const bool hadAsker = about != nullptr;
    QMetaObject::invokeMethod(
        &mLater,
        [title, text, buttons, cancelButton, about = QPointer<QObject>(about), hadAsker,
         answered = std::move(answered)] {
            if (hadAsker && !about)
                return;
            QMessageBox* box = newBox(windowOf(about.data()));
            box->setAttribute(Qt::WA_DeleteOnClose);
            const QList<QAbstractButton*> added = poseQuestion(*box, title, text, buttons);
            if (cancelButton >= 0 && cancelButton < added.size())
                box->setEscapeButton(added.at(cancelButton));
            QObject::connect(box, &QDialog::finished, box, [box, added, cancelButton, answered] {
                const int chosen = int(added.indexOf(box->clickedButton()));
                if (answered)
                    answered(chosen < 0 ? cancelButton : chosen);
            });
            // Window-modal and shown at once: the window waits for the answer, the program does not.
            box->open();
            box->raise();
            box->activateWindow();
        },
        Qt::QueuedConnection);
}
