#pragma once

#include <QColor>
#include <QList>
#include <QString>

class QFont;
class QTextCharFormat;
class QTextCursor;
class QTextDocument;

// The attributes one stretch of styled text carries: what the RTF codec keeps. Every field is
// resolved (a family and a size always set), so two runs that look the same compare equal. An
// invalid colour is the text's automatic colour.
struct TextStyle final
{
    QString family;
    double pointSize = 12.0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QColor color;
    Qt::Alignment alignment = Qt::AlignLeft;

    bool operator==(const TextStyle& other) const;

    // What a character format shows, with what it leaves open taken from the default font.
    static TextStyle Of(const QTextCharFormat& format, const QFont& defaultFont, Qt::Alignment alignment);
    // A character format that sets every kept attribute (not the alignment).
    QTextCharFormat CharFormat() const;
};

struct StyledRun final
{
    QString text;
    TextStyle style;

    bool operator==(const StyledRun& other) const = default;
};

// Styled text as one string with its attribute runs, paragraphs separated by "\n" (and lines
// inside a paragraph by U+2028). Alignment belongs to a paragraph and is carried by each of its
// characters, so a run never spans two alignments. Neighbouring runs never have equal styles.
class StyledText final
{
public:
    StyledText() = default;

    // The document's text and the attributes the codec keeps; missing attributes resolve to the
    // document's default font.
    static StyledText FromDocument(const QTextDocument& document);
    // Replaces the document's content with this text.
    void ApplyTo(QTextDocument& document) const;
    // Inserts the text at the cursor, starting a new block at each paragraph break.
    void InsertAt(QTextCursor& cursor) const;

    // Adds text in a style; joins the last run when the styles are equal.
    void Append(QStringView text, const TextStyle& style);
    const QList<StyledRun>& Runs() const { return mRuns; }
    QString PlainText() const;
    qsizetype Length() const;
    bool IsEmpty() const { return mRuns.isEmpty(); }

    bool operator==(const StyledText& other) const = default;

private:
    QList<StyledRun> mRuns;
};
