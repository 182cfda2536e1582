#include "activity/LogTail.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// The view as a text document holds it: flushes applied in order, each insert then the removal.
struct ViewModel
{
    QString text;

    void Apply(const LogTail::Flush& flush)
    {
        if (flush.ClearView)
            text.clear();
        text += flush.Insert;
        ASSERT_LE(flush.RemoveFromStart, text.size());
        if (flush.RemoveFromStart > 0) {
            // Whole lines only: what is removed ends with a break.
            ASSERT_EQ(text.at(flush.RemoveFromStart - 1), QLatin1Char('\n'));
            text.remove(0, flush.RemoveFromStart);
        }
    }
};

// Appends each piece, flushing after each when asked, then flushes all in pieces of limit.
QString Feed(LogTail& tail, const QStringList& pieces, qsizetype limit = 1 << 20, bool flushEach = true)
{
    ViewModel view;
    for (const QString& piece : pieces) {
        tail.Append(piece);
        while (flushEach && tail.HasPending())
            view.Apply(tail.TakeFlush(limit));
    }
    while (tail.HasPending())
        view.Apply(tail.TakeFlush(limit));
    EXPECT_EQ(tail.ViewLines(), view.text.count(QLatin1Char('\n')) + 1);
    EXPECT_EQ(tail.ViewChars(), view.text.size() - view.text.count(QLatin1Char('\n')));
    return view.text;
}

QStringList Numbered(int from, int to)
{
    QStringList lines;
    for (int i = from; i <= to; ++i)
        lines << QStringLiteral("line %1").arg(i);
    return lines;
}

} // namespace

TEST(LogTailTest, BreaksBecomeOneNewlineWhereverThePiecesEnd)
{
    const struct
    {
        const char* what;
        QStringList pieces;
        QString shown;
    } cases[] = {
        {"as delivered, no break added", {QStringLiteral("a"), QStringLiteral("b\nc")}, QStringLiteral("ab\nc")},
        {"CR LF in one piece", {QStringLiteral("a\r\nb\r\n")}, QStringLiteral("a\nb\n")},
        {"CR LF split", {QStringLiteral("a\r"), QStringLiteral("\nb")}, QStringLiteral("a\nb")},
        {"CR alone and LF LF", {QStringLiteral("a\rb\n\nc")}, QStringLiteral("a\nb\n\nc")},
        {"CR CR LF", {QStringLiteral("a\r\r\nb")}, QStringLiteral("a\n\nb")},
        {"CR, text, then LF", {QStringLiteral("a\r"), QStringLiteral("b\n")}, QStringLiteral("a\nb\n")},
        {"document separators", {QStringLiteral("a\u2029b\uFDD0c\uFDD1d")}, QStringLiteral("a\nb\nc\nd")},
        {"line separator stays inside a line", {QStringLiteral("a\u2028b")}, QStringLiteral("a\u2028b")},
    };
    for (const auto& c : cases) {
        for (const bool flushEach : {true, false}) {
            LogTail tail;
            EXPECT_EQ(Feed(tail, c.pieces, 1 << 20, flushEach), c.shown) << c.what;
            EXPECT_FALSE(tail.Trimmed()) << c.what;
        }
    }
}

TEST(LogTailTest, KeepsTheNewestLinesWhateverTheFlushPattern)
{
    // 5 lines kept; 23 lines arrive in pieces of every size, flushed at once, late, or in small bits,
    // with each kind of line break. A break at the very end starts no line of its own.
    const QString newest = Numbered(19, 23).join(QLatin1Char('\n')) + QLatin1Char('\n');
    for (const QString& lineBreak : {QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("\r")}) {
        const QString all = Numbered(1, 23).join(lineBreak) + lineBreak;
        for (const qsizetype pieceSize : {1, 3, 7, 40, 1000}) {
            QStringList pieces;
            for (qsizetype at = 0; at < all.size(); at += pieceSize)
                pieces << all.mid(at, pieceSize);
            for (const bool flushEach : {true, false}) {
                for (const qsizetype limit : {1, 5, 1 << 20}) {
                    LogTail tail(5);
                    EXPECT_EQ(Feed(tail, pieces, limit, flushEach), newest)
                        << "piece " << pieceSize << " each " << flushEach << " limit " << limit;
                    EXPECT_TRUE(tail.Trimmed());
                    EXPECT_EQ(tail.ViewLines(), 6);
                }
            }
        }
    }
}

TEST(LogTailTest, AFloodInOnePieceShowsWhatItWouldInSmallPieces)
{
    // The part of a large piece that would be pushed out at once is skipped; what is shown must not
    // change by that, whatever bound cuts and whatever break sits at the cut.
    const struct
    {
        const char* what;
        int maxLines;
        qsizetype maxChars;
        QString text;
    } cases[] = {
        {"lines bound, CR LF", 4, 1000, Numbered(1, 50).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")},
        {"lines bound, open last line", 4, 1000, Numbered(1, 50).join(QStringLiteral("\r\n"))},
        {"lines bound, CR then LF at the cut", 3, 1000, QStringLiteral("a\rb\r\nc\rd\r\ne\r\nf\rg")},
        {"characters bound", 1000, 30, QString(12, QLatin1Char('x')).append(QLatin1Char('\n')).repeated(10)},
        {"empty lines", 3, 1000, QStringLiteral("a\n\n\n\n\n\nb\n\n")},
    };
    for (const auto& c : cases) {
        LogTail whole(c.maxLines, c.maxChars);
        LogTail bits(c.maxLines, c.maxChars);
        QStringList pieces;
        for (const QChar ch : c.text)
            pieces << QString(ch);
        EXPECT_EQ(Feed(whole, {c.text}, 7, false), Feed(bits, pieces, 7, true)) << c.what;
        EXPECT_EQ(whole.Trimmed(), bits.Trimmed()) << c.what;
    }
}

TEST(LogTailTest, WaitingTextBeyondTheLimitReplacesTheView)
{
    LogTail tail(3);
    ViewModel view;
    tail.Append(QStringLiteral("old 1\nold 2\n"));
    view.Apply(tail.TakeFlush(1000));
    EXPECT_FALSE(tail.Trimmed());
    // More than the view keeps arrives before the next flush: what waits is cut already.
    tail.Append(Numbered(1, 1000).join(QLatin1Char('\n')));
    EXPECT_LT(tail.PendingSize(), 40);
    const LogTail::Flush flush = tail.TakeFlush(1000);
    EXPECT_TRUE(flush.ClearView);
    view.Apply(flush);
    EXPECT_EQ(view.text, QStringLiteral("line 998\nline 999\nline 1000"));
    EXPECT_TRUE(tail.Trimmed());
}

TEST(LogTailTest, BoundsCharactersAndEndlessLines)
{
    // A line without end is broken at the line length; the character bound drops whole lines.
    LogTail tail(100, 25, 10);
    const QString shown = Feed(tail, {QString(47, QLatin1Char('x'))});
    EXPECT_EQ(shown, QStringLiteral("xxxxxxxxxx\nxxxxxxx")); // 27 characters would be over
    EXPECT_TRUE(tail.Trimmed());

    // A surrogate pair is never split by a break, nor by a flush piece.
    LogTail pairs(100, 1000, 3);
    const QString emoji = QString::fromUtf8("\xF0\x9F\x90\xA6"); // one character, two UTF-16 units
    const QString text = QStringLiteral("ab") + emoji + emoji;
    const QString shownPairs = Feed(pairs, {text}, 3);
    for (const QString& line : shownPairs.split(QLatin1Char('\n'))) {
        ASSERT_FALSE(line.isEmpty());
        EXPECT_FALSE(line.front().isLowSurrogate()) << qPrintable(shownPairs);
        EXPECT_FALSE(line.back().isHighSurrogate()) << qPrintable(shownPairs);
    }
    EXPECT_EQ(QString(shownPairs).remove(QLatin1Char('\n')), text);
}

TEST(LogTailTest, ClearStartsAfresh)
{
    LogTail tail(2);
    Feed(tail, {QStringLiteral("a\nb\nc\r")});
    EXPECT_TRUE(tail.Trimmed());
    tail.Clear();
    EXPECT_FALSE(tail.Trimmed());
    EXPECT_FALSE(tail.HasPending());
    // The CR before Clear does not swallow the next LF.
    EXPECT_EQ(Feed(tail, {QStringLiteral("\nx")}), QStringLiteral("\nx"));
}
