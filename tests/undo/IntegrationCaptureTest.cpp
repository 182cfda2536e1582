// A styled text area captured again without an edit gives the capture it gave before (kept, not
// made anew: Undo captures every window); only its selection is read afresh.
#include "undo/WidgetTestHost.h"

#include "support/StyledText.h"

#include <QTest>
#include <QTextCursor>
#include <QTextEdit>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Two hosts capture the same widget after every step and must agree. The steps run in order on one
// text area, so each starts from the text and selection the previous one left.
TEST(IntegrationCapture, AKeptStyledCaptureIsTheFullCapture)
{
    RecordingHost kept;
    RecordingHost full;
    // With the change counters off, this host supplies the reference captures.
    full->States().SetUseChangeCounters(false);
    QWidget window;
    auto* styled = new QTextEdit(&window);
    styled->setPlainText(QStringLiteral("styled text"));
    window.show();

    // The first step changes nothing and gives both hosts a capture to start from, so the next
    // step can show that a moved caret is read afresh.
    const std::vector<std::pair<const char*, std::function<void()>>> steps{
        {"nothing", [] {}},
        {"selection only", [&] { styled->moveCursor(QTextCursor::End); }},
        {"typing", [&] { QTest::keyClicks(styled, QStringLiteral("ab")); }},
        {"selection after typing",
         [&] {
             QTextCursor cursor = styled->textCursor();
             cursor.setPosition(2);
             // Anchor 2 and position 7 select five characters, so both captures should report a
             // start of 2 and a length of 5.
             cursor.setPosition(7, QTextCursor::KeepAnchor);
             styled->setTextCursor(cursor);
         }},
        {"format only",
         [&] {
             QTextCharFormat bold;
             bold.setFontWeight(QFont::Bold);
             // The bold goes to the selection left by the step before. The characters stay the
             // same, so only the attributes can tell the captures apart.
             styled->textCursor().mergeCharFormat(bold);
         }},
        {"replaced document text", [&] { styled->setPlainText(QStringLiteral("another")); }},
        {"a new document", [&] { styled->setDocument(new QTextDocument(QStringLiteral("new"), styled)); }},
    };
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        step();
        const std::optional<UndoDict> a = kept->CaptureControl(styled);
        const std::optional<UndoDict> b = full->CaptureControl(styled);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->value(QStringLiteral("TextDataRef")).value<StyledText>(),
                  b->value(QStringLiteral("TextDataRef")).value<StyledText>());
        EXPECT_EQ(a->value(QStringLiteral("SelStart")), b->value(QStringLiteral("SelStart")));
        EXPECT_EQ(a->value(QStringLiteral("SelLength")), b->value(QStringLiteral("SelLength")));
    }
}

} // namespace
