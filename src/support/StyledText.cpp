/*
 * Converts between a Qt text document and a list of runs, each holding text and one resolved
 * style. Reading walks the blocks and their fragments, resolves formats against the document's
 * default font and joins neighbours of equal style; paragraphs are separated by "\n" inside the
 * run text. Writing splits the runs at those breaks and inserts text and blocks through a cursor.
 * A break carries the alignment of the paragraph it ends, and both directions rely on that.
 */
#include "support/StyledText.h"

#include <QHash>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

namespace {

constexpr Qt::Alignment kAlignmentMask = Qt::AlignLeft | Qt::AlignHCenter | Qt::AlignRight | Qt::AlignJustify;

// Reduces the flags to exactly one horizontal alignment, so that results can be compared with ==.
// Vertical flags are dropped, and no horizontal flag at all counts as left.
Qt::Alignment keptAlignment(Qt::Alignment alignment)
{
    const Qt::Alignment a = alignment & kAlignmentMask;
    if (a & Qt::AlignHCenter)
        return Qt::AlignHCenter;
    if (a & Qt::AlignRight)
        return Qt::AlignRight;
    if (a & Qt::AlignJustify)
        return Qt::AlignJustify;
    return Qt::AlignLeft;
}

} // namespace

// A property set in the format wins, even when it is set to false; the default font fills in what
// is not set.
TextStyle TextStyle::Of(const QTextCharFormat& format, const QFont& defaultFont, Qt::Alignment alignment)
{
    TextStyle style;
    const QStringList families = format.fontFamilies().toStringList();
    style.family = families.isEmpty() || families.first().isEmpty() ? defaultFont.family() : families.first();
    double size = format.hasProperty(QTextFormat::FontPointSize) ? format.fontPointSize() : defaultFont.pointSizeF();
    // A font sized in pixels reports a point size of -1 and ends up here; the negated test catches
    // NaN too.
    if (!(size > 0.0))
        size = 12.0;
    style.pointSize = size;
    style.bold = format.hasProperty(QTextFormat::FontWeight) ? format.fontWeight() >= QFont::DemiBold
                                                             : defaultFont.weight() >= QFont::DemiBold;
    style.italic = format.hasProperty(QTextFormat::FontItalic) ? format.fontItalic() : defaultFont.italic();
    style.underline =
        format.hasProperty(QTextFormat::TextUnderlineStyle) || format.hasProperty(QTextFormat::FontUnderline)
            ? format.fontUnderline()
            : defaultFont.underline();
    style.strikeOut = format.hasProperty(QTextFormat::FontStrikeOut) ? format.fontStrikeOut() : defaultFont.strikeOut();
    // Without a brush the colour stays invalid, which stands for the automatic colour.
    if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush)
        style.color = format.foreground().color().toRgb();
    style.alignment = keptAlignment(alignment);
    return style;
}

// Sets bold, italic, underline and strike-out even when they are off, so that the target
// document's default font cannot show through. An automatic colour stays unset.
QTextCharFormat TextStyle::CharFormat() const
{
    const TextStyle& style = *this;
    QTextCharFormat format;
    format.setFontFamilies(QStringList{style.family});
    format.setFontPointSize(style.pointSize);
    format.setFontWeight(style.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(style.italic);
    format.setFontUnderline(style.underline);
    format.setFontStrikeOut(style.strikeOut);
    if (style.color.isValid())
        format.setForeground(style.color);
    return format;
}

namespace {

// Characters a document holds that styled text does not: object replacement (pictures) and
// carriage returns.
QString keptText(QString text)
{
    text.remove(QChar::ObjectReplacementCharacter);
    text.remove(QLatin1Char('\r'));
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

} // namespace

bool TextStyle::operator==(const TextStyle& other) const
{
    // Append joins runs by this test. Alpha is ignored, and two invalid colours are equal.
    return family == other.family && pointSize == other.pointSize && bold == other.bold && italic == other.italic &&
           underline == other.underline && strikeOut == other.strikeOut && color.isValid() == other.color.isValid() &&
           (!color.isValid() || color.rgb() == other.color.rgb()) && alignment == other.alignment;
}

void StyledText::Append(QStringView text, const TextStyle& style)
{
    if (text.isEmpty())
        return;
    // Appending "a" and then "b" in one style gives the single run "ab".
    if (!mRuns.isEmpty() && mRuns.last().style == style)
        mRuns.last().text += text;
    else
        mRuns.append(StyledRun{text.toString(), style});
}

QString StyledText::PlainText() const
{
    QString text;
    text.reserve(Length());
    for (const StyledRun& run : mRuns)
        text += run.text;
    return text;
}

qsizetype StyledText::Length() const
{
    qsizetype n = 0;
    for (const StyledRun& run : mRuns)
        n += run.text.size();
    return n;
}

StyledText StyledText::FromDocument(const QTextDocument& document)
{
    StyledText result;
    const QFont defaultFont = document.defaultFont();
    // A document shares one format among all fragments that look alike: each is resolved once,
    // which is most of the work on a long text of few styles (the undo engine reads a styled
    // text after every edit).
    QHash<quint64, TextStyle> resolved;
    const auto styleOf = [&](int formatIndex, Qt::Alignment alignment, const auto& format) {
        // Alignment is part of the style, so one format under two alignments needs two entries:
        // format 3 with alignment 1 has the key 0x300000001.
        const quint64 key = (quint64(quint32(formatIndex)) << 32) | quint32(alignment.toInt());
        auto found = resolved.constFind(key);
        if (found == resolved.constEnd())
            found = resolved.insert(key, TextStyle::Of(format(), defaultFont, alignment));
        return *found;
    };
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const Qt::Alignment alignment = block.blockFormat().alignment();
        // An empty block has no fragments; its line break then takes the block's own character
        // format.
        TextStyle last = styleOf(block.charFormatIndex(), alignment, [&] { return block.charFormat(); });
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            last = styleOf(fragment.charFormatIndex(), alignment, [&] { return fragment.charFormat(); });
            result.Append(keptText(fragment.text()), last);
        }
        // Breaks stand between blocks, with none after the last: blocks "a" and "b" give "a\nb".
        if (block.next().isValid())
            result.Append(QStringLiteral("\n"), last);
    }
    return result;
}

void StyledText::InsertAt(QTextCursor& cursor) const
{
    cursor.beginEditBlock();
    // This copy follows the cursor's block: align changes both together, and insertBlock starts
    // the next block from it.
    QTextBlockFormat block = cursor.blockFormat();
    // Setting a block format is costly: only where the alignment changes.
    const auto align = [&](Qt::Alignment alignment) {
        if (keptAlignment(block.alignment()) != alignment) {
            block.setAlignment(alignment);
            cursor.setBlockFormat(block);
        }
    };
    for (const StyledRun& run : mRuns) {
        const QTextCharFormat format = run.style.CharFormat();
        qsizetype from = 0;
        // For "a\n", the second pass starts at 2, the text's size, finds nothing to insert and
        // leaves by the break below.
        while (from <= run.text.size()) {
            qsizetype end = run.text.indexOf(QLatin1Char('\n'), from);
            if (end < 0)
                end = run.text.size();
            if (end > from) {
                align(run.style.alignment);
                cursor.insertText(run.text.mid(from, end - from), format);
            }
            if (end == run.text.size())
                break;
            // An empty paragraph has no text to set its alignment, so its break must do it before
            // the cursor moves on.
            align(run.style.alignment);
            cursor.insertBlock(block, format);
            from = end + 1;
        }
    }
    cursor.endEditBlock();
}

void StyledText::ApplyTo(QTextDocument& document) const
{
    // Loading is no edit to undo; recording it would also triple the time it takes.
    const bool undo = document.isUndoRedoEnabled();
    // Must come before clear. Turning undo off also discards the document's earlier undo steps.
    document.setUndoRedoEnabled(false);
    document.clear();
    QTextCursor cursor(&document);
    InsertAt(cursor);
    document.setUndoRedoEnabled(undo);
}
