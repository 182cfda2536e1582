/*
 * Exercises the RTF writer and reader against each other and against outside references. Golden
 * cases build a document through a cursor, compare the written bytes with a stored file, then read
 * those bytes into a second document and write them again. The reader tests take inline samples
 * and a folder of malformed files, and check the recovered text and, for some samples, the style
 * at chosen positions. The last test has the unrtf program read a written file. Documents compared
 * by style share one fixed default font.
 */
#include "common/HangCeiling.h"
#include "support/RtfReader.h"
#include "support/RtfWriter.h"
#include "support/StyledText.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <functional>

namespace {

QString dataPath(const QString& relative)
{
    return QStringLiteral(KESTREL_TEST_DATA "/") + relative;
}

// A file that cannot be opened gives the same empty array as an empty file, so a missing golden
// file shows up as a byte mismatch.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Golden files must not depend on the machine's default font.
QFont fixedDefaultFont()
{
    QFont font(QStringLiteral("Helvetica"));
    font.setPointSizeF(12.0);
    return font;
}

// Call this on a document before filling it or reading into it; otherwise unstyled text would take
// the machine's font and the comparisons could vary.
void prepare(QTextDocument& document)
{
    document.setDefaultFont(fixedDefaultFont());
}

// Starts from a blank format each time, so bold or colour from the previous call does not carry
// over into the next text.
void insert(QTextCursor& cursor, const QString& text, const std::function<void(QTextCharFormat&)>& style = {})
{
    QTextCharFormat format;
    if (style)
        style(format);
    cursor.insertText(text, format);
}

void setAlignment(QTextCursor& cursor, Qt::Alignment alignment)
{
    QTextBlockFormat block = cursor.blockFormat();
    block.setAlignment(alignment);
    cursor.setBlockFormat(block);
}

// The name serves as the golden file's base name and as the suffix of the generated test, so it
// must be unique and hold only letters, digits and underscores.
struct GoldenCase
{
    const char* name;
    std::function<void(QTextCursor&)> build;
};

// Test lists show a case by its name rather than its bytes, which differ from run to run.
void PrintTo(const GoldenCase& c, std::ostream* out)
{
    *out << c.name;
}

const GoldenCase kGoldenCases[] = {
    {"empty", [](QTextCursor&) {}},
    {"plain", [](QTextCursor& c) { insert(c, QStringLiteral("Welcome to the installer.")); }},
    {"styles",
     [](QTextCursor& c) {
         insert(c, QStringLiteral("Plain, "));
         insert(c, QStringLiteral("bold"), [](QTextCharFormat& f) { f.setFontWeight(QFont::Bold); });
         insert(c, QStringLiteral(", "));
         insert(c, QStringLiteral("italic"), [](QTextCharFormat& f) { f.setFontItalic(true); });
         insert(c, QStringLiteral(", "));
         insert(c, QStringLiteral("underlined"), [](QTextCharFormat& f) { f.setFontUnderline(true); });
         insert(c, QStringLiteral(", "));
         insert(c, QStringLiteral("struck"), [](QTextCharFormat& f) { f.setFontStrikeOut(true); });
         insert(c, QStringLiteral(" and "));
         insert(c, QStringLiteral("red"), [](QTextCharFormat& f) { f.setForeground(QColor(200, 10, 20)); });
         c.insertBlock();
         setAlignment(c, Qt::AlignHCenter);
         insert(c, QStringLiteral("Centred in Courier 18.5"), [](QTextCharFormat& f) {
             f.setFontFamilies({QStringLiteral("Courier")});
             f.setFontPointSize(18.5);
         });
         c.insertBlock();
         setAlignment(c, Qt::AlignRight);
         insert(c, QStringLiteral("Right, blue bold"), [](QTextCharFormat& f) {
             f.setForeground(QColor(0, 0, 255));
             f.setFontWeight(QFont::Bold);
         });
         c.insertBlock();
         setAlignment(c, Qt::AlignJustify);
         c.insertBlock();
         // insertBlock carries the justified alignment into the new paragraph, so left has to be
         // set explicitly.
         setAlignment(c, Qt::AlignLeft);
         insert(c, QStringLiteral("After an empty justified paragraph, red again"),
                [](QTextCharFormat& f) { f.setForeground(QColor(200, 10, 20)); });
     }},
    {"escapes",
     [](QTextCursor& c) {
         insert(c, QString::fromUtf8("Braces {} and \\ backslash; semicolon\ttab"));
         // U+2028 breaks the line without starting a new paragraph, unlike a newline, which
         // insertText would turn into a new block.
         c.insertText(QString(QChar(0x2028)));
         insert(c, QString::fromUtf8("caf\u00e9 \u2014 \u201cquoted\u201d \u65e5\u672c \U0001F600 \u00a0end"));
     }},
    {"fonts",
     [](QTextCursor& c) {
         // Braces and backslash are RTF syntax, and a semicolon ends a font table entry, so this
         // family name survives only if the writer protects them.
         insert(c, QStringLiteral("Odd family; "),
                [](QTextCharFormat& f) { f.setFontFamilies({QString::fromUtf8("Caf\u00e9 {Sans}; Bold\\")}); });
         insert(c, QStringLiteral("tiny "), [](QTextCharFormat& f) { f.setFontPointSize(4.5); });
         insert(c, QStringLiteral("default"));
     }},
};

class RtfGolden : public ::testing::TestWithParam<GoldenCase>
{};

// Writes each document, compares with its golden file, then reads the golden file back and
// writes it again: the same bytes each time. KESTREL_UPDATE_GOLDEN=1 rewrites the files.
TEST_P(RtfGolden, WritesGoldenBytesAndRoundTrips)
{
    const GoldenCase& c = GetParam();
    QTextDocument document;
    prepare(document);
    QTextCursor cursor(&document);
    c.build(cursor);

    const QByteArray written = RtfWriter::Write(document);
    EXPECT_EQ(written, RtfWriter::Write(document));
    const QString path = dataPath(QStringLiteral("rtf/%1.rtf").arg(QLatin1String(c.name)));
    if (qEnvironmentVariableIntValue("KESTREL_UPDATE_GOLDEN") == 1) {
        // f closes at the end of this block, so the new bytes are on disk before the comparison
        // below reads them. In this mode that comparison is with the bytes just written.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(written);
    }
    EXPECT_EQ(written, readFile(path)) << written.toStdString();

    QTextDocument again;
    prepare(again);
    ASSERT_TRUE(RtfReader::ReadInto(again, written).ok());
    EXPECT_EQ(again.toPlainText(), document.toPlainText());
    EXPECT_EQ(StyledText::FromDocument(again), StyledText::FromDocument(document));
    EXPECT_EQ(RtfWriter::Write(again), written);
}

INSTANTIATE_TEST_SUITE_P(Cases, RtfGolden, ::testing::ValuesIn(kGoldenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Finds the style of the character at a position by walking the runs and taking off each length
// passed. With runs "abc" and "de", position 4 is past the first, becomes 1 and falls in the
// second. A position beyond the last run gives a default style.
TextStyle style(const StyledText& text, qsizetype at)
{
    for (const StyledRun& run : text.Runs()) {
        if (at < run.text.size())
            return run.style;
        at -= run.text.size();
    }
    return {};
}

// check is optional and left out where only the text matters. rtf is built from a C string, so an
// inline sample ends at its first NUL byte.
struct ReadCase
{
    const char* name;
    QByteArray rtf;
    QString text;
    std::function<void(const StyledText&)> check = {};
};

// Documents as other writers make them.
TEST(RtfReader, ReadsWhatOtherWritersWrite)
{
    // In the fallback case, the uc number says how many characters after a Unicode escape stand in
    // for it and must be skipped: uc2 drops "xy" and keeps "b", uc0 drops nothing, and uc3 holds
    // only inside its group. Escape numbers are signed 16-bit, so -10179 and -8704 become D83D and
    // DE00, which together make U+1F600.
    const ReadCase cases[] = {
        {"cp1252 bytes", "{\\rtf1\\ansi\\ansicpg1252 caf\\'e9 \\'93q\\'94}",
         QString::fromUtf8("caf\u00e9 \u201cq\u201d")},
        {"document code page", "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8}", QString::fromUtf8("\u041f\u0440\u0438")},
        {"mac code page", "{\\rtf1\\mac \\'8e\\'d0}", QString::fromUtf8("\u00e9\u2013")},
        {"font charset wins over the document's",
         "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fnil\\fcharset128 MS Gothic;}}"
         "\\f0 \\'e9{\\f1 \\'82\\'a0\\'93\\'fa}\\'e9}",
         QString::fromUtf8("\u00e9\u3042\u65e5\u00e9"),
         [](const StyledText& t) {
             // The six hex bytes give four characters: charset 128 reads 82 A0 and 93 FA as
             // two-byte pairs, and once the group closes font 0 is back, so the last E9 is a
             // single character again.
             EXPECT_EQ(style(t, 0).family, QStringLiteral("Arial"));
             EXPECT_EQ(style(t, 1).family, QStringLiteral("MS Gothic"));
         }},
        {"unicode with fallbacks",
         "{\\rtf1\\ansi \\u8212\\'97a\\uc2\\u8220 xyb\\uc0\\u8221 c{\\uc3\\u233 ab}d\\u-3913?}",
         QString::fromUtf8("\u2014a\u201cb\u201dc\u00e9d\uf0b7?")},
        {"fallback ended by the group", "{\\rtf1\\ansi\\uc5 {\\u233}x}", QString::fromUtf8("\u00e9x")},
        {"surrogate pair", "{\\rtf1\\ansi\\uc1\\u-10179?\\u-8704?}", QString::fromUtf8("\U0001F600")},
        {"skipped destinations",
         "{\\rtf1\\ansi{\\*\\generator Other 1.0;}{\\info{\\title T}{\\author A}}{\\stylesheet{\\s0 Normal;}}"
         "a{\\*\\unknown {b}{c}}d{\\pict\\pngblip\\picw10 0a0b\\bin4 {{{{}e"
         "{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}\\frobnicate12 f{\\header h}}",
         QStringLiteral("adelinkf")},
        {"symbols and words",
         "{\\rtf1\\ansi a\\tab b\\line "
         "c\\~d\\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote\\{\\}\\\\\\-e\\_f}",
         QString::fromUtf8("a\tb\u2028c\u00a0d\u2014\u2013\u2022\u2018\u2019\u201c\u201d{}\\e\u2011f")},
        {"paragraphs take their last alignment", "{\\rtf1\\ansi\\pard\\qc one\\par\\pard two\\qr\\par\\pard\\qj three}",
         QStringLiteral("one\ntwo\nthree"),
         [](const StyledText& t) {
             EXPECT_EQ(style(t, 0).alignment, Qt::AlignHCenter);
             EXPECT_EQ(style(t, 3).alignment, Qt::AlignHCenter);
             // \qr comes after the word "two" but before \par, and still applies to the whole
             // paragraph.
             EXPECT_EQ(style(t, 4).alignment, Qt::AlignRight);
             EXPECT_EQ(style(t, 8).alignment, Qt::AlignJustify);
         }},
        {"character properties are scoped by groups",
         "{\\rtf1\\ansi{\\colortbl;\\red255\\green0\\blue0;;}{\\fonttbl\\f0\\fswiss Arial;\\f1\\froman Times;}"
         "\\f1\\fs30 a{\\b\\i\\ul\\strike\\cf1 b}c\\b d\\b0 e\\ul f\\ulnone g\\cf2 h\\cf1\\plain i\\uldb j}",
         QStringLiteral("abcdefghij"),
         [](const StyledText& t) {
             EXPECT_EQ(style(t, 0).family, QStringLiteral("Times"));
             // \fs counts half points, so 30 is 15 points.
             EXPECT_EQ(style(t, 0).pointSize, 15.0);
             const TextStyle b = style(t, 1);
             EXPECT_TRUE(b.bold && b.italic && b.underline && b.strikeOut);
             EXPECT_EQ(b.color, QColor(255, 0, 0));
             EXPECT_FALSE(style(t, 2).bold);
             EXPECT_TRUE(style(t, 3).bold);
             EXPECT_FALSE(style(t, 4).bold);
             EXPECT_TRUE(style(t, 5).underline);
             EXPECT_FALSE(style(t, 6).underline);
             EXPECT_FALSE(style(t, 7).color.isValid()); // an empty entry is the automatic colour
             // \plain put "i" back to font 0, 12 points and no colour, undoing \f1, \fs30 and the
             // \cf1 right before it.
             EXPECT_EQ(style(t, 8).family, QStringLiteral("Arial"));
             EXPECT_EQ(style(t, 8).pointSize, 12.0);
             EXPECT_FALSE(style(t, 8).color.isValid());
             EXPECT_TRUE(style(t, 9).underline);
         }},
        {"unnamed font takes the default family", "{\\rtf1\\ansi\\deff3 x}", QStringLiteral("x"),
         [](const StyledText& t) { EXPECT_EQ(style(t, 0).family, QStringLiteral("Helvetica")); }},
        {"byte order mark, raw 8-bit bytes and text after the end", "\xEF\xBB\xBF {\\rtf1\\ansi caf\xE9}trailing",
         QString::fromUtf8("caf\u00e9")},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The font passed here supplies Helvetica where a document selects a font it never
        // defines, as the \deff3 case does.
        const Result<StyledText> text = RtfReader::Read(c.rtf, fixedDefaultFont());
        // A refused sample ends the whole test, since there is no text to look at, and later cases
        // do not run.
        ASSERT_TRUE(text.ok()) << text.error().toStdString();
        EXPECT_EQ(text->PlainText(), c.text);
        if (c.check)
            c.check(*text);
    }
}

// Every malformed sample gives a value or a message, never a crash; those that cannot be read
// whole say so, and a failed read leaves the document as it was.
TEST(RtfReader, MalformedSamples)
{
    // A file in the folder that is not named here must be read successfully, so a new sample that
    // should be rejected has to be added to this list.
    const QStringList refused = {
        QStringLiteral("truncated.rtf"),
        QStringLiteral("truncated-in-word.rtf"),
        QStringLiteral("truncated-in-hex.rtf"),
        QStringLiteral("unbalanced-open.rtf"),
        QStringLiteral("deeply-nested.rtf"),
        QStringLiteral("bin-past-end.rtf"),
        QStringLiteral("bin-negative.rtf"),
        QStringLiteral("not-rtf.rtf"),
        QStringLiteral("empty.rtf"),
        QStringLiteral("header-only.rtf"),
    };
    const QDir folder(dataPath(QStringLiteral("rtf-malformed")));
    const QStringList samples = folder.entryList(QDir::Files, QDir::Name);
    // Without this, a missing or empty folder would give no samples and the loop would pass having
    // tested nothing.
    ASSERT_GE(samples.size(), refused.size());
    for (const QString& name : samples) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray bytes = readFile(folder.filePath(name));
        QTextDocument document;
        prepare(document);
        // Known content, to detect a failed read that clears or half fills the document.
        document.setPlainText(QStringLiteral("before"));
        const Status status = RtfReader::ReadInto(document, bytes);
        if (refused.contains(name)) {
            EXPECT_FALSE(status.ok());
            EXPECT_FALSE(status.error().isEmpty());
            EXPECT_EQ(document.toPlainText(), QStringLiteral("before"));
        } else {
            EXPECT_TRUE(status.ok()) << status.error().toStdString();
            // What was read writes and reads back unchanged.
            const QByteArray written = RtfWriter::Write(document);
            QTextDocument again;
            prepare(again);
            ASSERT_TRUE(RtfReader::ReadInto(again, written).ok());
            EXPECT_EQ(RtfWriter::Write(again), written);
        }
    }
}

TEST(RtfReader, MalformedSamplesKeepWhatCanBeRead)
{
    // Turns a failed read into a visible marker, so it cannot be mistaken for a document that read
    // as empty.
    const auto text = [](const char* name) {
        const Result<StyledText> t = RtfReader::Read(
            readFile(dataPath(QStringLiteral("rtf-malformed/") + QLatin1String(name))), fixedDefaultFont());
        return t ? t->PlainText() : QStringLiteral("<failed>");
    };
    EXPECT_EQ(text("unbalanced-close.rtf"), QStringLiteral("a"));
    EXPECT_EQ(text("unknown-destinations.rtf"), QStringLiteral("kept"));
    EXPECT_EQ(text("lone-surrogates.rtf"), QString::fromUtf8("\ufffda\ufffdb\ufffd"));
    EXPECT_EQ(text("nul-bytes.rtf"), QStringLiteral("abc"));
    EXPECT_EQ(text("control-word-too-long.rtf"), QStringLiteral("text"));
}

// Text as two readers agree on it: white space collapsed, empty lines left out.
QString comparableText(QString text)
{
    text.replace(QChar(0x00A0), QLatin1Char(' '));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    QStringList lines;
    // The lines "  a   b ", "" and "c" come out as "a b" and "c"; the empty one is dropped.
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (!line.simplified().isEmpty())
            lines.append(line.simplified());
    }
    return lines.join(QLatin1Char('\n'));
}

// A document typed with bold and a colour, written to a file and read back, comes back with the
// same text and styles; unrtf, another reader, finds the same text in the file.
TEST(RtfInterop, UnrtfReadsTheSameText)
{
    QTextDocument document;
    prepare(document);
    QTextCursor c(&document);
    insert(c, QStringLiteral("Welcome "));
    insert(c, QStringLiteral("bold"), [](QTextCharFormat& f) { f.setFontWeight(QFont::Bold); });
    insert(c, QStringLiteral(" and "));
    insert(c, QStringLiteral("green"), [](QTextCharFormat& f) { f.setForeground(QColor(0, 128, 0)); });
    c.insertBlock();
    setAlignment(c, Qt::AlignHCenter);
    insert(c, QString::fromUtf8("Second {line} with caf\u00e9 \u2014 \u00fcml\u00e4ute, \u65e5\u672c\u8a9e \\ done"));
    c.insertBlock();
    // This paragraph is centred too, since insertBlock copied the alignment and nothing resets it.
    insert(c, QStringLiteral("Third"));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Welcome.rtf"));
    {
        // The enclosing braces close and flush the file before the reader and unrtf open it by
        // path.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(RtfWriter::Write(document));
    }

    QTextDocument reloaded;
    prepare(reloaded);
    ASSERT_TRUE(RtfReader::ReadInto(reloaded, readFile(path)).ok());
    EXPECT_EQ(StyledText::FromDocument(reloaded), StyledText::FromDocument(document));

    const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
    ASSERT_FALSE(unrtf.isEmpty()) << "unrtf is missing: scripts/deps.sh installs it";
    // unrtf's HTML keeps every character (its plain text output is cut to one byte a character).
    QProcess process;
    process.start(unrtf, {QStringLiteral("--html"), path});
    ASSERT_TRUE(process.waitForFinished(HangCeilingMs));
    // Checked before the exit code, which is meaningful only after a normal exit.
    ASSERT_EQ(process.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    QTextDocument theirs;
    // Going through setHtml lets toPlainText produce both sides of the comparison the same way;
    // only text is compared, so no default font is set.
    theirs.setHtml(QString::fromUtf8(process.readAllStandardOutput()));
    EXPECT_EQ(comparableText(theirs.toPlainText()), comparableText(document.toPlainText()));
}

} // namespace
