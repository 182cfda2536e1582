/*
 * Styled text is followed from a document into a recorded state, from there into a change, and
 * back into the document. CocoaGetStyleDifference compares two texts directly, while
 * GetTextAreaChangesDictionary compares a document with a state and, when it finds a change,
 * stores the new text and selection in that state. CocoaSetTextareaStyleByDictionary writes the
 * recorded part back. Order matters: the state must be captured before the edit, and comparing
 * again after an undo yields the redo, because the state by then holds the edited text.
 */
#include "undo/StyledTextChanges.h"

#include "navigation/widgets/StyledTextArea.h"
#include "support/RtfWriter.h"

#include <QRandomGenerator>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace PalimpsestInternals;

namespace {

// Uses the family and size that PrepareDocument sets as the default font, so plain runs and the
// document's own font agree.
TextStyle Plain()
{
    TextStyle style;
    style.family = QStringLiteral("Helvetica");
    style.pointSize = 12.0;
    return style;
}

// Differs from Plain in the bold flag alone, so one attribute separates the two.
TextStyle Bold()
{
    TextStyle style = Plain();
    style.bold = true;
    return style;
}

TextStyle Red()
{
    TextStyle style = Plain();
    style.color = Qt::red;
    return style;
}

// Runs written as "text|P" (plain), "text|B" (bold) or "text|R" (red), separated by spaces
// inside the brackets: "[ab|P cd|B]".
StyledText Styled(std::initializer_list<std::pair<const char*, char>> runs)
{
    StyledText text;
    // Any letter other than B or R gives the plain style.
    for (const auto& [chars, style] : runs)
        text.Append(QString::fromUtf8(chars), style == 'B' ? Bold() : style == 'R' ? Red() : Plain());
    return text;
}

// Writes a text in the bracket notation used by the tables. Line breaks become "/" and centred
// runs get a "C", so a centred bold "ab" reads "[ab|BC]". A style that matches neither Bold nor
// Red is written as "P", so equal strings do not prove equal texts.
QString Describe(const StyledText& text)
{
    QStringList runs;
    for (const StyledRun& run : text.Runs()) {
        TextStyle style = run.style;
        const bool centred = style.alignment == Qt::AlignHCenter;
        // The alignment is noted and then reset before the style is matched, so a centred bold run
        // is still recognised as bold.
        style.alignment = Qt::AlignLeft;
        QString name = style == Bold()  ? QStringLiteral("B")
                       : style == Red() ? QStringLiteral("R")
                                        : QStringLiteral("P");
        if (centred)
            name += QLatin1Char('C');
        runs << QString(run.text).replace(QLatin1Char('\n'), QLatin1Char('/')) + QLatin1Char('|') + name;
    }
    return QLatin1Char('[') + runs.join(QLatin1Char(' ')) + QLatin1Char(']');
}

// Puts start, length, recorded text and kind in one line. A missing "ChangeString" reads as an
// empty text and prints "[]".
QString Describe(const UndoDict& difference)
{
    return QStringLiteral("%1 %2 %3 %4")
        .arg(difference.value(QStringLiteral("CharChangeStart")).toInt())
        .arg(difference.value(QStringLiteral("CharChangelength")).toInt())
        .arg(Describe(difference.value(QStringLiteral("ChangeString")).value<StyledText>()))
        .arg(difference.value(QStringLiteral("UndoType")).toString());
}

// Sets the default font before the text goes in and turns off the document's own undo stack, so
// the dictionaries are the sole means of going back.
void PrepareDocument(QTextDocument& document, const StyledText& text)
{
    document.setUndoRedoEnabled(false);
    QFont font(QStringLiteral("Helvetica"));
    font.setPointSizeF(12.0);
    document.setDefaultFont(font);
    text.ApplyTo(document);
}

// Gives an empty text when the state holds none yet.
StyledText Recorded(const UndoDict& state)
{
    return state.value(QStringLiteral("TextDataRef")).value<StyledText>();
}

} // namespace

// Start and length count UTF-16 units in the current text, and ChangeString holds the recorded
// runs that stood there. In the middle-run case "ab" takes 2 units and "c" is shared, so the typed
// x gives start 3 and length 1.
TEST(StyledTextChangesTest, DifferenceFollowsTheRuns)
{
    struct Case
    {
        const char* name;
        StyledText recorded;
        StyledText current;
        const char* expected; // start, length, ChangeString, kind
    };
    // The Typing rows narrow the change down to characters, while the Formatting rows replace
    // whole runs: making "world" bold splits the single run, so all 11 characters are covered. New
    // attributes alone don't decide the kind, as a bold run added at the end is still Typing. An
    // emoji takes two units, so typing after the emoji and x starts at 3.
    const Case cases[] = {
        {"typed at the end", Styled({{"abc", 'P'}}), Styled({{"abcd", 'P'}}), "3 1 [] Typing"},
        {"deleted at the end", Styled({{"abcd", 'P'}}), Styled({{"abc", 'P'}}), "3 0 [d|P] Typing"},
        {"typed into an empty text", StyledText(), Styled({{"abc", 'P'}}), "0 3 [] Typing"},
        {"all deleted", Styled({{"ab", 'P'}, {"c", 'B'}}), StyledText(), "0 0 [ab|P c|B] Typing"},
        {"a run of other attributes added at the end", Styled({{"abc", 'P'}}), Styled({{"abc", 'P'}, {"de", 'B'}}),
         "3 2 [] Typing"},
        {"typed inside the middle run", Styled({{"ab", 'P'}, {"cd", 'B'}, {"ef", 'P'}}),
         Styled({{"ab", 'P'}, {"cxd", 'B'}, {"ef", 'P'}}), "3 1 [] Typing"},
        {"replaced inside the first run", Styled({{"hello", 'P'}, {"!", 'B'}}), Styled({{"jello", 'P'}, {"!", 'B'}}),
         "0 1 [h|P] Typing"},
        {"one word made bold", Styled({{"hello world", 'P'}}), Styled({{"hello ", 'P'}, {"world", 'B'}}),
         "0 11 [hello world|P] Formatting"},
        {"text of other attributes inserted mid-run", Styled({{"abc", 'P'}}),
         Styled({{"a", 'P'}, {"X", 'R'}, {"bc", 'P'}}), "0 4 [abc|P] Formatting"},
        {"a run's colour changed", Styled({{"ab", 'P'}, {"cd", 'B'}, {"ef", 'P'}}),
         Styled({{"ab", 'P'}, {"cd", 'R'}, {"ef", 'P'}}), "2 2 [cd|B] Formatting"},
        {"a middle run deleted", Styled({{"ab", 'P'}, {"cd", 'B'}, {"ef", 'R'}}), Styled({{"ab", 'P'}, {"ef", 'R'}}),
         "2 0 [cd|B] Formatting"},
        {"an emoji replaced by another", Styled({{"a\xF0\x9F\x98\x80z", 'P'}}), Styled({{"a\xF0\x9F\x98\x81z", 'P'}}),
         "1 2 [\xF0\x9F\x98\x80|P] Typing"},
        {"typed after an emoji", Styled({{"\xF0\x9F\x98\x80", 'B'}, {"x", 'P'}}),
         Styled({{"\xF0\x9F\x98\x80", 'B'}, {"xy", 'P'}}), "3 1 [] Typing"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Describe(CocoaGetStyleDifference(c.recorded, c.current)).toStdString(), c.expected) << c.name;
}

// One state goes through all the calls and each step builds on the one before, so the steps can't
// be reordered or run alone.
TEST(StyledTextChangesTest, DetectionKeepsTheRecordedStateCurrent)
{
    QTextDocument document;
    PrepareDocument(document, Styled({{"hello world", 'P'}}));

    // A state without a recorded text is a first capture: no change, the text is recorded.
    UndoDict state;
    EXPECT_FALSE(GetTextAreaChangesDictionary(document, 5, 3, state));
    EXPECT_TRUE(Recorded(state) == Styled({{"hello world", 'P'}}));

    // Another selection alone is no change and is not recorded.
    EXPECT_FALSE(GetTextAreaChangesDictionary(document, 1, 0, state));
    EXPECT_EQ(state.value(QStringLiteral("SelStart")).toInt(), 5);

    // Formatting carries the selection recorded before it.
    QTextCursor cursor(&document);
    // Positions 6 to 11 cover "world".
    cursor.setPosition(6);
    cursor.setPosition(11, QTextCursor::KeepAnchor);
    cursor.mergeCharFormat(Bold().CharFormat());
    std::optional<UndoDict> change = GetTextAreaChangesDictionary(document, 6, 5, state);
    ASSERT_TRUE(change);
    EXPECT_EQ(change->value(QStringLiteral("UndoType")).toString(), QStringLiteral("Formatting"));
    // The change carries the earlier selection, 5 and 3, while the state checked below has moved
    // on to 6 and 5. Reading the old selection after the state was updated would lose it.
    EXPECT_EQ(change->value(QStringLiteral("SelStart")).toInt(), 5);
    EXPECT_EQ(change->value(QStringLiteral("SelLength")).toInt(), 3);
    EXPECT_TRUE(Recorded(state) == Styled({{"hello ", 'P'}, {"world", 'B'}}));
    EXPECT_EQ(state.value(QStringLiteral("SelStart")).toInt(), 6);
    EXPECT_EQ(state.value(QStringLiteral("SelLength")).toInt(), 5);

    // Typing selects what an undo puts back.
    cursor.setPosition(1);
    // Removes the four characters from 1 to 5, "ello". The caller passes an empty selection at 1,
    // but the change selects start 1 and length 4, which is the text that comes back.
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    change = GetTextAreaChangesDictionary(document, 1, 0, state);
    ASSERT_TRUE(change);
    EXPECT_EQ(change->value(QStringLiteral("UndoType")).toString(), QStringLiteral("Typing"));
    EXPECT_EQ(change->value(QStringLiteral("SelStart")).toInt(), 1);
    EXPECT_EQ(change->value(QStringLiteral("SelLength")).toInt(), 4);

    // The result is the text with "world" in bold, not the first one: each detected change moves
    // the recorded text forward, so an undo goes back one step.
    CocoaSetTextareaStyleByDictionary(document, *change);
    EXPECT_TRUE(StyledText::FromDocument(document) == Styled({{"hello ", 'P'}, {"world", 'B'}}));
}

// Typing into the area the program shows, with its default font, must not read as a change of
// attributes: the typed characters take the attributes of their neighbours.
TEST(StyledTextChangesTest, TypingInTheStyledAreaIsTyping)
{
    struct Case
    {
        const char* name;
        StyledText initial;
        int caret;
    };
    // In the last case, caret 3 lies between c and d, inside the bold run.
    const Case cases[] = {
        {"empty area", StyledText(), 0},
        {"end of a plain text", Styled({{"abc", 'P'}}), 3},
        {"middle of a bold run", Styled({{"ab", 'P'}, {"cd", 'B'}, {"ef", 'P'}}), 3},
    };
    for (const Case& c : cases) {
        StyledTextArea area;
        area.document()->setUndoRedoEnabled(false);
        // The empty area is left untouched, so typing there starts from whatever font the area has
        // by itself.
        if (!c.initial.IsEmpty()) {
            ASSERT_TRUE(area.SetRTFValue(RtfWriter::Write(c.initial))) << c.name;
        }
        QTextCursor caret = area.textCursor();
        caret.setPosition(c.caret);
        area.setTextCursor(caret);
        // The capture has to come after the text is loaded and before the keys are sent; otherwise
        // the difference would include the loading or miss the typing.
        UndoDict state = GetTextAreaStateDictionary(*area.document(), c.caret, 0);
        // Kept separately, because the detection below replaces the text recorded in the state.
        const StyledText before = Recorded(state);

        QTest::keyClicks(&area, QStringLiteral("xy"));
        // Two typed characters leave the caret two further on.
        const std::optional<UndoDict> change = GetTextAreaChangesDictionary(*area.document(), c.caret + 2, 0, state);
        ASSERT_TRUE(change) << c.name;
        EXPECT_EQ(change->value(QStringLiteral("UndoType")).toString(), QStringLiteral("Typing")) << c.name;
        // The text difference is nested under its own key, while the kind and the selection lie
        // beside it in the change.
        const UndoDict difference = change->value(QStringLiteral("CocoaChangeDict")).toMap();
        EXPECT_EQ(difference.value(QStringLiteral("CharChangeStart")).toInt(), c.caret) << c.name;
        EXPECT_EQ(difference.value(QStringLiteral("CharChangelength")).toInt(), 2) << c.name;

        CocoaSetTextareaStyleByDictionary(*area.document(), *change);
        EXPECT_EQ(Describe(StyledText::FromDocument(*area.document())).toStdString(), Describe(before).toStdString())
            << c.name;
    }
}

// What the engine does with every step: undo restores the recorded text, and comparing again
// gives the redo, which restores the edited text. Random edits of attributes, text, paragraphs
// and characters outside the Basic Multilingual Plane.
TEST(StyledTextChangesTest, RestoringAChangeGivesBackTheRecordedText)
{
    // The fixed seed gives the same sequence on every run, so the round number in a failure
    // message is enough to find the case again.
    QRandomGenerator random(7);
    const QString pieces[] = {QStringLiteral("ab"),          QStringLiteral("c"),
                              QStringLiteral("\n"),          QString::fromUtf8("\xF0\x9F\x98\x80"),
                              QStringLiteral("hello world"), QString::fromUtf8("\xC3\xA9")};
    const TextStyle styles[] = {Plain(), Bold(), Red()};
    const auto randomText = [&] {
        StyledText text;
        // Zero pieces is possible, so empty texts are covered too.
        const int n = random.bounded(6);
        for (int i = 0; i < n; ++i)
            text.Append(pieces[random.bounded(int(std::size(pieces)))], styles[random.bounded(3)]);
        return text;
    };
    // A position of the text that does not split a surrogate pair.
    const auto randomPosition = [&](const QTextDocument& document) {
        // The document counts its final paragraph separator as a character: "abc" has a count of
        // 4, leaving positions 0 to 3.
        const int length = document.characterCount() - 1;
        int at = random.bounded(length + 1);
        // A low surrogate at this position means it lies inside a pair, so it moves back before
        // the high one. With "a" and an emoji, position 2 becomes 1.
        if (at > 0 && at < length && document.characterAt(at).isLowSurrogate())
            --at;
        return at;
    };

    for (int round = 0; round < 1000; ++round) {
        QTextDocument document;
        PrepareDocument(document, randomText());
        const int selStart = random.bounded(3);
        UndoDict state = GetTextAreaStateDictionary(document, selStart, 1);
        const StyledText recorded = Recorded(state);

        QTextCursor cursor(&document);
        // One or two edits are folded into a single change, which may then have to span places far
        // apart.
        const int edits = 1 + random.bounded(2);
        for (int e = 0; e < edits; ++e) {
            const int a = randomPosition(document);
            const int b = randomPosition(document);
            // Ordering the two positions makes the selection run forwards. When they are equal it
            // is empty, and a removal does nothing.
            cursor.setPosition(std::min(a, b));
            cursor.setPosition(std::max(a, b), QTextCursor::KeepAnchor);
            switch (random.bounded(4)) {
            case 0:
                cursor.removeSelectedText();
                break;
            case 1:
                cursor.mergeCharFormat(styles[random.bounded(3)].CharFormat());
                break;
            case 2: {
                QTextBlockFormat block;
                // Alignment belongs to paragraphs, so this reaches beyond the selected characters
                // to every paragraph the selection touches.
                block.setAlignment(random.bounded(2) ? Qt::AlignHCenter : Qt::AlignLeft);
                cursor.mergeBlockFormat(block);
                break;
            }
            default:
                randomText().InsertAt(cursor);
                break;
            }
        }
        // Read before the undo, since the redo is checked against it.
        const StyledText edited = StyledText::FromDocument(document);
        const std::optional<UndoDict> undo = GetTextAreaChangesDictionary(document, 0, 0, state);
        // A change must be reported exactly when the content differs. Edits that had no effect or
        // cancelled each other give none, and the round ends there.
        ASSERT_EQ(bool(undo), !(edited == recorded)) << round;
        if (!undo)
            continue;

        CocoaSetTextareaStyleByDictionary(document, *undo);
        ASSERT_EQ(Describe(StyledText::FromDocument(document)).toStdString(), Describe(recorded).toStdString())
            << round << ": " << Describe(recorded).toStdString() << " -> " << Describe(edited).toStdString();
        // The string comparison above gives a readable message; this one also catches the
        // attributes that Describe leaves out.
        ASSERT_TRUE(StyledText::FromDocument(document) == recorded) << round;

        // The document now shows the recorded text and the state holds the edited one, so the same
        // comparison runs the other way and gives the redo.
        const std::optional<UndoDict> redo = GetTextAreaChangesDictionary(document, 0, 0, state);
        ASSERT_TRUE(redo) << round;
        CocoaSetTextareaStyleByDictionary(document, *redo);
        ASSERT_EQ(Describe(StyledText::FromDocument(document)).toStdString(), Describe(edited).toStdString())
            << round << ": " << Describe(recorded).toStdString() << " -> " << Describe(edited).toStdString() << " redo "
            << Describe(redo->value(QStringLiteral("CocoaChangeDict")).toMap()).toStdString();
        ASSERT_TRUE(StyledText::FromDocument(document) == edited) << round;
    }
}

// Each case applies a bold X to "abc". Start 50 becomes 3 and appends, length 50 from 1 removes
// just "bc", and start -4 becomes 0 with one character replaced.
TEST(StyledTextChangesTest, RestoreIsClampedToTheDocument)
{
    struct Case
    {
        const char* name;
        int start;
        int length;
        const char* expected;
    };
    const Case cases[] = {
        {"start beyond the end", 50, 2, "abcX"},
        {"length beyond the end", 1, 50, "aX"},
        {"negative start", -4, 1, "Xbc"},
    };
    for (const Case& c : cases) {
        QTextDocument document;
        PrepareDocument(document, Styled({{"abc", 'P'}}));
        // There is no kind or selection here: putting text back needs the three difference keys
        // alone.
        const UndoDict difference{{QStringLiteral("CharChangeStart"), c.start},
                                  {QStringLiteral("CharChangelength"), c.length},
                                  {QStringLiteral("ChangeString"), QVariant::fromValue(Styled({{"X", 'B'}}))}};
        CocoaSetTextareaStyleByDictionary(document, UndoDict{{QStringLiteral("CocoaChangeDict"), difference}});
        EXPECT_EQ(document.toPlainText(), QLatin1String(c.expected)) << c.name;
    }

    // A change without its difference leaves the document alone.
    QTextDocument document;
    PrepareDocument(document, Styled({{"abc", 'P'}}));
    CocoaSetTextareaStyleByDictionary(document, UndoDict{{QStringLiteral("UndoType"), QStringLiteral("Typing")}});
    EXPECT_EQ(document.toPlainText(), QStringLiteral("abc"));
}

// Asking twice without an edit must give the same bytes, so the last check can put a difference
// down to the edit.
TEST(StyledTextChangesTest, RtfFollowsTheContent)
{
    QTextDocument document;
    PrepareDocument(document, Styled({{"hello ", 'P'}, {"world", 'B'}}));
    const QByteArray first = CocoaRTFFromTextarea(document);
    EXPECT_TRUE(first.startsWith("{\\rtf1"));
    EXPECT_EQ(CocoaRTFFromTextarea(document), first);

    QTextCursor cursor(&document);
    cursor.select(QTextCursor::Document);
    // The characters stay as they were, so the new RTF must come from the attributes alone.
    cursor.mergeCharFormat(Red().CharFormat());
    EXPECT_NE(CocoaRTFFromTextarea(document), first);
}
