/*
 * Checks the Base64 encoder and decoder from both sides: the exact shape of the encoded lines,
 * what the decoder tolerates, what it refuses, and a round trip over many lengths. Qt's own
 * toBase64 supplies the expected characters, so line feeds are all the encoder may add. The
 * decoder answers bad text with empty bytes, the same result as for empty text.
 */
#include "support/Base64Lines.h"

#include <QList>
#include <QRandomGenerator>
#include <QStringList>

#include <gtest/gtest.h>

TEST(Base64Lines, BreaksAfterEvery76CharactersWithLineFeeds)
{
    // 57 bytes make exactly one full line of 76 characters.
    struct Case
    {
        int bytes;
        QList<int> lineLengths;
    };
    // 58 bytes leave one byte for a second line, padded to 4 characters. 114 bytes fill two lines
    // exactly, and a line feed at the end would show up as a third line of length 0.
    for (const Case& c : {Case{0, {}}, Case{1, {4}}, Case{57, {76}}, Case{58, {76, 4}}, Case{114, {76, 76}},
                          Case{200, {76, 76, 76, 40}}}) {
        QByteArray bytes(c.bytes, '\0');
        for (int i = 0; i < c.bytes; ++i)
            bytes[i] = char(i * 7 + 3);
        const QString text = EncodeBase64Lines(bytes);
        // Splitting an empty string gives one empty part, so without this case zero bytes would
        // count as one line.
        const QStringList lines = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
        QList<int> lengths;
        for (const QString& line : lines)
            lengths.append(int(line.size()));
        EXPECT_EQ(lengths, c.lineLengths) << c.bytes;
        EXPECT_FALSE(text.contains(QLatin1Char('\r')));
        EXPECT_EQ(lines.join(QString()), QString::fromLatin1(bytes.toBase64())) << c.bytes;
    }
}

TEST(Base64Lines, DecodingIgnoresAnyLineBreaksAndWhiteSpace)
{
    const QByteArray expected("Kestrel keeps bookmarks as Base64 text in its project documents.");
    const QString plain = QString::fromLatin1(expected.toBase64());
    QString crlf = plain;
    crlf.insert(40, QStringLiteral("\r\n")).insert(20, QStringLiteral("\r\n"));
    for (const QString& text :
         {plain, EncodeBase64Lines(expected), crlf, QStringLiteral("\n\t ") + plain + QStringLiteral(" \r\n"),
          plain.left(30) + QStringLiteral(" \t \r") + plain.mid(30)})
        EXPECT_EQ(DecodeBase64Lines(text), expected) << text.toStdString();
    // Missing padding is accepted.
    EXPECT_EQ(DecodeBase64Lines(QStringLiteral("QUI")), QByteArray("AB"));
    EXPECT_TRUE(DecodeBase64Lines(QString()).isEmpty());
}

TEST(Base64Lines, InvalidTextGivesEmptyBytes)
{
    // A single leftover character carries 6 bits, too few for a byte, so "Q" and "QUJDQ" fail
    // although the unpadded "QUI" is accepted.
    for (const QString& text : {QStringLiteral("QU!D"), QStringLiteral("QUJD-A=="), QStringLiteral("Q"),
                                QStringLiteral("QUJDQ"), QStringLiteral("QUI=QUI="), QStringLiteral("QU=I"),
                                QStringLiteral("===="), QStringLiteral("QUJ\u00e9"), QStringLiteral("QUJD\u0000")})
        EXPECT_TRUE(DecodeBase64Lines(text).isEmpty()) << text.toStdString();
}

TEST(Base64Lines, RoundTripsEveryLength)
{
    // The fixed seed repeats the same bytes on every run, so a failing length can be reproduced.
    QRandomGenerator random(1105);
    for (int size = 0; size < 240; ++size) {
        QByteArray bytes(size, '\0');
        for (char& b : bytes)
            b = char(random.bounded(256));
        EXPECT_EQ(DecodeBase64Lines(EncodeBase64Lines(bytes)), bytes) << size;
    }
}
