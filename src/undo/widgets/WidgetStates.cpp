/*
 * Reads, compares, restores and saves the state of Qt controls, with KindOf choosing the branch
 * for each of these jobs. Capture gives a control's first state; Compare later measures the
 * control against it, returns the old value as a change and brings the recorded state up to date.
 * Restore writes such a change into the widget and leaves the recorded state alone. Edit counters,
 * noted by Capture and Compare, let Compare skip documents and lists that have not changed since.
 * SavingState serves snapshots and leaves those counters as they are.
 */
#include "undo/widgets/WidgetStates.h"

#include "controls/widgets/ProjectListBox.h"
#include "support/Base64Lines.h"
#include "undo/ListBoxChanges.h"
#include "undo/Palimpsest_CustomUndo.h"
#include "undo/StyledTextChanges.h"
#include "undo/TextSpans.h"
#include "undo/UndoKeys.h"
#include "undo/widgets/ControlRevealer.h"

#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include <algorithm>
#include <utility>

namespace {

using namespace UndoKeys;

// A half-open range of UTF-16 units: End is the first unit after it, and Start is never greater
// than End.
struct Span
{
    int Start = 0;
    int End = 0;
};

// A span clamped to the text, widened so that it never cuts a surrogate pair.
Span ClampSpan(const QString& text, qint64 start, qint64 length)
{
    // A text of 5 units with start 3 and length 10 gives 3 to 5; a negative length gives an empty
    // span. The sum is formed in 64 bits, so two int values cannot overflow it.
    const qint64 size = text.size();
    Span span;
    span.Start = int(std::clamp<qint64>(start, 0, size));
    span.End = int(std::clamp<qint64>(span.Start + std::max<qint64>(length, 0), span.Start, size));
    const auto splitsPair = [&text](int at) {
        return at > 0 && at < text.size() && text.at(at).isLowSurrogate() && text.at(at - 1).isHighSurrogate();
    };
    // Start moves back and End moves forward, so the whole character is taken. With a pair at
    // units 1 and 2, even an empty span at 2 becomes 1 to 3.
    if (splitsPair(span.Start))
        --span.Start;
    if (splitsPair(span.End))
        ++span.End;
    return span;
}

// Without a selection, selectionStart would be -1, so the caret position is given with length 0.
std::pair<int, int> Selection(const QLineEdit* field)
{
    if (!field->hasSelectedText())
        return {field->cursorPosition(), 0};
    return {field->selectionStart(), field->selectionLength()};
}

// The start is the smaller position whichever way the user dragged, so the direction of the
// selection is not kept.
std::pair<int, int> Selection(const QTextCursor& cursor)
{
    return {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

UndoDict SelectionState(const QString& text, std::pair<int, int> selection)
{
    UndoDict state;
    state.insert(kValue, text);
    state.insert(kSelStart, selection.first);
    state.insert(kSelLength, selection.second);
    return state;
}

// What a text span's restore selects: the text it put back.
void AddSpanSelection(UndoDict& change)
{
    // A change that only inserted has a null text, which reads as an empty string: the selection
    // is then just a caret at the change's start.
    change.insert(kSelStart, change.value(kChangeStart).toInt());
    change.insert(kSelLength, int(change.value(kChangeText).toString().size()));
}

// Tests for the keys and not their values, because a null ChangeText is valid and means that
// nothing stood there before.
bool HasSpan(const UndoDict& change)
{
    return change.contains(kChangeStart) && change.contains(kChangeLength) && change.contains(kChangeText);
}

// The text goes in through the field's own editing, so the field raises textEdited as for typing.
void SetFieldText(QLineEdit* field, const QString& text)
{
    // An equal text returns early, so the field raises no signals and keeps its caret.
    if (field->text() == text)
        return;
    // Selecting everything first makes the insert replace the old text instead of adding to it.
    field->selectAll();
    field->insert(text);
    if (field->text() != text) { // refused by a validator or a length limit
        // setText is not held back by a validator, but it does not raise textEdited, so the signal
        // is raised by hand for listeners that wait for typing.
        field->setText(text);
        Q_EMIT field->textEdited(text);
    }
}

void SelectText(QLineEdit* field, const UndoDict& change)
{
    // Clamped against the text now in the field, because setSelection ignores a start outside it.
    // The new text must therefore be in place before this is called.
    const Span span =
        ClampSpan(field->text(), change.value(kSelStart).toLongLong(), change.value(kSelLength).toLongLong());
    field->setSelection(span.Start, span.End - span.Start);
}

QTextCursor SelectionCursor(QTextDocument* document, const UndoDict& change)
{
    // PlainAreaText swaps separators one for one, so an offset in it is also a cursor position in
    // the document. The clamp matters because setPosition does not move a cursor to a position out
    // of range.
    const Span span = ClampSpan(WidgetStates::PlainAreaText(*document), change.value(kSelStart).toLongLong(),
                                change.value(kSelLength).toLongLong());
    QTextCursor cursor(document);
    cursor.setPosition(span.Start);
    cursor.setPosition(span.End, QTextCursor::KeepAnchor);
    return cursor;
}

// The line of the selection start becomes the first visible line.
void ScrollToSelection(QTextEdit* area)
{
    // textCursor returns a copy, so moving it leaves the area's selection alone.
    QTextCursor start = area->textCursor();
    start.setPosition(start.selectionStart());
    QScrollBar* bar = area->verticalScrollBar();
    bar->setValue(bar->value() + area->cursorRect(start).top());
}

// A plain text area scrolls by lines, not pixels, and a wrapped paragraph takes several. If the
// paragraph's first line is 12 and the position lies on its third wrapped line, the value is 12 +
// 2 = 14. A paragraph with no laid-out lines yet uses its first line number.
void ScrollToSelection(QPlainTextEdit* area)
{
    const int position = area->textCursor().selectionStart();
    const QTextBlock block = area->document()->findBlock(position);
    int line = block.firstLineNumber();
    if (const QTextLayout* layout = block.layout(); layout && layout->lineCount() > 0)
        line += layout->lineForTextPosition(position - block.position()).lineNumber();
    area->verticalScrollBar()->setValue(line);
}

// Replaces the span in place instead of setting the whole text, so the rest of the document is not
// touched. insertText turns each '\n' into a paragraph break. The edit block joins removal and
// insertion into one change.
void ReplacePlainSpan(QTextDocument& document, const UndoDict& change)
{
    const Span span = ClampSpan(WidgetStates::PlainAreaText(document), change.value(kChangeStart).toLongLong(),
                                change.value(kChangeLength).toLongLong());
    const QString replacement = change.value(kChangeText).toString();
    QTextCursor cursor(&document);
    cursor.setPosition(span.Start);
    cursor.setPosition(span.End, QTextCursor::KeepAnchor);
    cursor.beginEditBlock();
    if (replacement.isEmpty())
        cursor.removeSelectedText();
    else
        cursor.insertText(replacement);
    cursor.endEditBlock();
}

// A check box's state as stored: 0 unchecked, 1 checked, 2 mixed (Qt numbers the last two the
// other way round).
int CheckValue(const QCheckBox* box)
{
    // Restore holds the reverse of this mapping, so the two must be changed together.
    switch (box->checkState()) {
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return 2;
    default:
        return 0;
    }
}

// Both are kept because the text of an editable combo box can differ from the entry at its index.
UndoDict TextAndIndex(const QComboBox* combo)
{
    UndoDict state;
    state.insert(kValue, combo->currentText());
    state.insert(kIndex, combo->currentIndex());
    return state;
}

// Reads the list afresh and marks nothing as seen; a caller that wants that calls NoteSeen itself.
UndoDict ListState(const ProjectListBox* list)
{
    QList<ListBoxCellType> columnTypes;
    for (int column = 0; column < list->ColumnCount(); ++column)
        columnTypes.append(list->ColumnType(column));
    return PalimpsestInternals::GetListBoxState(list->Rows(), columnTypes, list->SelectedIndex());
}

// A null value and a button destroyed since the change both come out as null, which SelectedSet
// takes as "none selected".
QRadioButton* RadioOf(const QVariant& value)
{
    return qobject_cast<QRadioButton*>(value.value<QPointer<QObject>>().data());
}

// The change carries the value from before, since that is what a restore writes back.
UndoDict Changed(const QString& key, const QVariant& recorded, const QString& undoType)
{
    UndoDict change;
    change.insert(key, recorded);
    change.insert(kUndoType, undoType);
    return change;
}

} // namespace

WidgetStates::WidgetStates() = default;
WidgetStates::~WidgetStates() = default;

// Subclasses count as their base kind, and a null control gives Other. Whether a combo box is a
// ComboBox or a PopupMenu is asked at each call, so it follows the box's present editable setting.
WidgetStates::Kind WidgetStates::KindOf(const QObject* control)
{
    if (qobject_cast<const QLineEdit*>(control))
        return Kind::TextField;
    if (qobject_cast<const QPlainTextEdit*>(control))
        return Kind::PlainArea;
    if (qobject_cast<const QTextEdit*>(control))
        return Kind::StyledArea;
    if (const auto* combo = qobject_cast<const QComboBox*>(control))
        return combo->isEditable() ? Kind::ComboBox : Kind::PopupMenu;
    if (qobject_cast<const QRadioButton*>(control))
        return Kind::RadioButton;
    if (qobject_cast<const QCheckBox*>(control))
        return Kind::CheckBox;
    // Scroll bars move the view, not a value of the document.
    if (qobject_cast<const QAbstractSlider*>(control) && !qobject_cast<const QScrollBar*>(control))
        return Kind::Slider;
    if (qobject_cast<const ProjectListBox*>(control))
        return Kind::ListBox;
    return Kind::Other;
}

// Works on the raw text, in which non-breaking spaces stay as they are; toPlainText would turn
// them into ordinary spaces. Each replacement is one unit for one, so lengths and positions still
// match the document.
QString WidgetStates::PlainAreaText(const QTextDocument& document)
{
    QString text = document.toRawText();
    for (QChar& c : text)
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = QLatin1Char('\n');
    return text;
}

// Counts the changes to a document from the first time it is asked about, starting at 0. The
// number says nothing about the content; it only tells whether something happened between two
// calls.
quint64 WidgetStates::DocumentEdits(QTextDocument* document)
{
    const auto it = mDocumentEdits.constFind(document);
    if (it != mDocumentEdits.constEnd())
        return *it;
    mDocumentEdits.insert(document, 0);
    // contentsChange also fires for formatting, which a styled area needs. The lambdas use this,
    // so mConnections is their context and the connections end with it.
    QObject::connect(document, &QTextDocument::contentsChange, &mConnections,
                     [this, document] { ++mDocumentEdits[document]; });
    // Dropping the entry lets a new document at the same address get its own connections and start
    // again at 0.
    QObject::connect(document, &QObject::destroyed, &mConnections,
                     [this, document] { mDocumentEdits.remove(document); });
    return 0;
}

// Both the source and its count must match, so an area that was given another document is compared
// in full. With mUseCounters off the answer is false each time, and callers do the full
// comparison.
bool WidgetStates::UnchangedSinceSeen(const QObject* control, const QObject* source, quint64 count) const
{
    if (!mUseCounters)
        return false;
    const auto it = mSeen.constFind(control);
    return it != mSeen.constEnd() && it->Source == source && it->Count == count;
}

// The count should be one read before the contents: an edit that slips in between then leaves a
// higher count, and the next Compare looks again.
void WidgetStates::NoteSeen(const QObject* control, QObject* source, quint64 count)
{
    mSeen.insert(control, Seen{source, count});
}

// Switching undo off also clears the document's own history. It is done once for each area and
// document, and again when the area gets a different document.
void WidgetStates::DisallowUndos(QWidget* area, QTextDocument* document)
{
    if (mUndosDisabled.value(area) == document)
        return;
    document->setUndoRedoEnabled(false);
    mUndosDisabled.insert(area, document);
}

// Gives the state that later calls of Compare measure against, or nullopt for a kind that is not
// captured. For text areas and lists it also notes the present count, so that Compare can return
// at once until something is edited.
std::optional<UndoDict> WidgetStates::Capture(QWidget* control)
{
    switch (KindOf(control)) {
    case Kind::TextField: {
        auto* field = static_cast<QLineEdit*>(control);
        // A password is never kept, not even in memory: the field's state is always empty.
        if (field->echoMode() == QLineEdit::Password)
            return SelectionState(QString(), {0, 0});
        return SelectionState(field->text(), Selection(field));
    }
    case Kind::PlainArea: {
        auto* area = static_cast<QPlainTextEdit*>(control);
        QTextDocument* document = area->document();
        DisallowUndos(area, document);
        NoteSeen(area, document, DocumentEdits(document));
        return SelectionState(PlainAreaText(*document), Selection(area->textCursor()));
    }
    case Kind::StyledArea: {
        auto* area = static_cast<QTextEdit*>(control);
        QTextDocument* document = area->document();
        DisallowUndos(area, document);
        // Read before the content and used both for the seen mark and as the key of the cached
        // capture.
        const quint64 edits = DocumentEdits(document);
        NoteSeen(area, document, edits);
        const auto [start, length] = Selection(area->textCursor());
        // A text not edited since it was last captured is taken as it was: Undo captures every
        // window again, and a long styled text is what that would spend its time on.
        const auto cached = mStyledCaptures.constFind(area);
        if (mUseCounters && cached != mStyledCaptures.constEnd() && cached->Document == document &&
            cached->Count == edits) {
            // Moving the caret is not an edit and leaves the count as it is, so the selection in
            // the cached state may be old and is replaced with the present one.
            UndoDict state = cached->State;
            state.insert(kSelStart, start);
            state.insert(kSelLength, length);
            return state;
        }
        UndoDict state = PalimpsestInternals::GetTextAreaStateDictionary(*document, start, length);
        mStyledCaptures.insert(area, StyledCapture{document, edits, state});
        return state;
    }
    case Kind::ComboBox:
        return TextAndIndex(static_cast<QComboBox*>(control));
    case Kind::PopupMenu:
        return UndoDict{{kValue, static_cast<QComboBox*>(control)->currentIndex()}};
    case Kind::RadioButton:
        // The returned state is only a marker. The selection belongs to the whole group and is
        // kept in mRadios, which is also where Compare looks for it.
        mRadios.SetUp(static_cast<QRadioButton*>(control));
        return UndoDict{{QStringLiteral("Inited"), true}};
    case Kind::CheckBox:
        return UndoDict{{kValue, CheckValue(static_cast<QCheckBox*>(control))}};
    case Kind::Slider:
        return UndoDict{{kValue, static_cast<QAbstractSlider*>(control)->value()}};
    case Kind::ListBox: {
        auto* list = static_cast<ProjectListBox*>(control);
        NoteSeen(list, list, list->Revision());
        return ListState(list);
    }
    case Kind::Other:
        break;
    }
    return std::nullopt;
}

// On a change, the result holds what stood there before and recorded is brought up to date, so the
// next call reports only what happened since. Moving the caret in a text field or plain area is no
// change by itself; their recorded selection is renewed only together with the text.
std::optional<UndoDict> WidgetStates::Compare(QWidget* control, UndoDict& recorded)
{
    switch (KindOf(control)) {
    case Kind::TextField: {
        auto* field = static_cast<QLineEdit*>(control);
        if (field->echoMode() == QLineEdit::Password)
            return std::nullopt;
        const QString text = field->text();
        const QString before = recorded.value(kValue).toString();
        if (text == before)
            return std::nullopt;
        // From "cat" to "cart" the span has start 2, length 1 and a null text: one unit to take
        // out and nothing to put back. AddSpanSelection then adds a caret at 2.
        std::optional<UndoDict> change = PalimpsestInternals::GetTextDifference(before, text);
        if (!change)
            return std::nullopt;
        change->insert(kUndoType, QStringLiteral("Typing"));
        AddSpanSelection(*change);
        // Replaced only after the difference has been taken, and with the selection as it is after
        // the edit.
        recorded = SelectionState(text, Selection(field));
        return change;
    }
    case Kind::PlainArea: {
        auto* area = static_cast<QPlainTextEdit*>(control);
        QTextDocument* document = area->document();
        const quint64 edits = DocumentEdits(document);
        if (UnchangedSinceSeen(area, document, edits))
            return std::nullopt;
        const QString text = PlainAreaText(*document);
        const QString before = recorded.value(kValue).toString();
        std::optional<UndoDict> change;
        if (text != before)
            change = PalimpsestInternals::GetTextDifference(before, text);
        // Noted even if the text came out the same. A letter typed and deleted again raises the
        // count but leaves no difference, and without this the text would be read again at each
        // call.
        NoteSeen(area, document, edits);
        if (!change)
            return std::nullopt;
        change->insert(kUndoType, QStringLiteral("Typing"));
        AddSpanSelection(*change);
        recorded = SelectionState(text, Selection(area->textCursor()));
        return change;
    }
    case Kind::StyledArea: {
        auto* area = static_cast<QTextEdit*>(control);
        QTextDocument* document = area->document();
        const quint64 edits = DocumentEdits(document);
        if (UnchangedSinceSeen(area, document, edits))
            return std::nullopt;
        const auto [start, length] = Selection(area->textCursor());
        // This call updates recorded itself, so nothing is assigned here, unlike in the plain
        // area.
        std::optional<UndoDict> change =
            PalimpsestInternals::GetTextAreaChangesDictionary(*document, start, length, recorded);
        // Comes after the comparison: if that throws, the document is not marked as seen and the
        // next call tries again.
        NoteSeen(area, document, edits);
        return change;
    }
    case Kind::ComboBox: {
        auto* combo = static_cast<QComboBox*>(control);
        const QString text = combo->currentText();
        // A change of letter case alone makes no step, and recorded then keeps the earlier
        // spelling.
        if (text.compare(recorded.value(kValue).toString(), Qt::CaseInsensitive) == 0)
            return std::nullopt;
        UndoDict change = Changed(kValue, recorded.value(kValue), QStringLiteral("ComboBox Value Change"));
        change.insert(kIndex, recorded.value(kIndex, -1));
        recorded.insert(kIndex, combo->currentIndex());
        recorded.insert(kValue, text);
        return change;
    }
    case Kind::PopupMenu: {
        const int index = static_cast<QComboBox*>(control)->currentIndex();
        // The contains test is needed because a missing value would read as 0 and pass for the
        // first entry. The change then carries -1, no entry, as the old value.
        if (recorded.contains(kValue) && recorded.value(kValue).toInt() == index)
            return std::nullopt;
        UndoDict change = Changed(kValue, recorded.value(kValue, -1), QStringLiteral("Popup Menu Change"));
        recorded.insert(kValue, index);
        return change;
    }
    case Kind::CheckBox: {
        const int state = CheckValue(static_cast<QCheckBox*>(control));
        if (recorded.contains(kValue) && recorded.value(kValue).toInt() == state)
            return std::nullopt;
        UndoDict change = Changed(kValue, recorded.value(kValue, 0), QStringLiteral("Checkbox Change"));
        recorded.insert(kValue, state);
        return change;
    }
    case Kind::RadioButton: {
        auto* button = static_cast<QRadioButton*>(control);
        // Without a group from Capture there is nothing to compare with; recorded plays no part
        // for radio buttons.
        if (!mRadios.HasGroup(button))
            return std::nullopt;
        QRadioButton* selected = mRadios.SelectedGet(button);
        QRadioButton* before = mRadios.Recorded(button);
        if (selected == before)
            return std::nullopt;
        // A null value stands for "none was selected". The QPointer keeps the change from holding
        // a dangling button if it is destroyed before the undo.
        const QVariant value = before ? QVariant::fromValue(QPointer<QObject>(before)) : QVariant();
        // Updated at once, so the group's other buttons find no difference when their turn comes.
        mRadios.SetRecorded(button, selected);
        return Changed(kValue, value, QStringLiteral("Multiple Selection Change"));
    }
    case Kind::Slider: {
        const int value = static_cast<QAbstractSlider*>(control)->value();
        if (recorded.contains(kValue) && recorded.value(kValue).toInt() == value)
            return std::nullopt;
        UndoDict change = Changed(kValue, recorded.value(kValue, 0), QStringLiteral("Slider Value Change"));
        recorded.insert(kValue, value);
        return change;
    }
    case Kind::ListBox: {
        auto* list = static_cast<ProjectListBox*>(control);
        const quint64 revision = list->Revision();
        if (UnchangedSinceSeen(list, list, revision))
            return std::nullopt;
        // The rows are read only when the revision has moved, which spares long lists the work at
        // each call.
        const UndoDict current = ListState(list);
        // After a change the current entries are copied over one by one, so a key that only
        // recorded holds survives.
        std::optional<UndoDict> change = PalimpsestInternals::GetListboxStateChange(recorded, current);
        NoteSeen(list, list, revision);
        if (change)
            for (auto it = current.constBegin(); it != current.constEnd(); ++it)
                recorded.insert(it.key(), it.value());
        return change;
    }
    case Kind::Other:
        break;
    }
    return std::nullopt;
}

namespace {

// Brings forward the pages that hold the control, and lets the panes' navigators show it.
void Reveal(QWidget* control)
{
    // Collected from the innermost outwards and called after the walk, so whatever a revealer does
    // to the widgets cannot upset the climb through the parents.
    QList<ControlRevealer*> revealers;
    // Stops at the control's own window, though that window is still tried as the last parent.
    for (QWidget* child = control; child && !child->isWindow(); child = child->parentWidget()) {
        QWidget* parent = child->parentWidget();
        // A tab widget keeps its pages in a stack of its own. Telling the tab widget, not the
        // stack, makes the tab bar follow.
        if (auto* stack = qobject_cast<QStackedWidget*>(parent)) {
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
                tabs->setCurrentWidget(child);
            else
                stack->setCurrentWidget(child);
        }
        if (auto* revealer = dynamic_cast<ControlRevealer*>(parent))
            revealers.append(revealer);
    }
    for (ControlRevealer* revealer : std::as_const(revealers))
        revealer->RevealControl(control);
}

} // namespace

// Writes a change into the control and brings it into view; false means that the value was not
// touched. isHidden asks about the control itself, so one that merely sits on a page in the
// background is still restored.
bool WidgetStates::Restore(QWidget* control, const UndoDict& change)
{
    if (!control || control->isHidden())
        return false;
    // Done before the value is written, so that focus and scrolling below act on a control whose
    // page is in front.
    Reveal(control);
    switch (KindOf(control)) {
    case Kind::TextField: {
        auto* field = static_cast<QLineEdit*>(control);
        if (field->echoMode() == QLineEdit::Password || !HasSpan(change))
            return false;
        // The span is applied to the text as it is now. For "cart" with start 2, length 1 and a
        // null text the result is "ca" + "" + "t" = "cat", with the caret at 2.
        SetFieldText(field, PalimpsestInternals::SetStringByDictionary(change, field->text()));
        field->setFocus();
        // Set after the focus, so the change's selection is the one that remains.
        SelectText(field, change);
        return true;
    }
    case Kind::PlainArea: {
        auto* area = static_cast<QPlainTextEdit*>(control);
        if (!HasSpan(change))
            return false;
        ReplacePlainSpan(*area->document(), change);
        area->setFocus();
        // Built after the text is back, because the selection is clamped to the new text.
        area->setTextCursor(SelectionCursor(area->document(), change));
        ScrollToSelection(area);
        return true;
    }
    case Kind::StyledArea: {
        auto* area = static_cast<QTextEdit*>(control);
        PalimpsestInternals::CocoaSetTextareaStyleByDictionary(*area->document(), change);
        area->setTextCursor(SelectionCursor(area->document(), change));
        ScrollToSelection(area);
        area->setFocus();
        return true;
    }
    case Kind::ComboBox: {
        auto* combo = static_cast<QComboBox*>(control);
        // The index goes first because setting it also writes that entry's text; the recorded
        // text, perhaps typed freely, then replaces it. In the other order it would be lost. An
        // index beyond the entries is skipped.
        const int index = change.value(kIndex, -1).toInt();
        if (index >= -1 && index < combo->count())
            combo->setCurrentIndex(index);
        combo->setCurrentText(change.value(kValue).toString());
        combo->setFocus();
        return true;
    }
    case Kind::PopupMenu: {
        auto* popup = static_cast<QComboBox*>(control);
        const int index = change.value(kValue, -1).toInt();
        // An index that no longer fits the entries, or is already current, changes nothing; the
        // menu still takes the focus and the result is true.
        if (index >= -1 && index < popup->count() && index != popup->currentIndex()) {
            popup->setCurrentIndex(index);
            // A choice from the menu raises activated too; panes listen to either.
            if (index >= 0) {
                Q_EMIT popup->activated(index);
                Q_EMIT popup->textActivated(popup->itemText(index));
            }
        }
        popup->setFocus();
        return true;
    }
    case Kind::CheckBox: {
        auto* box = static_cast<QCheckBox*>(control);
        const int state = change.value(kValue).toInt();
        if (state == 2)
            box->setTristate(true);
        // The reverse of CheckValue; a missing value reads as 0, unchecked.
        box->setCheckState(state == 1 ? Qt::Checked : state == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
        box->setFocus();
        return true;
    }
    case Kind::RadioButton: {
        auto* button = static_cast<QRadioButton*>(control);
        mRadios.SelectedSet(button, RadioOf(change.value(kValue)));
        return true;
    }
    case Kind::Slider: {
        auto* slider = static_cast<QAbstractSlider*>(control);
        // The slider limits the value to its present range.
        slider->setValue(change.value(kValue).toInt());
        slider->setFocus();
        return true;
    }
    case Kind::ListBox: {
        auto* list = static_cast<ProjectListBox*>(control);
        // A copy is changed and then handed back, so the list itself does not pass through
        // half-applied states.
        QList<ListBoxRow> rows = list->Rows();
        int listIndex = list->SelectedIndex();
        PalimpsestInternals::ApplyListboxChange(rows, listIndex, change);
        // Rebuilt as a whole, so the list raises RowsChanged as for the user's edit.
        list->SetRows(rows);
        // Set after the rows, as the limit depends on their new number. With no rows the range
        // shrinks to -1, nothing selected.
        list->SetSelectedIndex(std::clamp(listIndex, -1, list->RowCount() - 1));
        return true;
    }
    case Kind::Other:
        break;
    }
    return false;
}

// Gives what a snapshot stores, which differs from Capture in places: a pop-up menu adds its text,
// and a styled area becomes RTF. It registers no radio group and leaves the document's own undo as
// it is.
std::optional<UndoDict> WidgetStates::SavingState(QWidget* control)
{
    // Asked before the kind, so a control with its own undo describes itself even if it derives
    // from a known Qt class. The undo type belongs to a step, not to a state, and is taken out; a
    // state left empty counts as none.
    if (auto* custom = dynamic_cast<Palimpsest_CustomUndo*>(control)) {
        UndoDict state = custom->CustomUndo_GetCurrentState();
        state.remove(kUndoType);
        return state.isEmpty() ? std::nullopt : std::optional<UndoDict>(state);
    }
    switch (KindOf(control)) {
    case Kind::TextField: {
        auto* field = static_cast<QLineEdit*>(control);
        if (field->echoMode() == QLineEdit::Password)
            return UndoDict{{kValue, QString()}};
        return SelectionState(field->text(), Selection(field));
    }
    case Kind::PlainArea: {
        auto* area = static_cast<QPlainTextEdit*>(control);
        return SelectionState(PlainAreaText(*area->document()), Selection(area->textCursor()));
    }
    case Kind::StyledArea: {
        auto* area = static_cast<QTextEdit*>(control);
        const QByteArray rtf = PalimpsestInternals::CocoaRTFFromTextarea(*area->document());
        // The RTF is base64 text here, but the selection still counts characters of the area, not
        // of the encoded value.
        return SelectionState(EncodeBase64Lines(rtf), Selection(area->textCursor()));
    }
    case Kind::ComboBox:
    case Kind::PopupMenu:
        return TextAndIndex(static_cast<QComboBox*>(control));
    case Kind::RadioButton:
        // Only the checked button is saved; for the rest, nullopt already says that they are off.
        if (static_cast<QRadioButton*>(control)->isChecked())
            return UndoDict{{kValue, true}};
        return std::nullopt;
    case Kind::CheckBox:
        return UndoDict{{kValue, CheckValue(static_cast<QCheckBox*>(control))}};
    case Kind::Slider:
        return UndoDict{{kValue, static_cast<QAbstractSlider*>(control)->value()}};
    case Kind::ListBox:
        // Not through Capture: a snapshot must not count as the engine having seen the rows.
        return ListState(static_cast<ProjectListBox*>(control));
    case Kind::Other:
        break;
    }
    return std::nullopt;
}

// Uses the pointer only as a key and for comparing addresses, so it also serves for a control
// being destroyed. Edit counters belong to documents, not controls, and go when the document is
// destroyed.
void WidgetStates::Forget(const QObject* control)
{
    mRadios.Forget(control);
    mSeen.remove(control);
    mUndosDisabled.remove(control);
    mStyledCaptures.remove(control);
}

// Radio groups are keyed by parent widget and can be dropped by window; the other records are
// keyed by control and are removed through Forget.
void WidgetStates::ForgetWindow(const QWidget* window)
{
    mRadios.ForgetWindow(window);
}
