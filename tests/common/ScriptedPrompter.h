#pragma once

#include "common/Installed.h"
#include "platform/Prompter.h"

#include <QList>
#include <QStringList>

// Puts scripted answers in place of the program's message boxes for its own lifetime, then puts
// the previous prompter back. Records what was shown and asked.
class ScriptedPrompter final
{
public:
    struct Question
    {
        QString title;
        QString text;
        QStringList buttons;
    };

    ScriptedPrompter();
    ~ScriptedPrompter();
    ScriptedPrompter(const ScriptedPrompter&) = delete;
    ScriptedPrompter& operator=(const ScriptedPrompter&) = delete;

    // The answer (a button index) to give to the next question; questions not scripted fail the
    // test and get -1.
    void AnswerNext(int index);

    const QStringList& Messages() const;
    const QList<Question>& Questions() const;
    void Clear();

    // Messages shown later, and questions asked later, come on a later turn of the event loop:
    // these let it run until there are at least count of them (false when they do not come).
    bool WaitForMessages(qsizetype count);
    bool WaitForQuestions(qsizetype count);

private:
    class Fake;
    std::unique_ptr<Installed<Fake>> mFake;
};
