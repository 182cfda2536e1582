#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;

// The sheet a project window shows when its target application cannot be found: it says so and
// offers to locate the application with an open dialog that shows only applications.
class FindAppBundleDialog final : public QDialog
{
    Q_OBJECT

public:
    // Shows a fresh sheet on window and waits for it to close; returns the path chosen with
    // "Locate", or an empty string. The caller checks what it got.
    static QString GetBundle(QWidget* window);

    // Answers GetBundle in place of the sheet (tests); an empty function puts the sheet back.
    // Returns the previous answerer.
    using Answerer = std::function<QString(QWidget* window)>;
    static Answerer SetAnswererForTesting(Answerer answerer);

    explicit FindAppBundleDialog(QWidget* window);

    // The project window's target that cannot be found; empty when it names none.
    static QString MissingBundlePath(QWidget* window);
    // What the sheet says: that the bundle cannot be found and, on a line of its own, which one.
    static QString MissingBundleText(const QString& path);

    // The item chosen with "Locate"; empty when the user cancels.
    QString res;

    QLabel* Label1() const { return mLabel1; }
    QPushButton* PushButton1() const { return mPushButton1; }
    QPushButton* PushButton2() const { return mPushButton2; }

    void PushButton1_Action();
    void PushButton2_Action();

private:
    QLabel* mLabel1;
    QPushButton* mPushButton1;
    QPushButton* mPushButton2;
};
