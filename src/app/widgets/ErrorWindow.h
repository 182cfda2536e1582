#pragma once

#include <QDialog>
#include <QString>

#include <cstdlib>
#include <exception>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// Where unexpected failures end: tells the user the program must exit, lets them describe what led
// to it, shows the technical details, offers to mail both to the support address, and then ends
// the program. One window, made on first use, serves every report.
class ErrorWindow final : public QDialog
{
    Q_OBJECT

public:
    // A reported failure ends the program with this status, whichever way the user leaves.
    static constexpr int ExitStatus = EXIT_FAILURE;

    static ErrorWindow& Instance();

    // Makes the window the handler of unexpected failures. A failure raised off the GUI thread is
    // reported on the GUI thread while the raising thread waits.
    static void Install();

    // Shows the report modally and ends the program. Returns at once, showing nothing, for the
    // kinds that are part of the program's own control flow (EndException,
    // ThreadAccessingUIException).
    void DoError(const std::exception& e, const QString& location);

    // Ends the program; tests replace it to drive a report to its end. Returns the previous one.
    using EndProgram = std::function<void(int status)>;
    static EndProgram SetEndProgram(EndProgram end);

    QLabel* Label1() const { return mLabel1; }
    QPlainTextEdit* TextArea1() const { return mTextArea1; }
    QPushButton* PushButton1() const { return mPushButton1; }
    QPushButton* PushButton2() const { return mPushButton2; }
    QPlainTextEdit* TextArea2() const { return mTextArea2; }
    QLabel* Label2() const { return mLabel2; }
    QLabel* Label3() const { return mLabel3; }
    QLabel* Label4() const { return mLabel4; }

    void PushButton1_Action();
    void PushButton2_Action();

Q_SIGNALS:
    void Hidden();

protected:
    // The user leaves only through "Send Now" or "Quit": Escape and the window manager's close
    // do nothing.
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    ErrorWindow();
    void Label4_Open();
    void ShowModal();
    void End();

    QLabel* mLabel1 = nullptr;
    QPlainTextEdit* mTextArea1 = nullptr;
    QPushButton* mPushButton1 = nullptr;
    QPushButton* mPushButton2 = nullptr;
    QPlainTextEdit* mTextArea2 = nullptr;
    QLabel* mLabel2 = nullptr;
    QLabel* mLabel3 = nullptr;
    QLabel* mLabel4 = nullptr;
};
