#include "common/ScriptedPrompter.h"

#include <QQueue>

#include <gtest/gtest.h>

class ScriptedPrompter::Fake final : public Prompter
{
public:
    void ShowMessage(const QString& text) override { messages.append(text); }
    int Ask(const QString& title, const QString& text, const QStringList& buttons) override
    {
        questions.append({title, text, buttons});
        if (answers.isEmpty()) {
            ADD_FAILURE() << "Unscripted question: " << text.toStdString();
            return -1;
        }
        return answers.dequeue();
    }

    QStringList messages;
    QList<Question> questions;
    QQueue<int> answers;
};

ScriptedPrompter::ScriptedPrompter() : mFake(std::make_unique<Installed<Fake>>()) {}

ScriptedPrompter::~ScriptedPrompter() = default;

void ScriptedPrompter::AnswerNext(int index)
{
    (*mFake)->answers.enqueue(index);
}

const QStringList& ScriptedPrompter::Messages() const
{
    return (*mFake)->messages;
}

const QList<ScriptedPrompter::Question>& ScriptedPrompter::Questions() const
{
    return (*mFake)->questions;
}

void ScriptedPrompter::Clear()
{
    (*mFake)->messages.clear();
    (*mFake)->questions.clear();
}
