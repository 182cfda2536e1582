/*
 * Builds the modal failure report and runs it from the raised exception to the end of the process.
 * A failure reaches DoError on the GUI thread, which fills the details area and waits in a nested
 * event loop until the window is hidden. Either button hides the window, which emits Hidden and
 * stops the loop, and then calls End. The way the process ends sits in one replaceable function
 * shared by all callers of End.
 */
#include "app/widgets/ErrorWindow.h"

#include "app/ErrorReport.h"
#include "platform/ProgramBundle.h"
#include "platform/UrlOpener.h"
#include "support/Failure.h"
#include "support/GeneralMethods.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHideEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>

#include <cstdio>

namespace {

// Returns a reference to the one stored function, so SetEndProgram can swap it in place and a
// later End uses the replacement.
ErrorWindow::EndProgram& endProgram()
{
    // Leave at once: after an unexpected failure the program's state cannot be trusted, and
    // everything it writes is synced or written atomically already.
    static ErrorWindow::EndProgram end = [](int status) {
        // _Exit need not flush stdio buffers and runs no destructors or atexit handlers, so
        // buffered output has to be flushed first.
        std::fflush(nullptr);
        std::_Exit(status);
    };
    return end;
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, const QRect& frame)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(frame);
    return label;
}

QPlainTextEdit* makeTextArea(QWidget* parent, const char* name, const QRect& frame)
{
    auto* area = new QPlainTextEdit(parent);
    area->setObjectName(QLatin1String(name));
    area->setGeometry(frame);
    // Without this, Tab would type a tab character and the focus could not leave the area by that
    // key.
    area->setTabChangesFocus(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Both colours are set together: changing only one could leave the text unreadable under a
    // dark theme.
    QPalette palette = area->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    area->setPalette(palette);
    return area;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text, const QRect& frame)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(frame);
    // A QDialog lets a focused auto-default button take over Enter. With that off, "Send Now"
    // stays the default button.
    button->setAutoDefault(false);
    return button;
}

} // namespace

ErrorWindow& ErrorWindow::Instance()
{
    // Allocated and never deleted, so no widget destructor runs during static destruction, when
    // the QApplication may already be gone.
    static ErrorWindow* window = new ErrorWindow;
    return *window;
}

void ErrorWindow::Install()
{
    SetUnexpectedFailureHandler([](const std::exception& e, const QString& location) {
        // The direct call is required here: a blocking queued call from the GUI thread to itself
        // would deadlock.
        if (QThread::currentThread() == qApp->thread()) {
            Instance().DoError(e, location);
            return;
        }
        // Capturing by reference is sound only because the connection blocks: the raising thread
        // stays inside the handler, keeping both objects alive until DoError returns.
        QMetaObject::invokeMethod(
            qApp, [&e, &location] { Instance().DoError(e, location); }, Qt::BlockingQueuedConnection);
    });
}

ErrorWindow::EndProgram ErrorWindow::SetEndProgram(EndProgram end)
{
    // Hands back the previous function, so a test can put it back afterwards.
    return std::exchange(endProgram(), std::move(end));
}

ErrorWindow::ErrorWindow() : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("ErrorWindow"));
    setWindowTitle(QStringLiteral("Untitled"));
    setFixedSize(600, 400);

    mLabel4 = makeLabel(this, "Label4", QStringLiteral("Untitled"), QRect(21, 14, 558, 28));
    QFont heading = mLabel4->font();
    heading.setBold(true);
    // Sizes in the layout's own units, so that the texts fit the frames they are given.
    heading.setPixelSize(18);
    mLabel4->setFont(heading);
    mLabel4->setAlignment(Qt::AlignCenter);

    mLabel1 = makeLabel(this, "Label1",
                        QStringLiteral("An Error has occured.The Application Must Exit.\n"
                                       "Click \"Send Now\" to report this error via email."),
                        QRect(21, 46, 558, 39));
    QFont notice = mLabel1->font();
    notice.setPixelSize(15);
    mLabel1->setFont(notice);
    mLabel1->setAlignment(Qt::AlignCenter);
    mLabel1->setWordWrap(true);

    mLabel2 = makeLabel(this, "Label2", QStringLiteral("Describe any actions or changes leading up to this error:"),
                        QRect(21, 88, 558, 20));
    mTextArea2 = makeTextArea(this, "TextArea2", QRect(21, 110, 558, 89));
    mLabel3 = makeLabel(this, "Label3", QStringLiteral("Technical details:"), QRect(21, 213, 558, 20));
    mTextArea1 = makeTextArea(this, "TextArea1", QRect(21, 236, 558, 112));
    mPushButton2 = makeButton(this, "PushButton2", QStringLiteral("Quit"), QRect(214, 360, 80, 20));
    mPushButton1 = makeButton(this, "PushButton1", QStringLiteral("Send Now"), QRect(306, 360, 80, 20));
    mPushButton1->setDefault(true);

    // Tab goes from the details to "Send Now", then "Quit", then the description, although the
    // description stands above the details.
    setTabOrder(mTextArea1, mPushButton1);
    setTabOrder(mPushButton1, mPushButton2);
    setTabOrder(mPushButton2, mTextArea2);
    mTextArea1->setFocus();

    connect(mPushButton1, &QPushButton::clicked, this, &ErrorWindow::PushButton1_Action);
    connect(mPushButton2, &QPushButton::clicked, this, &ErrorWindow::PushButton2_Action);
    Label4_Open();
}

void ErrorWindow::Label4_Open()
{
    mLabel4->setText(GeneralMethods::AppDisplayName() + QLatin1Char('v') + ProgramBundle::ShortVersion());
}

void ErrorWindow::DoError(const std::exception& e, const QString& location)
{
    if (IsIgnoredFailure(e))
        return;
    const QString details = ErrorReport::DetailsText(e, location);
    setWindowTitle(QStringLiteral("An Error has Occured"));
    // A report arriving while another is shown overwrites the details, as both use the same area.
    mTextArea1->setPlainText(details);
    ShowModal();
    End();
}

void ErrorWindow::ShowModal()
{
    // A second report while the first is shown waits on the same window: hiding it ends every wait.
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    // The loop is connected before visibility is tested. If the window was hidden already, Hidden
    // has been emitted and will not come again, so entering the loop would wait forever.
    QEventLoop loop;
    connect(this, &ErrorWindow::Hidden, &loop, &QEventLoop::quit);
    if (isVisible())
        loop.exec(QEventLoop::DialogExec);
}

void ErrorWindow::End()
{
    endProgram()(ExitStatus);
}

void ErrorWindow::PushButton1_Action()
{
    // Both texts are read from the areas, so anything the user changed in the technical details
    // goes into the mail as well. The mail must be opened before End, which by default does not
    // return.
    const QUrl url = ErrorReport::MailUrl(ErrorReport::ReportAddress(), GeneralMethods::AppDisplayName(),
                                          mTextArea2->toPlainText(), mTextArea1->toPlainText());
    UrlOpener::Current().Open(url);
    hide();
    End();
}

void ErrorWindow::PushButton2_Action()
{
    hide();
    End();
}

void ErrorWindow::reject() {}

void ErrorWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
}

void ErrorWindow::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // Spontaneous hide events come from the window system, for instance on minimising. They must
    // not end the wait, because the user has not chosen a button yet.
    if (!event->spontaneous())
        Q_EMIT Hidden();
}
