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

    // Asks a question with the given buttons, the first being the default one. Returns the index of
    // the button chosen, or -1 when the box was closed without a choice.
    virtual int Ask(const QString& title, const QString& text, const QStringList& buttons) = 0;

    // Writes to standard error and answers no question.
    static Prompter& Fallback();
};
