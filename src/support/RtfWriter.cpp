#include "support/RtfWriter.h"

#include "support/StyledText.h"

#include <QHash>
#include <QStringDecoder>
#include <QTextDocument>

#include <cmath>

namespace {

// The one-byte fallback after \uN, for readers that do not know \u: the Windows-1252 byte
// when there is one, else "?". The table is made once; asking the converter per character is slow.
QByteArray fallbackFor(char16_t c)
{
    static const QHash<char16_t, QByteArray> table = [] {
        QHash<char16_t, QByteArray> t;
        QStringDecoder decoder("windows-1252");
        static const char hex[] = "0123456789abcdef";
        for (int b = 0x80; b <= 0xFF; ++b) {
            const char byte = static_cast<char>(b);
            const QString decoded = decoder.isValid() ? QString(decoder(QByteArrayView(&byte, 1))) : QString();
            if (decoded.size() == 1 && decoded[0] != QChar::ReplacementCharacter)
                t.insert(decoded[0].unicode(), QByteArray("\\'") + hex[b >> 4] + hex[b & 15]);
        }
        return t;
    }();
    return table.value(c, QByteArrayLiteral("?"));
}

// Text escaped for RTF. In the font table ";" ends a name, so there it is written as a hex byte.
void appendEscaped(QByteArray& out, QStringView text, bool inFontTable)
{
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        switch (c) {
        case u'\\':
            out += "\\\\";
            continue;
        case u'{':
            out += "\\{";
            continue;
        case u'}':
            out += "\\}";
            continue;
        case u'\t':
            out += "\\tab ";
            continue;
        case 0x2028:
            out += "\\line ";
            continue;
        case u';':
            out += inFontTable ? "\\'3b" : ";";
            continue;
        default:
            break;
        }
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else if (c >= 0x80) {
            out += "\\u";
            out += QByteArray::number(static_cast<qint16>(c));
            out += fallbackFor(c);
        }
        // Other control characters have no place in the text and are left out.
    }
}

class Tables final
{
public:
    int FontIndex(const QString& family)
    {
        qsizetype i = mFonts.indexOf(family);
        if (i < 0) {
            mFonts.append(family);
            i = mFonts.size() - 1;
        }
        return static_cast<int>(i);
    }
    // 0 is the automatic colour.
    int ColorIndex(const QColor& color)
    {
        if (!color.isValid())
            return 0;
        const QRgb rgb = color.rgb() | 0xFF000000u;
        qsizetype i = mColors.indexOf(rgb);
        if (i < 0) {
            mColors.append(rgb);
            i = mColors.size() - 1;
        }
        return static_cast<int>(i) + 1;
    }

    QByteArray Header() const
    {
        QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
        for (qsizetype i = 0; i < mFonts.size(); ++i) {
            out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 ";
            appendEscaped(out, mFonts[i], true);
            out += ";}";
        }
        out += "}\n{\\colortbl;";
        for (const QRgb rgb : mColors)
            out += "\\red" + QByteArray::number(qRed(rgb)) + "\\green" + QByteArray::number(qGreen(rgb)) + "\\blue" +
                   QByteArray::number(qBlue(rgb)) + ';';
        out += "}\n";
        return out;
    }

private:
    QStringList mFonts;
    QList<QRgb> mColors;
};

QByteArray alignmentWord(Qt::Alignment alignment)
{
    if (alignment & Qt::AlignHCenter)
        return "\\qc";
    if (alignment & Qt::AlignRight)
        return "\\qr";
    if (alignment & Qt::AlignJustify)
        return "\\qj";
    return "";
}

} // namespace

QByteArray RtfWriter::Write(const StyledText& text)
{
    Tables tables;
    QByteArray body;
    body.reserve(text.Length() * 2);
    bool paragraphOpen = false;
    for (const StyledRun& run : text.Runs()) {
        const TextStyle& s = run.style;
        // Made when the run writes text: a font or colour that only paragraph breaks carry would
        // be listed in the tables without a use, and read back as a different document.
        QByteArray words;
        const auto styleWords = [&]() -> const QByteArray& {
            if (!words.isEmpty())
                return words;
            words = "\\f" + QByteArray::number(tables.FontIndex(s.family));
            const long halfPoints = std::lround(std::clamp(s.pointSize, 0.5, 16383.0) * 2.0);
            words += "\\fs" + QByteArray::number(static_cast<qlonglong>(halfPoints));
            if (s.bold)
                words += "\\b";
            if (s.italic)
                words += "\\i";
            if (s.underline)
                words += "\\ul";
            if (s.strikeOut)
                words += "\\strike";
            if (const int color = tables.ColorIndex(s.color))
                words += "\\cf" + QByteArray::number(color);
            return words;
        };

        // A paragraph opens at its first character, whose alignment is the paragraph's.
        const auto open = [&] {
            if (!paragraphOpen) {
                body += "\\pard" + alignmentWord(s.alignment) + ' ';
                paragraphOpen = true;
            }
        };
        const QStringList pieces = run.text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            if (i > 0) {
                open();
                body += "\\par\n";
                paragraphOpen = false;
            }
            if (pieces[i].isEmpty())
                continue;
            open();
            body += '{' + styleWords() + ' ';
            appendEscaped(body, pieces[i], false);
            body += '}';
        }
    }
    return tables.Header() + body + "}\n";
}

QByteArray RtfWriter::Write(const QTextDocument& document)
{
    return Write(StyledText::FromDocument(document));
}
