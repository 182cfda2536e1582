/*
 * Checks how the host captures, compares and restores the values of controls, first for every row
 * of the shared table and then for cases a row cannot express. Capturing yields a dictionary with
 * the control's state; comparing returns a change only if the control differs, and moves that
 * dictionary on to the present value. The change tells how to go back, and restoring needs nothing
 * but the control and that change. The later tests cover refused restores, outdated changes,
 * password fields, special characters, the states used for saving, and the shortcut by change
 * counters.
 */
#include "WidgetKindCases.h"
#include "WidgetTestHost.h"

#include "controls/widgets/ProjectListBox.h"
#include "support/Base64Lines.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace WidgetKindCases;

// The parameter is an index into Cases(), not the row itself. The plain tests below share the
// suite's name but use neither this class nor a parameter.
class WidgetKinds : public ::testing::TestWithParam<size_t>
{};

// The engine's round: capture, a user's edit found once with its words, the restore of that change
// gives back the recorded value and tells the pane, and the comparison after the restore is the step
// that redoes the edit.
TEST_P(WidgetKinds, ChangeRestoreAndRedo)
{
    const KindCase& kind = Cases().at(GetParam());
    // Declared before the window, so the host still exists while the window and its controls are
    // destroyed.
    RecordingHost host;
    QWidget window;
    QWidget* control = kind.make(&window);
    // The window has to be shown, because a restore into a hidden control is refused.
    window.show();

    std::optional<UndoDict> recorded = host->CaptureControl(control);
    ASSERT_TRUE(recorded);
    // An untouched control must compare as equal, or each poll would record a step.
    EXPECT_FALSE(host->CompareControl(control, *recorded));
    const QString before = kind.value(control);

    kind.edit(control);
    const QString edited = kind.value(control);
    // Guards the rest of the test: if the edit changed nothing, the checks for undo and redo would
    // prove little.
    ASSERT_NE(before, edited);
    const std::optional<UndoDict> change = host->CompareControl(control, *recorded);
    ASSERT_TRUE(change);
    EXPECT_EQ(change->value(QStringLiteral("UndoType")).toString(), kind.undoType);
    // A missing key also reads as an empty string, so the line above cannot tell the two apart. A
    // kind without words must leave the key out.
    EXPECT_EQ(change->contains(QStringLiteral("UndoType")), !kind.undoType.isEmpty());
    EXPECT_FALSE(host->CompareControl(control, *recorded)) << "the recorded state follows the change";

    int notified = 0;
    // Listening starts after the edit, so the count comes from the restore alone.
    kind.listen(control, &notified);
    ASSERT_TRUE(host->RestoreControl(control, *change));
    EXPECT_EQ(kind.value(control), before);
    EXPECT_GT(notified, 0) << "a restore tells the pane as the user's edit does";

    // The first comparison moved the recorded state on to the edited value, so the difference now
    // points the other way. For the text field, the change leads from "aXYbc" to "abc" and this
    // one back to "aXYbc".
    const std::optional<UndoDict> redo = host->CompareControl(control, *recorded);
    ASSERT_TRUE(redo);
    recorded = host->CaptureControl(control);
    ASSERT_TRUE(host->RestoreControl(control, *redo));
    EXPECT_EQ(kind.value(control), edited);
}

// The end of the range is excluded, so the indexes run from 0 to the last row, and a row added to
// the table is tested without a change here.
INSTANTIATE_TEST_SUITE_P(EachKind, WidgetKinds, ::testing::Range<size_t>(0, Cases().size()), CaseName);

TEST(WidgetKinds, HiddenAndUncapturedControlsAreNotRestored)
{
    RecordingHost host;
    QWidget window;
    QLineEdit* field = Field(&window, QStringLiteral("abc"));
    // A bare widget is no kind the host captures.
    auto* label = new QWidget(&window);
    window.show();

    std::optional<UndoDict> recorded = host->CaptureControl(field);
    field->setText(QStringLiteral("abcd"));
    const std::optional<UndoDict> change = host->CompareControl(field, *recorded);
    ASSERT_TRUE(change);
    // The refusal must show in the result and also leave the text as it is, at "abcd".
    field->hide();
    EXPECT_FALSE(host->RestoreControl(field, *change));
    EXPECT_EQ(field->text(), QStringLiteral("abcd"));

    EXPECT_FALSE(host->CaptureControl(label));
    // The change is a valid one, but it belongs to a text field; the host must turn it down for a
    // widget it does not keep.
    EXPECT_FALSE(host->RestoreControl(label, *change));
}

// Changes recorded against content that has changed since still restore, clamped to what is there.
TEST(WidgetKinds, RestoresClampToThePresentControl)
{
    RecordingHost host;
    QWidget window;
    window.show();

    ProjectListBox* list = List(&window, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    // A child added to a window that is already shown stays hidden until it is shown itself, and a
    // hidden control would be refused. The other controls in this test are shown for the same
    // reason.
    list->show();
    std::optional<UndoDict> listState = host->CaptureControl(list);
    // Removing C and then B leaves A, so the change carries the two removed rows.
    list->RemoveRow(2);
    list->RemoveRow(1);
    std::optional<UndoDict> listChange = host->CompareControl(list, *listState);
    ASSERT_TRUE(listChange);
    // With no rows left, the start at row 5 can only mean row 0. B and C come back there, while A,
    // which was not part of the change, does not.
    list->DeleteAllRows();
    list->SetSelectedIndex(-1);
    UndoDict stale = *listChange;
    stale.insert(QStringLiteral("ChangeStart"), 5);
    stale.insert(QStringLiteral("ListIndex"), 7);
    EXPECT_TRUE(host->RestoreControl(list, stale));
    EXPECT_EQ(ListValue(list), QStringLiteral("B0C0"));
    EXPECT_EQ(list->SelectedIndex(), -1) << "a selection beyond the rows selects none";

    auto* combo = new QComboBox(&window);
    combo->setEditable(true);
    combo->addItems({QStringLiteral("one"), QStringLiteral("two")});
    combo->show();
    // Index 8 is beyond the two items. The text is restored all the same, and no item is added to
    // match it.
    EXPECT_TRUE(host->RestoreControl(
        combo, UndoDict{{QStringLiteral("Value"), QStringLiteral("nine")}, {QStringLiteral("Index"), 8}}));
    EXPECT_EQ(combo->currentText(), QStringLiteral("nine"));
    EXPECT_EQ(combo->count(), 2);

    auto* popup = new QComboBox(&window);
    popup->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    popup->setCurrentIndex(1);
    popup->show();
    // There is no item 5 among the three, so the selection stays at 1, yet the restore still
    // counts as done.
    EXPECT_TRUE(host->RestoreControl(popup, UndoDict{{QStringLiteral("Value"), 5}}));
    EXPECT_EQ(popup->currentIndex(), 1);
    EXPECT_EQ(window.focusWidget(), popup) << "the pop-up takes the focus all the same";

    QLineEdit* field = Field(&window, QStringLiteral("ab"));
    field->show();
    // Position 40 in "ab" is cut back to 2, where there is nothing left to replace, so "Z" is
    // added at the end.
    const UndoDict beyond{{QStringLiteral("ChangeStart"), 40},
                          {QStringLiteral("ChangeLength"), 3},
                          {QStringLiteral("ChangeText"), QStringLiteral("Z")},
                          {QStringLiteral("SelStart"), 40},
                          {QStringLiteral("SelLength"), 1}};
    EXPECT_TRUE(host->RestoreControl(field, beyond));
    EXPECT_EQ(field->text(), QStringLiteral("abZ"));

    // The character between x and y takes two UTF-16 units, at positions 1 and 2, and y is at 3. A
    // start of 2 falls between the halves and has to move back to 1. The length of 99 is cut to
    // the end of the text, and a null ChangeText puts nothing in, so only "x" is left.
    auto* area = new QPlainTextEdit(QStringLiteral("x\U0001F600y"), &window);
    area->show();
    UndoDict inPair{{QStringLiteral("ChangeStart"), 2},
                    {QStringLiteral("ChangeLength"), 99},
                    {QStringLiteral("ChangeText"), QVariant()},
                    {QStringLiteral("SelStart"), 2},
                    {QStringLiteral("SelLength"), 0}};
    EXPECT_TRUE(host->RestoreControl(area, inPair));
    EXPECT_EQ(area->toPlainText(), QStringLiteral("x")) << "a span never cuts a surrogate pair";
}

TEST(WidgetKinds, PasswordFieldsKeepNoText)
{
    RecordingHost host;
    QWidget window;
    QLineEdit* field = Field(&window, QStringLiteral("secret"));
    // Set before the capture, so the host already sees a password field when it first reads the
    // control.
    field->setEchoMode(QLineEdit::Password);
    window.show();

    std::optional<UndoDict> recorded = host->CaptureControl(field);
    ASSERT_TRUE(recorded);
    // The field is still captured, with an empty value in place of its text, so the typing that
    // follows yields no change.
    EXPECT_TRUE(recorded->value(QStringLiteral("Value")).toString().isEmpty());
    QTest::keyClicks(field, QStringLiteral("more"));
    EXPECT_FALSE(host->CompareControl(field, *recorded));
    const std::optional<UndoDict> saving = host->SavingState(field);
    ASSERT_TRUE(saving);
    // Searches all the values and not just Value, so the text may not turn up under another key
    // either.
    for (const QVariant& value : *saving)
        EXPECT_FALSE(value.toString().contains(QStringLiteral("secret")));
}

TEST(WidgetKinds, PlainTextKeepsNoBreakSpacesAndReadsSeparatorsAsLineFeeds)
{
    RecordingHost host;
    QWidget window;
    auto* area = new QPlainTextEdit(&window);
    // QPlainTextEdit::toPlainText turns no-break spaces into ordinary ones, so its result alone
    // would not give the value expected here.
    area->setPlainText(QStringLiteral("a\u00a0b\ncd"));
    QTextCursor cursor(area->document());
    cursor.movePosition(QTextCursor::End);
    // A line separator breaks the line inside one block, unlike the "\n" before it, which starts a
    // new block. Both must read as "\n".
    cursor.insertText(QString(QChar::LineSeparator) + QStringLiteral("e"));
    window.show();

    std::optional<UndoDict> recorded = host->CaptureControl(area);
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->value(QStringLiteral("Value")).toString(), QStringLiteral("a\u00a0b\ncd\ne"));
    EXPECT_FALSE(area->document()->isUndoRedoEnabled()) << "the area's own undo is switched off";
}

// The snapshot's state of each kind: what a save compares.
TEST(WidgetKinds, SavingStates)
{
    RecordingHost host;
    QWidget window;
    QLineEdit* field = Field(&window, QStringLiteral("abc"));
    auto* styled = new QTextEdit(&window);
    styled->setPlainText(QStringLiteral("styled"));
    auto* popup = new QComboBox(&window);
    popup->addItems({QStringLiteral("a"), QStringLiteral("b")});
    popup->setCurrentIndex(1);
    auto* box = new QCheckBox(&window);
    box->setChecked(true);
    ProjectListBox* list = List(&window, {QStringLiteral("A")});
    window.show();

    // Compares the whole dictionary, so an extra key would fail as surely as a wrong value.
    EXPECT_EQ(*host->SavingState(field), (UndoDict{{QStringLiteral("Value"), QStringLiteral("abc")},
                                                   {QStringLiteral("SelStart"), 3},
                                                   {QStringLiteral("SelLength"), 0}}));
    const UndoDict styledState = *host->SavingState(styled);
    const QString base64 = styledState.value(QStringLiteral("Value")).toString();
    // Styled text is saved as RTF in base64, broken into lines of at most 76 characters.
    EXPECT_TRUE(DecodeBase64Lines(base64).startsWith("{\\rtf"));
    for (const QString& line : base64.split(QLatin1Char('\n')))
        EXPECT_LE(line.size(), 76);
    // A pop-up saves the text of its choice along with the index, which counts from 0.
    EXPECT_EQ(*host->SavingState(popup),
              (UndoDict{{QStringLiteral("Value"), QStringLiteral("b")}, {QStringLiteral("Index"), 1}}));
    // A checked box is saved as 1, although Qt's own number for the checked state is 2.
    EXPECT_EQ(*host->SavingState(box), (UndoDict{{QStringLiteral("Value"), 1}}));
    EXPECT_EQ(host->SavingState(list)->value(QStringLiteral("Rows")).toList().size(), 1);
}

// Polls skip controls whose change counters have not moved; whatever happens, they must answer as a
// full comparison does.
TEST(WidgetKinds, ChangeCountersAnswerAsFullComparisons)
{
    // Both hosts watch the same widgets, but the second has the counters switched off before its
    // first capture and so serves as the measure for the first.
    RecordingHost counted;
    RecordingHost full;
    full->States().SetUseChangeCounters(false);
    QWidget window;
    auto* plain = new QPlainTextEdit(QStringLiteral("plain"), &window);
    auto* styled = new QTextEdit(&window);
    styled->setPlainText(QStringLiteral("styled text"));
    ProjectListBox* list = List(&window, {QStringLiteral("A"), QStringLiteral("B")});
    window.show();

    const QList<QWidget*> controls{plain, styled, list};
    // Each host needs states of its own. A comparison updates the state it is given, so with a
    // shared one the second host would find nothing left to report.
    QList<UndoDict> countedStates;
    QList<UndoDict> fullStates;
    for (QWidget* control : controls) {
        countedStates.append(*counted->CaptureControl(control));
        fullStates.append(*full->CaptureControl(control));
    }
    // The steps run in order on the same controls, each starting from what the last one left.
    // Besides real edits there are cursor moves, rows written back as they were, and an empty step
    // for a poll with nothing done.
    const std::vector<std::function<void()>> steps{
        [&] { QTest::keyClicks(plain, QStringLiteral("x")); },
        [&] { plain->moveCursor(QTextCursor::Start); },
        [&] {
            // A separate cursor on the document formats "styled" without moving the area's own
            // cursor, so the format is all that changes.
            QTextCursor cursor(styled->document());
            cursor.setPosition(0);
            cursor.setPosition(6, QTextCursor::KeepAnchor);
            QTextCharFormat italic;
            italic.setFontItalic(true);
            cursor.mergeCharFormat(italic);
        },
        [&] { styled->moveCursor(QTextCursor::End); },
        [&] {
            // Types two characters and deletes them again. The document has been altered but its
            // text ends as it began, so a moved counter alone must not be taken for a change.
            QTest::keyClicks(styled, QStringLiteral("ab"));
            QTest::keyClick(styled, Qt::Key_Backspace);
            QTest::keyClick(styled, Qt::Key_Backspace);
        },
        [&] { list->SetSelectedIndex(1); },
        [&] { list->SetCellState(0, 1, 1); },
        [&] { list->SetRowTag(0, QStringLiteral("row tag")); },
        [&] { list->SetCellTag(1, 0, QStringLiteral("cell tag")); },
        [&] { list->SetRows(list->Rows()); },
        [&] { list->AddRow(); },
        [] {},
    };
    for (size_t step = 0; step < steps.size(); ++step) {
        steps[step]();
        // Compares all three controls after each step, not only the one it touched, so a change
        // reported for an idle control is caught as well.
        for (int i = 0; i < controls.size(); ++i) {
            const std::optional<UndoDict> a = counted->CompareControl(controls[i], countedStates[i]);
            const std::optional<UndoDict> b = full->CompareControl(controls[i], fullStates[i]);
            EXPECT_EQ(a.has_value(), b.has_value()) << "step " << step << ", control " << i;
            // The words can be compared only when both hosts found a change; the check above has
            // already reported a case where just one did.
            if (a && b) {
                EXPECT_EQ(a->value(QStringLiteral("UndoType")), b->value(QStringLiteral("UndoType")));
            }
        }
    }
}

} // namespace
