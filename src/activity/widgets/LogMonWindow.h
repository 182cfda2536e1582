#pragma once

#include "activity/LogTail.h"

#include <QTimer>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class SyslogWatch;

// The "SysLog Monitor" pane of a project window: follows the system log messages of the target
// application through a background syslog watch and appends them to a read-only view.
//
// Without access to the log folder (App::Syslog empty) the pane shows a notice and "Locate Now",
// which asks for the folder. StartLog, called by the project window, empties the view and replaces
// the watch, so the pane hears one syslog at most; closing the pane ends it. The watch's tool starts
// and ends on a tool thread: neither holds the GUI thread. Output is decoded as it
// arrives and shown in batches; the view keeps the newest LogTail::DefaultMaxLines lines and says
// so once it has dropped older ones.
class LogMonWindow final : public QWidget
{
    Q_OBJECT

public:
    // The most text (in characters) one batch inserts; the rest follows on the next turns. A
    // batch also ends once it has spent its share of the turn.
    static constexpr qsizetype FlushLimit = 32 * 1024;

    explicit LogMonWindow(QWidget* parent = nullptr);
    ~LogMonWindow() override;

    QPlainTextEdit* TextArea1() const { return mTextArea1; }
    QLabel* Label1() const { return mLabel1; }
    QPushButton* PushButton1() const { return mPushButton1; }
    // The line that says older lines were dropped; hidden until they are.
    QLabel* TrimNotice() const { return mTrimNotice; }
    SyslogWatch* myShell() const { return mShell; }

    // Empties the view, ends a running watch and, when the log folder may be read, starts a watch
    // for the window's application.
    void StartLog();
    // "Locate Now": asks for the log folder; the right one grants access and starts the watch.
    void PushButton1_Action();
    // The window closes: the watch ends, and nothing starts one again.
    void Event_Close();

    // The notice's text, lines separated by carriage returns.
    static QString NoticeText();
    // What the view says when there is no application name to watch for.
    static QString NoNameText();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void TextArea1_Open();
    void myShell_DataAvailable(const QString& text);
    void myShell_FailedToStart(const QString& reason);
    void FlushTimerAction();
    void ShowFlush(const LogTail::Flush& flush);
    void ClearView();
    void PlaceControls();

    QPlainTextEdit* mTextArea1;
    QLabel* mLabel1;
    QPushButton* mPushButton1;
    QLabel* mTrimNotice;
    SyslogWatch* mShell;
    LogTail mTail;
    QTimer mFlushTimer;
    bool mClosed = false;
};
