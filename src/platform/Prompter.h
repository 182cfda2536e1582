#pragma once

#include "platform/Seam.h"

#include <QString>
#include <QStringList>

#include <functional>

class QObject;

// Messages and questions put to the user. The GUI installs the message-box implementation at
// start; tests install scripted answers. Without one installed (programs without a window)
// messages go to standard error and questions get no answer.
//
// Two kinds: the modal ones wait for the user and are for a user's own command (a menu item, a
// close); the later ones wait for no one and are what serving a request, loading a project and
// running a job use. Where nothing may wait (see NoNestedLoop) the modal ones cannot be reached:
// ShowMessage shows its text as ShowMessageLater does, and Ask asks nothing.
//
// about, where given, is the object the message is about (a window or a widget in it): its box
// opens in front of that window.
class Prompter : public Seam<Prompter>
{
public:
    virtual ~Prompter();

    // Shows text in a plain modal message box with one button to dismiss it.
    void ShowMessage(const QString& text, QObject* about = nullptr);

    // Shows text without waiting for it to be dismissed, on a later turn of the event loop: after
    // the caller, and any answer it owes, is done. By default it is shown then by ShowMessage.
    virtual void ShowMessageLater(const QString& text, QObject* about = nullptr);

    // Asks a question with the given buttons, the first being the default one: title is the
    // question itself, text explains it. A button labelled "Cancel" is chosen by Escape. Returns
    // the index of the button chosen, or -1 when the box was closed without a choice (or could
    // not be shown, where nothing may wait).
    int Ask(const QString& title, const QString& text, const QStringList& buttons);

    // Asks the same without waiting: the box comes on a later turn of the event loop, holding the
    // input of about's window (a sheet) but nothing else. answered gets the index of the button
    // chosen; Escape, or closing the box without a choice, chooses cancelButton. When about is
    // gone by then, nothing is asked and answered is never called. By default the question is
    // put then by Ask.
    virtual void AskLater(const QString& title, const QString& text, const QStringList& buttons, int cancelButton,
                          QObject* about, std::function<void(int)> answered);

    // Writes to standard error and answers no question.
    static Prompter& Fallback();

protected:
    // What ShowMessage and Ask show where waiting is allowed.
    virtual void ShowModalMessage(const QString& text, QObject* about) = 0;
    virtual int AskModal(const QString& title, const QString& text, const QStringList& buttons) = 0;
};
