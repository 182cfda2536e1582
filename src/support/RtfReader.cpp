/*
 * Reads RTF bytes in one forward pass and builds styled text from them. Run() looks at the next
 * byte and hands over to group, control word or plain text handling; braces save and restore
 * mState, control words change it, and Text() sends characters to the current destination.
 * Code-page bytes wait in mPendingBytes until FlushBytes decodes them, which must happen before
 * the state changes or other text follows. Text gathers in mParagraph, moves to mResult when the
 * paragraph ends and is filtered in Finish(). An error discards what was read and returns a
 * message.
 */
#include "support/RtfReader.h"

#include <QCoreApplication>
#include <QHash>
#include <QStringDecoder>
#include <QTextDocument>

#include <algorithm>
#include <cctype>
#include <climits>
#include <map>
#include <optional>
#include <tuple>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("RtfReader", text);
}

// Where the characters of a group go. Text reaches the document, the two tables build fonts and
// colours, and Skip drops its content. Nested groups inherit the destination.
enum class Destination { Text, FontTable, ColorTable, Skip };

// The properties a brace saves and restores. OpenGroup pushes a copy and CloseGroup takes it back,
// so a change made inside a group ends with it. Anything that must outlive a group belongs in
// Parser instead.
struct GroupState
{
    Destination destination = Destination::Text;
    int font = -1; // -1: the document's default font
    // Twice the size in points: 24 is 12 pt.
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int color = 0;
    Qt::Alignment alignment = Qt::AlignLeft;
    int fallbackLength = 1;
};

struct FontEntry
{
    QString name;
    int codePage = 0; // 0: the document's
};

// Answers 0 for a charset that is not listed, which makes CurrentCodePage use the document's code
// page.
int codePageOfCharset(int charset)
{
    switch (charset) {
    case 2:
        return 1252;
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 130:
        return 1361;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 255:
        return 437;
    default:
        return 0;
    }
}

// Lists the code pages whose codec name does not follow the "windows-" pattern; 1251, for
// instance, takes the default branch and becomes "windows-1251". A name that no codec knows is no
// error, as FlushBytes has a fallback.
QByteArray codecName(int codePage)
{
    switch (codePage) {
    case 437:
        return "IBM437";
    case 850:
        return "IBM850";
    case 932:
        return "Shift_JIS";
    case 936:
        return "GBK";
    case 949:
        return "windows-949";
    case 950:
        return "Big5";
    case 1361:
        return "johab";
    case 10000:
        return "macintosh";
    case 65001:
        return "UTF-8";
    default:
        return "windows-" + QByteArray::number(codePage);
    }
}

// Destinations whose content is not text of the document.
bool isSkippedDestination(QByteArrayView word)
{
    static const QByteArrayView skipped[] = {"annotation", "atnauthor",
                                             "atnid",      "author",
                                             "bkmkend",    "bkmkstart",
                                             "buptim",     "comment",
                                             "creatim",    "doccomm",
                                             "fldinst",    "footer",
                                             "footerf",    "footerl",
                                             "footerr",    "footnote",
                                             "ftncn",      "ftnsep",
                                             "ftnsepc",    "header",
                                             "headerf",    "headerl",
                                             "headerr",    "info",
                                             "keywords",   "listoverridetable",
                                             "listtable",  "nonshppict",
                                             "object",     "objdata",
                                             "operator",   "pict",
                                             "printim",    "private",
                                             "revtbl",     "revtim",
                                             "rxe",        "stylesheet",
                                             "subject",    "tc",
                                             "title",      "txe",
                                             "xe"};
    return std::find(std::begin(skipped), std::end(skipped), word) != std::end(skipped);
}

// Good for a single Run(). It keeps a reference to the bytes, which must outlive it.
class Parser final
{
public:
    Parser(const QByteArray& bytes, const QFont& defaultFont) : mBytes(bytes), mDefaultFamily(defaultFont.family()) {}

    Result<StyledText> Run()
    {
        qsizetype start = 0;
        if (mBytes.startsWith("\xEF\xBB\xBF"))
            start = 3;
        while (start < mBytes.size() && isSpace(mBytes[start]))
            ++start;
        if (!QByteArrayView(mBytes).sliced(start).startsWith("{\\rtf"))
            return Result<StyledText>::failure(tr("The text is not an RTF document."));
        // Points at the opening brace, so the loop itself pushes the outermost group and
        // CloseGroup can recognise it by the stack size.
        mPos = start;
        while (mPos < mBytes.size()) {
            const char c = mBytes[mPos];
            if (c == '{') {
                ++mPos;
                if (!OpenGroup())
                    return Result<StyledText>::failure(tr("The RTF document nests its groups too deeply."));
            } else if (c == '}') {
                ++mPos;
                // Whatever follows the outermost closing brace is ignored.
                if (CloseGroup())
                    return Finish();
            } else if (c == '\\') {
                ++mPos;
                if (!ControlWord())
                    return Result<StyledText>::failure(mError);
            } else if (c == '\r' || c == '\n') {
                // A bare line break in the source is only layout. It leaves pending bytes alone,
                // so a two-byte character may be split across lines.
                ++mPos;
            } else {
                PlainRun();
            }
        }
        return Result<StyledText>::failure(tr("The RTF document ends before all its groups are closed."));
    }

private:
    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0'; }

    bool OpenGroup()
    {
        // Pending bytes belong to the state before the brace.
        FlushBytes();
        if (mStack.size() >= RtfReader::MaxDepth)
            return false;
        mStack.append(mState);
        mSkipCount = 0;
        // Lets the next control word name a destination to skip.
        mGroupStart = true;
        mStarred = false;
        return true;
    }

    // True when the outermost group closed.
    bool CloseGroup()
    {
        FlushBytes();
        // Keeps a last font entry that has no closing ";". Where the ";" was present the name is
        // already empty and nothing is added twice.
        if (mState.destination == Destination::FontTable && !mFontName.isEmpty())
            EndFontEntry();
        mSkipCount = 0;
        mStarred = false;
        // The outermost group's state stays for the end of the last paragraph.
        if (mStack.size() <= 1)
            return true;
        mState = mStack.takeLast();
        return false;
    }

    // Consecutive ordinary characters, taken at once.
    void PlainRun()
    {
        const qsizetype from = mPos;
        while (mPos < mBytes.size()) {
            const char c = mBytes[mPos];
            if (c == '{' || c == '}' || c == '\\' || c == '\r' || c == '\n' || static_cast<unsigned char>(c) >= 0x80)
                break;
            ++mPos;
        }
        mGroupStart = false;
        // Run() has already ruled out the special characters, so an empty run can only mean a byte
        // of 0x80 or above.
        if (mPos == from) {
            // A byte of the code page written without escape.
            Byte(static_cast<unsigned char>(mBytes[mPos++]));
            return;
        }
        // Earlier escaped bytes must come out ahead of this run.
        FlushBytes();
        qsizetype first = from;
        if (mSkipCount > 0) {
            const qsizetype skip = std::min<qsizetype>(mSkipCount, mPos - from);
            first += skip;
            mSkipCount -= static_cast<int>(skip);
        }
        // The bytes are all below 0x80, so Latin-1 is right whatever the code page. The true marks
        // them as unescaped, which lets ";" end a table entry.
        if (first < mPos)
            Text(QString::fromLatin1(mBytes.constData() + first, mPos - first), true);
    }

    // Reads a word, its optional number and the one space that may end it. False means that mError
    // is set and reading stops.
    bool ControlWord()
    {
        if (mPos >= mBytes.size()) {
            mError = tr("The RTF document ends inside a control word.");
            return false;
        }
        const char c = mBytes[mPos];
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++mPos;
            return ControlSymbol(c);
        }
        const qsizetype from = mPos;
        while (mPos < mBytes.size() && std::isalpha(static_cast<unsigned char>(mBytes[mPos])))
            ++mPos;
        // All letters are consumed but at most 32 are compared. No known word is that long, so an
        // overlong one matches nothing.
        const QByteArrayView word = QByteArrayView(mBytes).sliced(from, std::min<qsizetype>(mPos - from, 32));
        bool hasParameter = false;
        bool negative = false;
        long long parameter = 0;
        if (mPos < mBytes.size() && mBytes[mPos] == '-') {
            negative = true;
            ++mPos;
        }
        while (mPos < mBytes.size() && mBytes[mPos] >= '0' && mBytes[mPos] <= '9') {
            hasParameter = true;
            parameter = std::min(parameter * 10 + (mBytes[mPos] - '0'), 1LL << 40); // huge numbers saturate
            ++mPos;
        }
        if (negative)
            parameter = -parameter;
        // One space belongs to the control word and a second is text: "\b  x" gives " x".
        if (mPos < mBytes.size() && mBytes[mPos] == ' ')
            ++mPos;
        const int value = static_cast<int>(std::clamp<long long>(parameter, INT_MIN, INT_MAX));
        // Remembered before it is cleared, since the destination test below needs to know whether
        // this word came first in its group.
        const bool groupStart = mGroupStart;
        mGroupStart = false;

        // Must come before the Skip test. Raw binary data may contain braces and backslashes, so
        // it has to be jumped over even in a group that is dropped. It gets the unclamped number.
        if (word == "bin")
            return Binary(hasParameter ? parameter : 0);
        if (mState.destination == Destination::Skip)
            return true;
        if (word != "u" && word != "uc" && mSkipCount > 0) {
            --mSkipCount; // a control word stands for one fallback character
            return true;
        }
        FlushBytes();
        // After \* the whole group is dropped whatever the word is, even one that Word() knows.
        // Otherwise only a listed word at the start of the group has this effect. Closing the
        // group restores the former destination.
        if (mStarred || (groupStart && isSkippedDestination(word))) {
            mStarred = false;
            mState.destination = Destination::Skip;
            return true;
        }
        Word(word, hasParameter, value);
        return true;
    }

    bool ControlSymbol(char c)
    {
        mGroupStart = false;
        switch (c) {
        case '\'': {
            if (mPos + 2 > mBytes.size()) {
                mError = tr("The RTF document ends inside a \\' escape.");
                return false;
            }
            bool ok = false;
            // "\'e9" gives 233. Two characters that are not hexadecimal are consumed and add
            // nothing.
            const int byte = QByteArray(mBytes.constData() + mPos, 2).toInt(&ok, 16);
            mPos += 2;
            if (ok)
                Byte(byte);
            return true;
        }
        case '*':
            // The destination word comes after \*, so it still counts as the first of its group.
            mStarred = true;
            mGroupStart = true;
            return true;
        case '\\':
        case '{':
        case '}':
            Symbol(QLatin1Char(c));
            return true;
        case '~':
            Symbol(QChar(0x00A0));
            return true;
        case '_':
            Symbol(QChar(0x2011));
            return true;
        case '\r':
        case '\n':
            // A backslash before a line break means the same as \par. With CR LF the CR is taken
            // here and Run() passes over the LF, so only one paragraph ends.
            if (!SkipOne())
                Paragraph();
            return true;
        default:
            return true; // \- \: \| and the like
        }
    }

    // While fallback characters after \uN remain, consumes one and answers true.
    bool SkipOne()
    {
        // Dropped text does not use up the count, but the caller must still discard its character.
        if (mState.destination == Destination::Skip)
            return true;
        if (mSkipCount > 0) {
            --mSkipCount;
            return true;
        }
        return false;
    }

    void Symbol(QChar c)
    {
        if (SkipOne())
            return;
        FlushBytes();
        Text(QStringView(&c, 1));
    }

    // Does not look at the fallback count: ControlWord has dealt with it and flushed the pending
    // bytes before Word() gets here.
    void Char(char16_t c) { Text(QStringView(&c, 1)); }

    // Collects bytes instead of decoding them singly, because a character may take two: in code
    // page 932, "\'82\'a0" is one kana. A buffer holds bytes of one code page, so a change of page
    // flushes it first.
    void Byte(int byte)
    {
        if (SkipOne())
            return;
        const int codePage = CurrentCodePage();
        if (!mPendingBytes.isEmpty() && codePage != mPendingCodePage)
            FlushBytes();
        mPendingCodePage = codePage;
        mPendingBytes.append(static_cast<char>(byte));
    }

    // The current font's code page wins over the document's. Inside the font table the entry being
    // read decides, so that a font name is decoded in its own charset.
    int CurrentCodePage() const
    {
        if (mState.destination == Destination::Text) {
            const auto font = mFonts.find(mState.font < 0 ? mDefaultFontNumber : mState.font);
            if (font != mFonts.end() && font->second.codePage != 0)
                return font->second.codePage;
        } else if (mState.destination == Destination::FontTable && mFontCodePage != 0) {
            return mFontCodePage;
        }
        return mCodePage;
    }

    // Decodes the pending bytes and passes them on with the state as it is now, which is why
    // callers flush before they change it. Does nothing when no bytes wait.
    void FlushBytes()
    {
        if (mPendingBytes.isEmpty())
            return;
        auto decoder = mDecoders.find(mPendingCodePage);
        if (decoder == mDecoders.end()) {
            // Stateless, so an incomplete character at the end of one batch does not affect the
            // next. Decoders are kept by code page, and an unknown one reads as windows-1252.
            QStringDecoder d(codecName(mPendingCodePage).constData(), QStringConverter::Flag::Stateless);
            if (!d.isValid())
                d = QStringDecoder("windows-1252", QStringConverter::Flag::Stateless);
            decoder = mDecoders.emplace(mPendingCodePage, std::move(d)).first;
        }
        QString text =
            decoder->second.isValid() ? QString(decoder->second(mPendingBytes)) : QString::fromLatin1(mPendingBytes);
        mPendingBytes.clear();
        Text(text);
    }

    bool Binary(long long length)
    {
        // Compared with the bytes that remain, so mPos cannot pass the end. A \bin without a
        // number has length 0.
        if (length < 0 || length > mBytes.size() - mPos) {
            mError = tr("The RTF document's binary data runs past its end.");
            return false;
        }
        mPos += static_cast<qsizetype>(length);
        // Binary data counts as one fallback character, whatever its length.
        if (mSkipCount > 0)
            --mSkipCount;
        return true;
    }

    void Word(QByteArrayView w, bool hasParameter, int value)
    {
        // "\b" and "\b1" switch on, "\b0" switches off.
        const bool on = !hasParameter || value != 0;
        GroupState& s = mState;
        if (w == "u") { // the most frequent word by far
            Char(static_cast<char16_t>(value & 0xFFFF));
            mSkipCount = s.fallbackLength;
        } else if (w == "fonttbl")
            s.destination = Destination::FontTable;
        else if (w == "colortbl")
            s.destination = Destination::ColorTable;
        else if (w == "f") {
            // In the font table \f begins the entry with that number, elsewhere it selects a font.
            // The code page is cleared so that the previous entry's does not carry over.
            if (s.destination == Destination::FontTable) {
                mFontNumber = value;
                mFontCodePage = 0;
            } else {
                s.font = value;
            }
        } else if (w == "fcharset") {
            if (s.destination == Destination::FontTable)
                mFontCodePage = codePageOfCharset(value);
        } else if (w == "cpg") {
            if (s.destination == Destination::FontTable)
                mFontCodePage = value;
        } else if (w == "red" || w == "green" || w == "blue") {
            if (s.destination == Destination::ColorTable) {
                const int v = std::clamp(value, 0, 255);
                if (w == "red")
                    mRed = v;
                else if (w == "green")
                    mGreen = v;
                else
                    mBlue = v;
                // Tells black, given as three zeros, from an entry with no components at all.
                mColorSet = true;
            }
        } else if (w == "ansicpg") {
            mCodePage = value > 0 ? value : 1252;
        } else if (w == "mac") {
            mCodePage = 10000;
        } else if (w == "pc") {
            mCodePage = 437;
        } else if (w == "pca") {
            mCodePage = 850;
        } else if (w == "deff") {
            mDefaultFontNumber = value;
        } else if (w == "fs") {
            // "\fs28" gives 14 pt. Zero, a negative number or no number returns to 12 pt.
            s.halfPoints = value > 0 ? std::min(value, 32766) : 24;
        } else if (w == "b") {
            s.bold = on;
        } else if (w == "i") {
            s.italic = on;
        } else if (w == "ul" || w == "uld" || w == "uldb" || w == "uldash" || w == "uldashd" || w == "uldashdd" ||
                   w == "ulhwave" || w == "ulth" || w == "ulw" || w == "ulwave") {
            s.underline = on;
        } else if (w == "ulnone") {
            s.underline = false;
        } else if (w == "strike" || w == "striked") {
            s.strikeOut = on;
        } else if (w == "cf") {
            s.color = value;
        } else if (w == "plain") {
            // Resets character formatting but leaves alignment and the fallback length, which
            // \plain does not cover.
            const GroupState fresh;
            s.font = -1;
            s.halfPoints = fresh.halfPoints;
            s.bold = s.italic = s.underline = s.strikeOut = false;
            s.color = 0;
        } else if (w == "pard") {
            s.alignment = Qt::AlignLeft;
        } else if (w == "ql") {
            s.alignment = Qt::AlignLeft;
        } else if (w == "qc") {
            s.alignment = Qt::AlignHCenter;
        } else if (w == "qr") {
            s.alignment = Qt::AlignRight;
        } else if (w == "qj") {
            s.alignment = Qt::AlignJustify;
        } else if (w == "par" || w == "row") {
            // Together with \cell as a tab, this turns a table row into one line of tab-separated
            // text.
            Paragraph();
        } else if (w == "line") {
            // U+2028 breaks the line without ending the paragraph.
            Char(0x2028);
        } else if (w == "tab" || w == "cell") {
            Char(u'\t');
        } else if (w == "emdash") {
            Char(0x2014);
        } else if (w == "endash") {
            Char(0x2013);
        } else if (w == "bullet") {
            Char(0x2022);
        } else if (w == "lquote") {
            Char(0x2018);
        } else if (w == "rquote") {
            Char(0x2019);
        } else if (w == "ldblquote") {
            Char(0x201C);
        } else if (w == "rdblquote") {
            Char(0x201D);
        } else if (w == "uc") {
            // Without a number the value is 0, so no fallback is skipped.
            s.fallbackLength = std::clamp(value, 0, 16);
        }
        // Any other control word changes nothing we keep.
    }

    // Only a literal ";" ends an entry of the font or colour table, not an escaped one.
    void Text(QStringView text, bool literal = false)
    {
        switch (mState.destination) {
        case Destination::Text:
            mParagraph.Append(text, CurrentStyle());
            break;
        case Destination::FontTable:
            for (const QChar c : text) {
                if (literal && c == QLatin1Char(';'))
                    EndFontEntry();
                else
                    mFontName += c;
            }
            break;
        case Destination::ColorTable:
            for (const QChar c : text) {
                if (literal && c == QLatin1Char(';')) {
                    // "\colortbl;\red255\green0\blue0;" stores an invalid colour at 0, the
                    // automatic one, and red at 1. An entry is added at each ";", so the positions
                    // match the numbers \cf uses.
                    mColors.append(mColorSet ? QColor(mRed, mGreen, mBlue) : QColor());
                    // Makes CurrentStyle() rebuild its cached style, which may refer to a changed
                    // entry.
                    ++mTablesVersion;
                    mRed = mGreen = mBlue = 0;
                    mColorSet = false;
                }
            }
            break;
        case Destination::Skip:
            break;
        }
    }

    void EndFontEntry()
    {
        // A second definition of the same number replaces the first.
        FontEntry& entry = mFonts[mFontNumber];
        // A name is kept as the writer can give it back: two names that write the same would
        // become one font when read again.
        entry.name = keptCharacters(mFontName, false).trimmed();
        entry.codePage = mFontCodePage;
        mFontName.clear();
        ++mTablesVersion;
    }

    // The style of the current state, made again only when the state changed: text arrives a
    // character at a time where it is escaped.
    const TextStyle& CurrentStyle()
    {
        // Must list everything the style is built from; a property left out would let a stale
        // style be reused. Alignment is absent because EndParagraph sets it.
        const auto key = std::make_tuple(mState.font, mState.halfPoints, mState.bold, mState.italic, mState.underline,
                                         mState.strikeOut, mState.color, mTablesVersion);
        if (mStyleKey && *mStyleKey == key)
            return mStyle;
        TextStyle style;
        const auto font = mFonts.find(mState.font < 0 ? mDefaultFontNumber : mState.font);
        style.family = font != mFonts.end() && !font->second.name.isEmpty() ? font->second.name : mDefaultFamily;
        style.pointSize = mState.halfPoints / 2.0;
        style.bold = mState.bold;
        style.italic = mState.italic;
        style.underline = mState.underline;
        style.strikeOut = mState.strikeOut;
        // Index 0, a negative one or one past the table leaves the style's default colour.
        if (mState.color > 0 && mState.color < mColors.size())
            style.color = mColors[mState.color];
        style.alignment = Qt::AlignLeft;
        mStyle = style;
        mStyleKey = key;
        return mStyle;
    }

    // Paragraph properties hold for the whole paragraph as they stand at its end.
    void EndParagraph(bool withBreak)
    {
        FlushBytes();
        // The break takes the style of the last run, or the current style in an empty paragraph,
        // so a blank line keeps its font and size.
        TextStyle breakStyle = mParagraph.Runs().isEmpty() ? CurrentStyle() : mParagraph.Runs().last().style;
        for (const StyledRun& run : mParagraph.Runs()) {
            TextStyle style = run.style;
            // In "\ql abc\qc\par" the whole of "abc" is centred.
            style.alignment = mState.alignment;
            mResult.Append(run.text, style);
        }
        if (withBreak) {
            breakStyle.alignment = mState.alignment;
            mResult.Append(QStringLiteral("\n"), breakStyle);
        }
        mParagraph = StyledText();
    }

    void Paragraph()
    {
        // Inside a table or a skipped group, \par ends nothing.
        if (mState.destination == Destination::Text)
            EndParagraph(true);
    }

    Result<StyledText> Finish()
    {
        // The last paragraph gets no break of its own; a document that closes with \par already
        // ends in one.
        EndParagraph(false);
        StyledText clean;
        for (const StyledRun& run : mResult.Runs())
            clean.Append(keptCharacters(run.text, true), run.style);
        return clean;
    }

    // Control characters (other than tab and the paragraph break in the text) have no place in
    // a document and the writer leaves them out, and a surrogate without its partner is no
    // character.
    static QString keptCharacters(const QString& text, bool inText)
    {
        QString kept;
        kept.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                kept += c;
                // Takes the low half along, so the loop does not meet it again as an unpaired one.
                kept += text[++i];
            } else if (c.isSurrogate()) {
                kept += QChar::ReplacementCharacter;
            } else if ((c.unicode() >= 0x20 && c.unicode() != 0x7F) ||
                       (inText && (c == QLatin1Char('\t') || c == QLatin1Char('\n')))) {
                kept += c;
            }
        }
        return kept;
    }

    const QByteArray& mBytes;
    const QString mDefaultFamily;
    qsizetype mPos = 0;
    QString mError;
    GroupState mState;
    // One saved state per open group; its size is the current depth.
    QList<GroupState> mStack;
    bool mGroupStart = false;
    bool mStarred = false;
    int mSkipCount = 0;

    int mCodePage = 1252;
    int mDefaultFontNumber = 0;
    std::map<int, FontEntry> mFonts;
    int mFontNumber = 0;
    int mFontCodePage = 0;
    QString mFontName;
    QList<QColor> mColors; // by index; 0 is the automatic colour
    int mRed = 0, mGreen = 0, mBlue = 0;
    bool mColorSet = false;

    QByteArray mPendingBytes;
    int mPendingCodePage = 1252;
    std::map<int, QStringDecoder> mDecoders;

    StyledText mParagraph;
    StyledText mResult;
    TextStyle mStyle;
    // Empty until the first style is made. The types follow the order of the key built in
    // CurrentStyle().
    std::optional<std::tuple<int, int, bool, bool, bool, bool, int, int>> mStyleKey;
    int mTablesVersion = 0; // counts changes of the font and colour tables
};

} // namespace

Result<StyledText> RtfReader::Read(const QByteArray& rtf, const QFont& defaultFont)
{
    return Parser(rtf, defaultFont).Run();
}

// The document is changed only after the whole text was read, so a failure leaves it as it was.
// Its default font supplies the family where the RTF names none.
Status RtfReader::ReadInto(QTextDocument& document, const QByteArray& rtf)
{
    const Result<StyledText> text = Read(rtf, document.defaultFont());
    if (!text)
        return Status::failure(text.error());
    text->ApplyTo(document);
    return Status();
}
