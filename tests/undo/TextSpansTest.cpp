/*
 * Plain texts are compared and restored by a single span: GetTextDifference finds the one stretch
 * that differs, and SetStringByDictionary puts the recorded characters back into the current text.
 * Start and length count UTF-16 units in the current text, so a span fits just the text it was
 * computed against. The tests fix the exact spans in a table, try damaged spans, and then check
 * the round trip on random pairs.
 */
#include "undo/TextSpans.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace PalimpsestInternals;

namespace {

// The start and length lie in the current text, while changeText is what the recorded text had in
// that place.
struct SpanCase
{
    const char* recorded;
    const char* current;
    int start;
    const char* changeText; // nullptr: the key holds no value
    int length;
};

QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

QString Describe(const std::optional<UndoDict>& span)
{
    if (!span)
        return QStringLiteral("none");
    const QVariant text = span->value(QStringLiteral("ChangeText"));
    return QStringLiteral("%1 %2 %3")
        .arg(span->value(QStringLiteral("ChangeStart")).toInt())
        .arg(text.isNull() ? QStringLiteral("<none>") : QLatin1Char('\'') + text.toString() + QLatin1Char('\''))
        .arg(span->value(QStringLiteral("ChangeLength")).toInt());
}

// Every span boundary of a text stays off the middle of a surrogate pair.
bool SplitsAPair(const QString& text, qsizetype at)
{
    // The two ends of the text can't split anything, and leaving them out keeps both reads in
    // range.
    return at > 0 && at < text.size() && text.at(at - 1).isHighSurrogate() && text.at(at).isLowSurrogate();
}

} // namespace

TEST(TextSpansTest, DifferenceMatchesTheTable)
{
    // Where the shared beginning and end overlap, the longer one is kept whole and the beginning
    // wins a tie. "aab" -> "ab" shares one character in front but two at the end, so the start is
    // 0; "abab" -> "ab" shares two at both ends, so the start is 2. In "aXbc" -> "aYbcYbc" the
    // shared "a" and "bc" leave 4 of 7 characters.
    const SpanCase cases[] = {
        {"", "abc", 0, nullptr, 3},
        {"abc", "", 0, "abc", 0},
        {"abc", "abcd", 3, nullptr, 1},
        {"abcd", "abc", 3, "d", 0},
        {"xabc", "abc", 0, "x", 0},
        {"aab", "ab", 0, "a", 0},
        {"ab", "aab", 0, nullptr, 1},
        {"abab", "ab", 2, "ab", 0},
        {"abcdef", "abcxef", 3, "d", 1},
        {"aXbc", "aYbcYbc", 1, "X", 4},
        {"abca", "abcXbca", 3, nullptr, 3},
        {"hello world", "hello there world", 6, nullptr, 6},
        {"\xC3\xA9"
         "1",
         "\xC3\xA9"
         "2",
         1, "1", 1},
        // Two emoji that share their high surrogate: the span takes the whole character.
        {"a\xF0\x9F\x98\x80z", "a\xF0\x9F\x98\x81z", 1, "\xF0\x9F\x98\x80", 2},
        // Two emoji that share their low surrogate (U+1F600 and U+1F800 both end in DE00).
        {"\xF0\x9F\x98\x80", "\xF0\x9F\xA0\x80", 0, "\xF0\x9F\x98\x80", 2},
        {"ab\xF0\x9F\x98\x80", "ab\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 4, nullptr, 2},
        // Case is a change.
        {"Abc", "abc", 0, "A", 1},
    };
    for (const SpanCase& c : cases) {
        const std::optional<UndoDict> span = GetTextDifference(u(c.recorded), u(c.current));
        const QString expected =
            QStringLiteral("%1 %2 %3")
                .arg(c.start)
                .arg(c.changeText ? QLatin1Char('\'') + u(c.changeText) + QLatin1Char('\'') : QStringLiteral("<none>"))
                .arg(c.length);
        // The span is compared in Describe's notation, so a failure shows all three parts at once.
        EXPECT_EQ(Describe(span), expected) << c.recorded << " -> " << c.current;
        if (span) {
            EXPECT_EQ(SetStringByDictionary(*span, u(c.current)), u(c.recorded)) << c.recorded << " -> " << c.current;
        }
    }
}

// A null string and an empty one count as the same text.
TEST(TextSpansTest, SameTextsGiveNoSpan)
{
    EXPECT_FALSE(GetTextDifference(QString(), QString()));
    EXPECT_FALSE(GetTextDifference(QString(), QStringLiteral("")));
    EXPECT_FALSE(GetTextDifference(QStringLiteral("abc"), QStringLiteral("abc")));
}

TEST(TextSpansTest, ApplyingASpan)
{
    struct Case
    {
        const char* name;
        UndoDict span;
        const char* text;
        const char* expected;
    };
    const QString s = QStringLiteral("ChangeStart"), l = QStringLiteral("ChangeLength"),
                  t = QStringLiteral("ChangeText");
    // A text key without a value deletes the range, but a missing start or text key makes the
    // whole span void. Out-of-range numbers are clamped: start 10 in "abc" becomes 3, length 10
    // from 1 covers just "bc", and -5 with -2 inserts at the front and removes nothing.
    const Case cases[] = {
        {"replaces", {{s, 1}, {l, 1}, {t, QStringLiteral("XY")}}, "abc", "aXYc"},
        {"no value deletes", {{s, 1}, {l, 1}, {t, QVariant()}}, "abc", "ac"},
        {"missing text key", {{s, 1}, {l, 1}}, "abc", "abc"},
        {"missing start key", {{l, 1}, {t, QStringLiteral("X")}}, "abc", "abc"},
        {"empty span", {}, "abc", "abc"},
        {"start beyond the end appends", {{s, 10}, {l, 0}, {t, QStringLiteral("X")}}, "abc", "abcX"},
        {"length beyond the end cuts", {{s, 1}, {l, 10}, {t, QStringLiteral("X")}}, "abc", "aX"},
        {"negative start and length", {{s, -5}, {l, -2}, {t, QStringLiteral("X")}}, "abc", "Xabc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SetStringByDictionary(c.span, u(c.text)), u(c.expected)) << c.name;
}

// The property every undo step relies on, over random pairs from a small alphabet (so common runs
// are frequent) that includes surrogate pairs sharing either half.
TEST(TextSpansTest, TheSpanAlwaysTurnsCurrentBackIntoRecorded)
{
    const QString pieces[] = {QStringLiteral("a"),   QStringLiteral("b"),   QStringLiteral("\u00e9"),
                              u("\xF0\x9F\x98\x80"), u("\xF0\x9F\x98\x81"), u("\xF0\x9F\xA0\x80")};
    QRandomGenerator random(12);
    const auto randomText = [&] {
        QString text;
        const int n = random.bounded(12);
        for (int i = 0; i < n; ++i)
            text += pieces[random.bounded(int(std::size(pieces)))];
        return text;
    };
    for (int round = 0; round < 5000; ++round) {
        const QString recorded = randomText();
        QString current = recorded;
        // Mostly small edits of the recorded text, sometimes an unrelated text.
        if (random.bounded(4) == 0) {
            current = randomText();
        } else {
            // Both this offset and left(4) count UTF-16 units, so an edit may cut through a pair
            // and leave half of it in the current text. The span must restore such texts as well.
            const qsizetype at = random.bounded(int(current.size()) + 1);
            const QString inserted = randomText().left(4);
            current.insert(at, inserted);
        }
        const std::optional<UndoDict> span = GetTextDifference(recorded, current);
        // Here a difference in any unit counts, so a span must exist exactly when the strings are
        // unequal.
        ASSERT_EQ(bool(span), recorded != current) << recorded.toStdString() << " -> " << current.toStdString();
        if (!span)
            continue;
        ASSERT_EQ(SetStringByDictionary(*span, current), recorded)
            << recorded.toStdString() << " -> " << current.toStdString();
        const qsizetype start = span->value(QStringLiteral("ChangeStart")).toInt();
        const qsizetype length = span->value(QStringLiteral("ChangeLength")).toInt();
        // A span without a value reads as an empty string, so both borders in the recorded text
        // then fall on the same place.
        const qsizetype recordedLength = span->value(QStringLiteral("ChangeText")).toString().size();
        // The text before the span is common to both strings, so one start serves for both; the
        // ends differ by the length each text has there.
        ASSERT_FALSE(SplitsAPair(current, start) || SplitsAPair(current, start + length) ||
                     SplitsAPair(recorded, start) || SplitsAPair(recorded, start + recordedLength))
            << recorded.toStdString() << " -> " << current.toStdString();
    }
}
