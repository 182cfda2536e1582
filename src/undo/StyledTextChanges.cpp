#include "undo/StyledTextChanges.h"

#include "support/RtfWriter.h"
#include "undo/TextSpans.h"
#include "undo/UndoKeys.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace PalimpsestInternals {

namespace {

using namespace UndoKeys;

const QString kTextDataRef = QStringLiteral("TextDataRef");
const QString kCocoaChangeDict = QStringLiteral("CocoaChangeDict");
const QString kCharChangeStart = QStringLiteral("CharChangeStart");
const QString kCharChangelength = QStringLiteral("CharChangelength");
const QString kChangeString = QStringLiteral("ChangeString");
const QString kTyping = QStringLiteral("Typing");
const QString kFormatting = QStringLiteral("Formatting");

// The characters of text from start over length with their attributes; clamped to the text.
StyledText Substring(const StyledText& text, qsizetype start, qsizetype length)
{
    StyledText part;
    const qsizetype end = start + std::max<qsizetype>(length, 0);
    qsizetype runStart = 0;
    for (const StyledRun& run : text.Runs()) {
        const qsizetype runEnd = runStart + run.text.size();
        const qsizetype from = std::max(start, runStart);
        const qsizetype to = std::min(end, runEnd);
        if (from < to)
            part.Append(QStringView(run.text).sliced(from - runStart, to - from), run.style);
        if (runEnd >= end)
            break;
        runStart = runEnd;
    }
    return part;
}

// The run that holds position at, if the range from there over length lies within it alone.
// Neighbouring runs never carry equal attributes, so that is when the range is uniform.
const TextStyle* UniformStyle(const StyledText& text, qsizetype at, qsizetype length)
{
    qsizetype runStart = 0;
    for (const StyledRun& run : text.Runs()) {
        const qsizetype runEnd = runStart + run.text.size();
        if (at < runEnd)
            return at >= runStart && at + length <= runEnd ? &run.style : nullptr;
        runStart = runEnd;
    }
    return nullptr;
}

// Each range is uniform in attributes and both carry the same ones.
bool AttributeMatch(const StyledText& recorded, qsizetype recordedStart, qsizetype recordedLength,
                    const StyledText& current, qsizetype currentStart, qsizetype currentLength)
{
    const TextStyle* a = UniformStyle(recorded, recordedStart, recordedLength);
    const TextStyle* b = UniformStyle(current, currentStart, currentLength);
    return a && b && *a == *b;
}

// The style of the character at a position of the text.
TextStyle StyleAt(const StyledText& text, qsizetype at)
{
    qsizetype runStart = 0;
    for (const StyledRun& run : text.Runs()) {
        runStart += run.text.size();
        if (at < runStart)
            return run.style;
    }
    return text.IsEmpty() ? TextStyle() : text.Runs().last().style;
}

// The attributes the break that ends a paragraph carries as styled text: those of its last
// fragment, or of the paragraph itself when it is empty.
QTextCharFormat SeparatorFormat(const QTextBlock& block)
{
    QTextCharFormat format = block.charFormat();
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        if (it.fragment().isValid())
            format = it.fragment().charFormat();
    }
    return format;
}

UndoDict Difference(qsizetype start, qsizetype length, const StyledText& changeString, const QString& undoType)
{
    return UndoDict{{kCharChangeStart, int(start)},
                    {kCharChangelength, int(length)},
                    {kChangeString, QVariant::fromValue(changeString)},
                    {kUndoType, undoType}};
}

} // namespace

UndoDict CocoaGetStyleDifference(const StyledText& recorded, const StyledText& current)
{
    const QList<StyledRun>& ro = recorded.Runs();
    const QList<StyledRun>& rn = current.Runs();
    const qsizetype co = ro.size();
    const qsizetype cn = rn.size();
    const qsizetype lo = recorded.Length();
    const qsizetype ln = current.Length();

    // Forward over whole runs to the first one that differs.
    qsizetype start = 0;
    qsizetype j = 0;
    for (;; ++j) {
        if (j >= co && j >= cn) {
            // Equal runs with unequal texts cannot be narrowed; the whole text is the span, so the
            // step still restores the recorded text.
            return Difference(0, ln, recorded, kTyping);
        }
        if (j >= cn)
            return Difference(start, 0, Substring(recorded, start, lo - ln), kTyping);
        if (j >= co)
            return Difference(start, ln - lo, StyledText(), kTyping);
        if (!(ro.at(j) == rn.at(j)))
            break;
        start += ro.at(j).text.size();
    }

    qsizetype recordedLength = lo - start;
    qsizetype currentLength = ln - start;
    const bool textOnly = ro.at(j).style == rn.at(j).style && ro.at(j).text != rn.at(j).text;

    // Backward over whole runs, never before the first differing run of either side.
    qsizetype t = 0;
    const qsizetype backLimit = std::min(co, cn) - j;
    while (t < backLimit && ro.at(co - 1 - t) == rn.at(cn - 1 - t)) {
        recordedLength -= ro.at(co - 1 - t).text.size();
        currentLength -= rn.at(cn - 1 - t).text.size();
        ++t;
    }

    qsizetype changeStart = start;
    qsizetype changeLength = currentLength;
    StyledText changeString;
    if (co - t - j == 1 && cn - t - j == 1 && textOnly) {
        // Typing within one run: the span narrows to the characters that changed.
        const std::optional<UndoDict> span = GetTextDifference(ro.at(j).text, rn.at(j).text);
        changeStart = start + span->value(QStringLiteral("ChangeStart")).toInt();
        changeLength = span->value(QStringLiteral("ChangeLength")).toInt();
        const qsizetype n = span->value(QStringLiteral("ChangeText")).toString().size();
        if (n >= 1)
            changeString = Substring(recorded, changeStart, n);
    } else if (recordedLength >= 1) {
        changeString = Substring(recorded, start, recordedLength);
    }
    const bool typing = AttributeMatch(recorded, start, std::max<qsizetype>(1, recordedLength), current, start,
                                       std::max<qsizetype>(1, currentLength));
    return Difference(changeStart, changeLength, changeString, typing ? kTyping : kFormatting);
}

UndoDict GetTextAreaStateDictionary(const QTextDocument& document, int selStart, int selLength)
{
    return UndoDict{{kTextDataRef, QVariant::fromValue(StyledText::FromDocument(document))},
                    {kSelStart, selStart},
                    {kSelLength, selLength}};
}

std::optional<UndoDict> GetTextAreaChangesDictionary(const QTextDocument& document, int selStart, int selLength,
                                                     UndoDict& recorded)
{
    const StyledText current = StyledText::FromDocument(document);
    const auto found = recorded.constFind(kTextDataRef);
    if (found == recorded.cend() || found->metaType() != QMetaType::fromType<StyledText>()) {
        // Nothing to compare with: a first capture, never a change from an empty text.
        recorded.insert(kTextDataRef, QVariant::fromValue(current));
        if (!recorded.contains(kSelStart)) {
            recorded.insert(kSelStart, selStart);
            recorded.insert(kSelLength, selLength);
        }
        return std::nullopt;
    }
    const StyledText was = found->value<StyledText>();
    if (was == current)
        return std::nullopt;

    const UndoDict difference = CocoaGetStyleDifference(was, current);
    recorded.insert(kTextDataRef, QVariant::fromValue(current));

    const QString undoType = difference.value(kUndoType).toString();
    UndoDict change{{kCocoaChangeDict, difference}, {kUndoType, undoType}};
    if (undoType == kTyping) {
        // After an undo the restored characters are selected, or the caret stands at the change.
        change.insert(kSelStart, difference.value(kCharChangeStart));
        change.insert(kSelLength, int(difference.value(kChangeString).value<StyledText>().Length()));
    } else {
        change.insert(kSelStart, recorded.value(kSelStart, 0));
        change.insert(kSelLength, recorded.value(kSelLength, 0));
    }
    recorded.insert(kSelStart, selStart);
    recorded.insert(kSelLength, selLength);
    return change;
}

void CocoaSetTextareaStyleByDictionary(QTextDocument& document, const UndoDict& change)
{
    const QVariantMap difference = change.value(kCocoaChangeDict).toMap();
    if (difference.isEmpty())
        return;
    // The document's last paragraph separator is no character of the text.
    const int textLength = std::max(document.characterCount() - 1, 0);
    const int start = std::clamp(difference.value(kCharChangeStart).toInt(), 0, textLength);
    const int length = std::clamp(difference.value(kCharChangelength).toInt(), 0, textLength - start);
    const StyledText replacement = difference.value(kChangeString).value<StyledText>();

    // What the first character after the span carries now, so that it carries it afterwards: the
    // paragraph's alignment, and for a paragraph break the attributes an empty paragraph keeps.
    const int end = start + length;
    const bool suffix = end < textLength;
    const QTextBlock suffixBlock = document.findBlock(end);
    const Qt::Alignment suffixAlignment = suffixBlock.blockFormat().alignment();
    const QTextCharFormat breakFormat = SeparatorFormat(suffixBlock);

    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    replacement.InsertAt(cursor);

    // A paragraph left empty shows its break in the attributes of the paragraph itself.
    const int replacedEnd = start + int(replacement.Length());
    for (QTextBlock block = document.findBlock(start); block.isValid() && block.position() <= replacedEnd;
         block = block.next()) {
        if (block.length() != 1 || block.position() < start || !block.next().isValid())
            continue;
        QTextCursor at(block);
        if (block.position() < replacedEnd)
            at.setBlockCharFormat(StyleAt(replacement, block.position() - start).CharFormat());
        else if (suffix)
            at.setBlockCharFormat(breakFormat);
    }
    if (suffix) {
        QTextCursor at(document.findBlock(replacedEnd));
        QTextBlockFormat format = at.blockFormat();
        if (format.alignment() != suffixAlignment) {
            format.setAlignment(suffixAlignment);
            at.setBlockFormat(format);
        }
    }
    cursor.endEditBlock();
}

QByteArray CocoaRTFFromTextarea(const QTextDocument& document)
{
    return RtfWriter::Write(document);
}

} // namespace PalimpsestInternals
