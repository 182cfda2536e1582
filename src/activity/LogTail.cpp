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
    mPending.reserve(mPending.size() + text.size());
    for (const QChar c : text) {
        const bool afterCarriageReturn = std::exchange(mAfterCarriageReturn, false);
        if (c == QLatin1Char('\r')) {
            mAfterCarriageReturn = true;
            AppendBreak();
        } else if (c == QLatin1Char('\n') && afterCarriageReturn) {
            continue; // the second half of "\r\n"
        } else if (isBreak(c)) {
            AppendBreak();
        } else {
            AppendChar(c);
        }
    }
    // Waiting text that alone exceeds what the view keeps replaces all of the view.
    while (mPendingLines.size() > 1 && (mPendingLines.size() > std::size_t(mMaxLines) || mPendingChars > mMaxChars))
        DropOldestPendingLine();
    if (mPendingStart > 4096 && mPendingStart > mPending.size() / 2) {
        mPending.remove(0, mPendingStart);
        mPendingStart = 0;
    }
}

void LogTail::AppendChar(QChar c)
{
    // An endless line is broken, but never between the halves of a surrogate pair.
    if (mOpenLineLength >= mMaxLineLength && !c.isLowSurrogate())
        AppendBreak();
    mPending.append(c);
    ++mPendingLines.back();
    ++mPendingChars;
    ++mOpenLineLength;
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

    while (mViewLines.size() > 1 && (mViewLines.size() > std::size_t(mMaxLines) || mViewChars > mMaxChars)) {
        flush.RemoveFromStart += mViewLines.front() + 1;
        mViewChars -= mViewLines.front();
        mViewLines.pop_front();
        mTrimmed = true;
    }
    return flush;
}
