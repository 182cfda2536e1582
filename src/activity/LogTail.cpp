#include "activity/LogTail.h"

#include <algorithm>
#include <utility>

namespace {

// The characters a text document starts a new block at, besides "\r" (handled with "\r\n").
bool isBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QChar::ParagraphSeparator || c == QChar(0xFDD0) || c == QChar(0xFDD1);
}

} // namespace

qsizetype LogTail::CountedLines(const std::deque<qsizetype>& pieces)
{
    // An empty last piece is the start of a line yet to come, not a line.
    return qsizetype(pieces.size()) - (pieces.back() == 0 ? 1 : 0);
}

LogTail::LogTail(int maxLines, qsizetype maxChars, qsizetype maxLineLength)
    : mMaxLines(std::max(1, maxLines)), mMaxChars(std::max<qsizetype>(1, maxChars)),
      mMaxLineLength(std::max<qsizetype>(2, maxLineLength))
{
    Clear();
}

void LogTail::Clear()
{
    mViewLines = {0};
    mViewChars = 0;
    mPending.clear();
    mPendingStart = 0;
    mPendingLines = {0};
    mPendingChars = 0;
    mOpenLineLength = 0;
    mAfterCarriageReturn = false;
    mClearView = false;
    mTrimmed = false;
}

void LogTail::Append(QStringView text)
{
    text = text.sliced(SkipDroppedLines(text));
    // Runs between breaks are appended whole: a flood costs a scan, not a call per character.
    qsizetype runStart = 0;
    const auto appendRun = [&](qsizetype end) {
        if (end > runStart)
            AppendText(text.sliced(runStart, end - runStart));
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && !isBreak(c))
            continue;
        if (i > runStart) {
            appendRun(i);
            mAfterCarriageReturn = false;
        }
        runStart = i + 1;
        const bool afterCarriageReturn = std::exchange(mAfterCarriageReturn, false);
        if (c == QLatin1Char('\r')) {
            mAfterCarriageReturn = true;
            AppendBreak();
        } else if (c != QLatin1Char('\n') || !afterCarriageReturn) {
            AppendBreak();
        } // else the second half of "\r\n", also when it arrives in two pieces
    }
    if (runStart < text.size()) {
        appendRun(text.size());
        mAfterCarriageReturn = false;
    }
    // Waiting text that alone exceeds what the view keeps replaces all of the view.
    while (mPendingLines.size() > 1 && (CountedLines(mPendingLines) > mMaxLines || mPendingChars > mMaxChars))
        DropOldestPendingLine();
    if (mPendingStart > 4096 && mPendingStart > mPending.size() / 2) {
        mPending.remove(0, mPendingStart);
        mPendingStart = 0;
    }
}

qsizetype LogTail::SkipDroppedLines(QStringView text)
{
    // Scanning back from the end: once the text after a break holds more than the view keeps, the
    // line that break ends (and everything before it, waiting or shown) would be dropped anyway.
    // Breaks inserted into endless lines only add lines after it, so the cut stays right.
    qsizetype lines = 0;
    qsizetype chars = 0;
    bool open = false; // the text ends inside a line
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && !isBreak(c)) {
            ++chars;
            if (lines == 0)
                open = true;
            continue;
        }
        if (lines + (open ? 1 : 0) > mMaxLines || chars > mMaxChars) {
            // i ends the line to drop; a "\r\n" there is one break.
            mPending.clear();
            mPendingStart = 0;
            mPendingLines = {0};
            mPendingChars = 0;
            mOpenLineLength = 0;
            mAfterCarriageReturn = c == QLatin1Char('\r');
            mClearView = true;
            mTrimmed = true;
            return i + 1;
        }
        if (c == QLatin1Char('\n') && i > 0 && text[i - 1] == QLatin1Char('\r'))
            --i;
        ++lines;
    }
    return 0;
}

void LogTail::AppendText(QStringView run)
{
    // An endless line is broken, but never between the halves of a surrogate pair.
    while (!run.isEmpty()) {
        qsizetype room = mMaxLineLength - mOpenLineLength;
        if (room <= 0) {
            if (run.front().isLowSurrogate()) {
                room = 1;
            } else {
                AppendBreak();
                continue;
            }
        }
        qsizetype take = std::min(room, run.size());
        // Keep a pair together past the length rather than split it.
        if (take < run.size() && run[take].isLowSurrogate())
            ++take;
        mPending.append(run.first(take));
        mPendingLines.back() += take;
        mPendingChars += take;
        mOpenLineLength += take;
        run = run.sliced(take);
    }
}

void LogTail::AppendBreak()
{
    mPending.append(QLatin1Char('\n'));
    mPendingLines.push_back(0);
    mOpenLineLength = 0;
}

void LogTail::DropOldestPendingLine()
{
    // The first piece ends the view's last line: with it goes every line of the view.
    const qsizetype length = mPendingLines.front();
    mPendingLines.pop_front();
    mPendingStart += length + 1;
    mPendingChars -= length;
    mClearView = true;
    mTrimmed = true;
}

LogTail::Flush LogTail::TakeFlush(qsizetype limit)
{
    Flush flush;
    if (std::exchange(mClearView, false)) {
        flush.ClearView = true;
        mViewLines = {0};
        mViewChars = 0;
    }
    qsizetype take = std::min(std::max<qsizetype>(1, limit), PendingSize());
    if (take < PendingSize() && mPending.at(mPendingStart + take - 1).isHighSurrogate())
        --take;
    flush.Insert = mPending.mid(mPendingStart, take);
    mPendingStart += take;
    if (mPendingStart == mPending.size()) {
        mPending.clear();
        mPendingStart = 0;
    }

    // Carry the inserted pieces from the waiting lines over to the view's.
    qsizetype remaining = take;
    while (remaining > 0) {
        qsizetype& piece = mPendingLines.front();
        const bool ended = mPendingLines.size() > 1;
        const qsizetype chars = std::min(piece, remaining);
        mViewLines.back() += chars;
        mViewChars += chars;
        mPendingChars -= chars;
        piece -= chars;
        remaining -= chars;
        if (piece == 0 && ended && remaining > 0) {
            mPendingLines.pop_front();
            mViewLines.push_back(0);
            --remaining;
        } else if (chars == 0) {
            break; // nothing left to carry; cannot happen while the counts agree
        }
    }

    while (mViewLines.size() > 1 && (CountedLines(mViewLines) > mMaxLines || mViewChars > mMaxChars)) {
        flush.RemoveFromStart += mViewLines.front() + 1;
        mViewChars -= mViewLines.front();
        mViewLines.pop_front();
        mTrimmed = true;
    }
    return flush;
}
