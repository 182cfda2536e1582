#pragma once

#include <QString>
#include <QStringView>

#include <deque>

// What a log view keeps of an endless stream of text: the newest lines only, so that a chatty
// source cannot make the view (or the text waiting for it) grow without bound.
//
// Text is appended as it arrives and handed to the view in flushes; each flush says what to clear,
// what to insert at the end and how many characters to remove from the start afterwards, so the
// view never holds more than MaxLines lines (a line break at the very end starts no line) or
// MaxChars characters. Every line break of the source
// ("\n", "\r\n", "\r" and the separators a text document breaks on) becomes "\n", also when "\r\n"
// arrives in two pieces; a line longer than MaxLineLength is broken there.
class LogTail final
{
public:
    static constexpr int DefaultMaxLines = 10000;
    static constexpr qsizetype DefaultMaxChars = 4 * 1024 * 1024;
    static constexpr qsizetype DefaultMaxLineLength = 64 * 1024;

    explicit LogTail(int maxLines = DefaultMaxLines, qsizetype maxChars = DefaultMaxChars,
                     qsizetype maxLineLength = DefaultMaxLineLength);

    // The view was emptied: nothing shown, nothing waiting, nothing dropped yet.
    void Clear();
    void Append(QStringView text);

    bool HasPending() const { return PendingSize() > 0 || mClearView; }
    qsizetype PendingSize() const { return mPending.size() - mPendingStart; }

    struct Flush
    {
        // Empty the view first.
        bool ClearView = false;
        // Insert at the end of the view; its line breaks are "\n".
        QString Insert;
        // Then remove this many characters (whole lines with their breaks) from the view's start.
        qsizetype RemoveFromStart = 0;
    };
    // The next flush, inserting at most limit characters; the rest waits for the next one.
    Flush TakeFlush(qsizetype limit);

    // Lines were dropped since the last Clear.
    bool Trimmed() const { return mTrimmed; }
    // The lines (text blocks, the last one possibly empty) and characters the view holds after
    // the flushes taken so far.
    int ViewLines() const { return int(mViewLines.size()); }
    qsizetype ViewChars() const { return mViewChars; }

private:
    // Where the part of text worth appending starts: what it pushes out of the view is skipped,
    // and the waiting text and the view are then dropped too.
    qsizetype SkipDroppedLines(QStringView text);
    void AppendText(QStringView run);
    static qsizetype CountedLines(const std::deque<qsizetype>& pieces);
    void AppendBreak();
    void DropOldestPendingLine();

    int mMaxLines;
    qsizetype mMaxChars;
    qsizetype mMaxLineLength;

    // Lengths of the view's lines; never empty.
    std::deque<qsizetype> mViewLines;
    qsizetype mViewChars = 0;

    // Waiting text from mPendingStart on, and the lengths of its pieces between breaks: the first
    // piece continues the view's last line.
    QString mPending;
    qsizetype mPendingStart = 0;
    std::deque<qsizetype> mPendingLines;
    qsizetype mPendingChars = 0; // without the breaks

    qsizetype mOpenLineLength = 0; // of the last line, view and waiting text together
    bool mAfterCarriageReturn = false;
    bool mClearView = false;
    bool mTrimmed = false;
};
