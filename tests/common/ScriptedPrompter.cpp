#include "common/ScriptedPrompter.h"
#include "common/HangCeiling.h"

#include <QQueue>
#include <QTest>

#include <gtest/gtest.h>

class ScriptedPrompter::Fake final : public Prompter
{
public:
    QStringList messages;
    QList<Question> questions;
    QQueue<int> answers;

protected:
    void ShowModalMessage(const QString& text, QObject*) override { messages.append(text); }
    int AskModal(const QString& title, const QString& text, const QStringList& buttons) override
    {
        // Noted before an answer is looked for, so an unscripted question is listed too.
        questions.append({title, text, buttons});
        if (answers.isEmpty()) {
            ADD_FAILURE() << "Unscripted question: " << text.toStdString();
            return -1;
        }
        return answers.dequeue();
    }
};

ScriptedPrompter::ScriptedPrompter() : mFake(std::make_unique<Installed<Fake>>()) {}

// Defined here because destroying the pointer needs the complete Fake, which the header only
// declares.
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

bool ScriptedPrompter::WaitForMessages(qsizetype count)
{
    // Counts all messages since construction or the last Clear: with two already shown, waiting
    // for two returns at once.
    return QTest::qWaitFor([&] { return Messages().size() >= count; }, HangCeilingMs);
}

bool ScriptedPrompter::WaitForQuestions(qsizetype count)
{
    return QTest::qWaitFor([&] { return Questions().size() >= count; }, HangCeilingMs);
}

// Answers still queued are kept for later questions.
void ScriptedPrompter::Clear()
{
    (*mFake)->messages.clear();
    (*mFake)->questions.clear();
}
