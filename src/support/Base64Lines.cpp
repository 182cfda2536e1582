/*
 * Converts bytes to Base64 text in short lines and back, with the decoder returning empty bytes on
 * bad input.
 */
#include "support/Base64Lines.h"

namespace {
constexpr qsizetype LineLength = 76;
}

// 60 bytes give 80 characters: a line of 76, a line feed and a line of 4. Empty bytes give empty
// text.
QString EncodeBase64Lines(const QByteArray& bytes)
{
    const QByteArray base64 = bytes.toBase64();
    QString text;
    text.reserve(base64.size() + base64.size() / LineLength);
    for (qsizetype at = 0; at < base64.size(); at += LineLength) {
        if (at > 0)
            text += QLatin1Char('\n');
        text += QLatin1String(base64.constData() + at, std::min(LineLength, base64.size() - at));
    }
    return text;
}

// Empty text also gives empty bytes, so the result alone does not tell it from a failure.
QByteArray DecodeBase64Lines(const QString& text)
{
    QByteArray base64;
    base64.reserve(text.size());
    for (const QChar c : text) {
        if (c.isSpace())
            continue;
        // The cast below would cut the character to its low byte: U+0141 would pass as “A”.
        if (c.unicode() > 0x7f)
            return {};
        base64 += char(c.unicode());
    }
    // One character past a whole group carries fewer than 8 bits: no byte can end there.
    if (base64.size() % 4 == 1)
        return {};
    auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        return {};
    return decoded.decoded;
}
