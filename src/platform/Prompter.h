#pragma once

#include "platform/Seam.h"

#include <QString>
#include <QStringList>

// Messages and questions put to the user in a modal box. The GUI installs the message-box
// implementation at start; tests install scripted answers. Without one installed (programs
// without a window) messages go to standard error and questions get no answer.
class Prompter : public Seam<Prompter>
{
public:
    virtual ~Prompter();

    // Shows text in a plain modal message box with one button to dismiss it.
    virtual void ShowMessage(const QString& text) = 0;

    // Shows text without waiting for it to be dismissed: for messages that must not hold up the
    // caller (an answer owed to another program, a queue of requests). By default the message is
    // shown by ShowMessage on a later turn of the event loop, outside the caller.
    virtual void ShowMessageLater(const QString& text);

    // Asks a question with the given buttons, the first being the default one: title is the
    // question itself, text explains it. A button labelled "Cancel" is chosen by Escape. Returns
    // the index of the button chosen, or -1 when the box was closed without a choice.
    virtual int Ask(const QString& title, const QString& text, const QStringList& buttons) = 0;

    // Writes to standard error and answers no question.
    static Prompter& Fallback();
};
