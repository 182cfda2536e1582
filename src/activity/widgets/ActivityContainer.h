#pragma once

#include <QSize>
#include <QString>
#include <QTimer>
#include <QWidget>

class FrameGate;
class QPlainTextEdit;
class QPushButton;
class Taskloom_ActivityList;
class Taskloom_ActivityListView;

// The "Activity" pane of a project window: the activity list on top, in which every job has a
// row; the log of the jobs' detail lines under it with its "Clear" button; and a splitter band
// between the two.
//
// Jobs bind to Taskloom_ActivityList1() and write log lines through AddLine (the project
// window's LogLine forwards there). AddLine only collects the line and arms a 10 ms timer; the
// log view changes once per batch, on the event loop.
class ActivityContainer final : public QWidget
{
    Q_OBJECT

public:
    // The most text (in characters) one flush appends; the rest follows on the next turns.
    static constexpr qsizetype LogFlushLimit = 256 * 1024;

    explicit ActivityContainer(QWidget* parent = nullptr);
    ~ActivityContainer() override;

    // The list every job of the window reports to.
    Taskloom_ActivityList* Taskloom_ActivityList1() const;
    Taskloom_ActivityListView* ActivityListView() const { return mListView; }
    QPlainTextEdit* TextArea1() const { return mLog; }
    QPushButton* PushButton1() const { return mClearButton; }

    // Appends a line to the log: it goes in within 10 ms, together with every other line that
    // arrived meanwhile, and the log scrolls to its end; while a job runs the log repaints at most
    // once a frame (FrameGate), and at once when the job ends. Ignored once the pane has closed.
    // The project window's LogLine calls this; any code may, job or not.
    void AddLine(const QString& line);
    // The window is closing: pending and later lines are dropped.
    void Event_Close();

    // The text waiting for the next flush, and how many flushes have run.
    QString NextLogLine() const { return mNextLogLine; }
    int LogFlushCount() const { return mLogFlushes; }
    // Whether lines already in the log wait for the end of the frame to show.
    bool IsLogRepaintHeld() const;
    bool IsLogFlushArmed() const { return mLogTimer.isActive(); }

    // The splitter between list and log; coordinates are the pane's, only y counts. The band is
    // the two pixel rows just above the log.
    void Event_MouseMove(int x, int y);
    bool Event_MouseDown(int x, int y);
    void Event_MouseDrag(int x, int y);
    void Event_MouseUp();
    bool ResizingLog() const { return mResizingLog; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    class SplitterBand;

    void logTimerAction();
    void PushButton1_Action();
    void TextArea1_Open();
    bool InSplitterBand(int y) const;
    void PlaceSplitterBand();

    Taskloom_ActivityListView* mListView;
    QPlainTextEdit* mLog;
    QPushButton* mClearButton;
    SplitterBand* mBand;
    QTimer mLogTimer;
    FrameGate* mLogFrameGate;
    QString mNextLogLine;
    QSize mLaidOutSize;
    int mLogFlushes = 0;
    bool mResizingLog = false;
    bool mClosed = false;
};
