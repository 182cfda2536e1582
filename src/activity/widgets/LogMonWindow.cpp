#include "activity/widgets/LogMonWindow.h"

#include "activity/SyslogQuery.h"
#include "activity/SyslogWatch.h"
#include "app/widgets/App.h"
#include "document/widgets/MainWindow.h"
#include "platform/FileChooser.h"
#include "platform/ToolRequest.h"
#include "support/SSFolderitem.h"
#include "undo/Palimpsest.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {

constexpr QSize kDesignSize(600, 468);
constexpr int kFlushMs = 10;
// What one turn of the event loop spends on the view's edits: a machine slower at laying out text
// shows a flood in more turns (and drops more of it unseen) rather than stalling.
constexpr qint64 kFlushBudgetNs = 8 * 1000 * 1000;
// The characters one edit inserts; the budget is checked between edits.
constexpr qsizetype kFlushPiece = 8 * 1024;
constexpr int kTrimNoticeHeight = 18;

// Two paths name the same folder when both resolve to it; a folder that does not exist matches
// nothing.
bool sameFolder(const QString& a, const QString& b)
{
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    return !canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath();
}

} // namespace

LogMonWindow::LogMonWindow(QWidget* parent) : QWidget(parent), mShell(new SyslogWatch(this))
{
    setObjectName(QStringLiteral("LogMonWindow"));
    resize(kDesignSize);

    mTextArea1 = new QPlainTextEdit(this);
    mTextArea1->setObjectName(QStringLiteral("TextArea1"));
    mTextArea1->setReadOnly(true);
    mTextArea1->setLineWrapMode(QPlainTextEdit::NoWrap);
    mTextArea1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mTextArea1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The view only grows at its end; an undo history would hold all of it a second time.
    mTextArea1->setUndoRedoEnabled(false);
    QFont viewFont = mTextArea1->font();
    viewFont.setPointSize(11);
    mTextArea1->setFont(viewFont);
    TextArea1_Open();

    // Qt breaks lines at "\n" only.
    mLabel1 = new QLabel(NoticeText().replace(QLatin1Char('\r'), QLatin1Char('\n')), mTextArea1);
    mLabel1->setObjectName(QStringLiteral("Label1"));
    mLabel1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    mLabel1->setWordWrap(true);
    QFont noticeFont = mLabel1->font();
    // 18 as the design measures it, in pixels, so that the eight lines fit its 198 pixels.
    noticeFont.setPixelSize(18);
    mLabel1->setFont(noticeFont);
    mLabel1->setAttribute(Qt::WA_TransparentForMouseEvents);
    mLabel1->hide();

    mPushButton1 = new QPushButton(QStringLiteral("Locate Now"), mTextArea1);
    mPushButton1->setObjectName(QStringLiteral("PushButton1"));
    mPushButton1->setAutoDefault(false);
    mPushButton1->setDefault(false);
    mPushButton1->hide();
    connect(mPushButton1, &QPushButton::clicked, this, &LogMonWindow::PushButton1_Action);
    setTabOrder(mTextArea1, mPushButton1);

    mTrimNotice = new QLabel(
        QStringLiteral("Older lines were removed: the view keeps the newest %L1 lines.").arg(LogTail::DefaultMaxLines),
        this);
    mTrimNotice->setObjectName(QStringLiteral("TrimNotice"));
    mTrimNotice->setContentsMargins(6, 0, 6, 0);
    mTrimNotice->hide();

    connect(mShell, &SyslogWatch::textArrived, this, &LogMonWindow::myShell_DataAvailable);
    connect(mShell, &SyslogWatch::failedToStart, this, &LogMonWindow::myShell_FailedToStart);
    mFlushTimer.setSingleShot(true);
    connect(&mFlushTimer, &QTimer::timeout, this, &LogMonWindow::FlushTimerAction);

    PlaceControls();
    // The pane's open event: without access to the log folder, the user is told how to give it.
    if (App* app = TheApp(); app && app->Syslog.isEmpty()) {
        mLabel1->show();
        mPushButton1->show();
    }
}

LogMonWindow::~LogMonWindow()
{
    Event_Close();
}

QString LogMonWindow::NoticeText()
{
    return QStringList{QStringLiteral("SysLog Monitoring is not enabled."),
                       QString(),
                       QStringLiteral("To enable monitoring for this session"),
                       QStringLiteral("please navigate to /var/log/asl "),
                       QString(),
                       QStringLiteral("This action will allow Kestrel "),
                       QStringLiteral("to read files within that location"),
                       QStringLiteral("for the duration of this session.")}
        .join(QLatin1Char('\r'));
}

QString LogMonWindow::NoNameText()
{
    return QStringLiteral("Not watching the system log: the project names no application to watch for.");
}

void LogMonWindow::TextArea1_Open()
{
    // What the view shows is the system's, not an edit to undo.
    Palimpsest::IgnoreUndos(mTextArea1, true);
    // The selection is shown only while the view is active.
    QPalette palette = mTextArea1->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Inactive, QPalette::Base));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, palette.color(QPalette::Inactive, QPalette::Text));
    palette.setColor(QPalette::Text, QColor(0, 0, 0));
    mTextArea1->setPalette(palette);
}

void LogMonWindow::StartLog()
{
    ClearView();
    mShell->Stop();
    App* app = TheApp();
    if (mClosed || !app || app->Syslog.isEmpty())
        return;
    auto* window = qobject_cast<MainWindow*>(this->window());
    const QString bundle = window && window->appBundle ? window->appBundle->NativePath() : QString();
    const QString name = SyslogQuery::WatchedName(bundle, window ? window->savedLoc : QString());
    // An empty pattern would match every message of the system.
    if (name.isEmpty()) {
        mTextArea1->setPlainText(NoNameText());
        return;
    }
    ToolRequest request;
    request.Program = SyslogQuery::Program();
    request.Arguments = SyslogQuery::Arguments(name);
    mShell->Start(request);
}

void LogMonWindow::PushButton1_Action()
{
    const QString chosen = FileChooser::Current().ChooseFolderAt(QString(), App::SyslogPath, QStringLiteral("Select"));
    if (chosen.isEmpty())
        return;
    App* app = TheApp();
    if (!app)
        return;
    if (!sameFolder(chosen, App::SyslogPath)) {
        app->Syslog.clear();
        return;
    }
    app->Syslog = QFileInfo(chosen).absoluteFilePath();
    mPushButton1->hide();
    mLabel1->hide();
    StartLog();
}

void LogMonWindow::Event_Close()
{
    mClosed = true;
    mFlushTimer.stop();
    mShell->Stop();
}

void LogMonWindow::myShell_DataAvailable(const QString& text)
{
    mTail.Append(text);
    if (!mFlushTimer.isActive())
        mFlushTimer.start(kFlushMs);
}

void LogMonWindow::myShell_FailedToStart(const QString& reason)
{
    myShell_DataAvailable(QStringLiteral("%1: %2\n").arg(SyslogQuery::Program(), reason));
}

void LogMonWindow::FlushTimerAction()
{
    if (!mTail.HasPending())
        return;
    QElapsedTimer spent;
    spent.start();
    qsizetype inserted = 0;
    while (mTail.HasPending() && inserted < FlushLimit) {
        const LogTail::Flush flush = mTail.TakeFlush(std::min(kFlushPiece, FlushLimit - inserted));
        inserted += flush.Insert.size();
        ShowFlush(flush);
        if (spent.nsecsElapsed() >= kFlushBudgetNs)
            break;
    }
    if (mTail.Trimmed() && mTrimNotice->isHidden()) {
        mTrimNotice->show();
        PlaceControls();
    }
    // A batch over the limit goes on in pieces, on the next turns of the event loop.
    if (mTail.HasPending())
        mFlushTimer.start(0);
}

void LogMonWindow::ShowFlush(const LogTail::Flush& flush)
{
    QTextDocument* document = mTextArea1->document();
    if (flush.ClearView)
        document->clear();
    QTextCursor cursor(document);
    // Two edits, not one: an edit spanning the whole document would lay all of it out again.
    if (!flush.Insert.isEmpty()) {
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(flush.Insert);
    }
    if (flush.RemoveFromStart > 0) {
        cursor.setPosition(0);
        cursor.setPosition(int(flush.RemoveFromStart), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
}

void LogMonWindow::ClearView()
{
    mFlushTimer.stop();
    mTail.Clear();
    mTextArea1->clear();
    if (!mTrimNotice->isHidden()) {
        mTrimNotice->hide();
        PlaceControls();
    }
}

void LogMonWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceControls();
}

void LogMonWindow::PlaceControls()
{
    // The view fills the pane below its top line, less the notice of dropped lines when it shows.
    const int notice = mTrimNotice->isHidden() ? 0 : kTrimNoticeHeight;
    mTextArea1->setGeometry(0, 1, width(), height() - 1 - notice);
    mTrimNotice->setGeometry(0, height() - notice, width(), notice);
    // The notice keeps its margins to the left and right; the button stays centred.
    mLabel1->setGeometry(11, 50, std::max(0, width() - 22), 198);
    mPushButton1->setGeometry(qRound(width() / 2.0 - 115 / 2.0), 260, 115, 20);
}
