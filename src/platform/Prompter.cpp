/*
 * Decides whether a message or question may wait for the user now, is put off, or is given up.
 * ShowMessage and Ask check NoNestedLoop before they reach the modal calls an implementation
 * supplies. The later variants queue a call on the application object and look up the installed
 * prompter again when it runs, since it may have been replaced meanwhile. With no prompter
 * installed, text goes to standard error.
 */
#include "platform/Prompter.h"

#include "platform/NoNestedLoop.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <cstdio>

namespace {

class StandardErrorPrompter final : public Prompter
{
protected:
    void ShowModalMessage(const QString& text, QObject*) override
    {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        std::fflush(stderr);
    }
    int AskModal(const QString& title, const QString& text, const QStringList& buttons) override
    {
        std::fprintf(stderr, "%s: %s [%s] (no answer)\n", title.toLocal8Bit().constData(),
                     text.toLocal8Bit().constData(), buttons.join(QStringLiteral(" / ")).toLocal8Bit().constData());
        std::fflush(stderr);
        // Counts as closed without a choice, which AskLater turns into its cancelButton.
        return -1;
    }
};

} // namespace

Prompter::~Prompter() = default;

void Prompter::ShowMessage(const QString& text, QObject* about)
{
    if (NoNestedLoop::Active()) {
        ShowMessageLater(text, about);
        return;
    }
    ShowModalMessage(text, about);
}

int Prompter::Ask(const QString& title, const QString& text, const QStringList& buttons)
{
    if (NoNestedLoop::Active()) {
        // A question here would hold up whoever waits on this code; its caller must ask later.
        qWarning("Kestrel: \"%s\" was not asked: nothing may wait here", qPrintable(title));
        return -1;
    }
    return AskModal(title, text, buttons);
}

void Prompter::ShowMessageLater(const QString& text, QObject* about)
{
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application there is no event loop to queue on, so the text is shown at once.
    if (!app) {
        ShowModalMessage(text, about);
        return;
    }
    // Whoever is installed by then shows it; one put in place since shows it in its own later way.
    QMetaObject::invokeMethod(
        app,
        [asker = this, text, about = QPointer<QObject>(about)] {
            Prompter& current = Prompter::Current();
            // asker is compared but not dereferenced, as that prompter may be gone by now. If a
            // NoNestedLoop scope is open at this point, ShowMessage queues the text once more.
            if (&current == asker)
                current.ShowMessage(text, about.data());
            else
                current.ShowMessageLater(text, about.data());
        },
        Qt::QueuedConnection);
}

void Prompter::AskLater(const QString& title, const QString& text, const QStringList& buttons, int cancelButton,
                        QObject* about, std::function<void(int)> answered)
{
    // Captures copies, because it usually runs after AskLater has returned.
    const auto ask = [title, text, buttons, cancelButton](const std::function<void(int)>& answer) {
        const int chosen = Prompter::Current().Ask(title, text, buttons);
        // With the buttons Save, Discard and Cancel and cancelButton 2, a result of -1 is passed
        // on as 2. A question that Ask gave up because nothing may wait ends the same way.
        if (answer)
            answer(chosen < 0 ? cancelButton : chosen);
    };
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        ask(answered);
        return;
    }
    // As for messages: one put in place since asks in its own later way.
    QMetaObject::invokeMethod(
        app,
        [asker = this, ask, title, text, buttons, cancelButton, answered = std::move(answered),
         about = QPointer<QObject>(about), hadAbout = about != nullptr] {
            // hadAbout tells an object that has been deleted from one that was not given: the
            // first drops the question, the second still asks it. A message, in contrast, is shown
            // even when its object is gone.
            if (hadAbout && !about)
                return;
            Prompter& current = Prompter::Current();
            if (&current == asker)
                ask(answered);
            else
                current.AskLater(title, text, buttons, cancelButton, about.data(), answered);
        },
        Qt::QueuedConnection);
}

Prompter& Prompter::Fallback()
{
    static StandardErrorPrompter fallback;
    return fallback;
}
