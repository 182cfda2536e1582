#include "undo/TextSpans.h"

#include "undo/UndoKeys.h"

#include <algorithm>

namespace PalimpsestInternals {

namespace {

using namespace UndoKeys;

// The n units of s that start c units from its front, or end c units before its end.
QStringView Window(QStringView s, qsizetype c, qsizetype n, bool fromEnd)
{
    return fromEnd ? s.sliced(s.size() - c - n, n) : s.sliced(c, n);
}

// Halving search for the common run of a and b at their front or back, knowing that the first n
// units on that side hold a difference: each step compares one block and halves it, so long texts
// cost about log2(n) block comparisons and no copies.
qsizetype HalvingRun(QStringView a, QStringView b, qsizetype n, bool fromEnd)
{
    qsizetype c = 0;
    for (;;) {
        if (n % 2 == 1) {
            if (Window(a, c, 1, fromEnd) != Window(b, c, 1, fromEnd))
                return c;
            ++c;
            --n;
        }
        n /= 2;
        if (n < 1)
            return c;
        if (Window(a, c, n, fromEnd) == Window(b, c, n, fromEnd))
            c += n;
    }
}

// The length of the common run of two different texts at their front or back. When the shorter
// text is the head (or the tail) of the longer, the whole change is put at the other end, so that
// "ab" -> "abab" appends and "ab" -> "aab" inserts at the start.
qsizetype CommonRun(QStringView a, QStringView b, bool fromEnd)
{
    if (a.isEmpty() || b.isEmpty())
        return 0;
    if (Window(a, 0, 1, fromEnd) != Window(b, 0, 1, fromEnd))
        return 0;
    const qsizetype n = std::min(a.size(), b.size());
    if (a.size() != b.size()) {
        if (a.first(n) == b.first(n))
            return fromEnd ? 0 : n;
        if (a.last(n) == b.last(n))
            return fromEnd ? n : 0;
    }
    return HalvingRun(a, b, n, fromEnd);
}

} // namespace

std::optional<UndoDict> GetTextDifference(const QString& recorded, const QString& current)
{
    if (recorded == current)
        return std::nullopt;
    UndoDict span;
    if (recorded.isEmpty()) {
        span.insert(kChangeStart, 0);
        span.insert(kChangeText, QVariant());
        span.insert(kChangeLength, int(current.size()));
        return span;
    }
    if (current.isEmpty()) {
        span.insert(kChangeStart, 0);
        span.insert(kChangeText, recorded);
        span.insert(kChangeLength, 0);
        return span;
    }

    qsizetype p = CommonRun(recorded, current, false);
    // A boundary inside a surrogate pair moves to the pair's start: the span takes the character.
    if (p > 0 && recorded.at(p - 1).isHighSurrogate())
        --p;
    const QStringView recordedRest = QStringView(recorded).sliced(p);
    const QStringView currentRest = QStringView(current).sliced(p);
    qsizetype s = CommonRun(recordedRest, currentRest, true);
    if (s > 0 && recordedRest.at(recordedRest.size() - s).isLowSurrogate())
        --s;

    const qsizetype recordedSpan = recordedRest.size() - s;
    const qsizetype currentSpan = currentRest.size() - s;
    span.insert(kChangeStart, int(p));
    span.insert(kChangeText, recordedSpan > 0 ? QVariant(recordedRest.first(recordedSpan).toString()) : QVariant());
    span.insert(kChangeLength, int(std::max<qsizetype>(currentSpan, 0)));
    return span;
}

QString SetStringByDictionary(const UndoDict& span, const QString& text)
{
    if (!span.contains(kChangeStart) || !span.contains(kChangeLength) || !span.contains(kChangeText))
        return text;
    // A span recorded against a text that has changed since is clamped rather than refused.
    const qsizetype start = std::clamp<qsizetype>(span.value(kChangeStart).toInt(), 0, text.size());
    const qsizetype length = std::clamp<qsizetype>(span.value(kChangeLength).toInt(), 0, text.size() - start);
    const QString changeText = span.value(kChangeText).toString();
    QString result;
    result.reserve(text.size() - length + changeText.size());
    result += QStringView(text).first(start);
    result += changeText;
    result += QStringView(text).sliced(start + length);
    return result;
}

} // namespace PalimpsestInternals
