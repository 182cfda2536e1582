#pragma once

#include <QMainWindow>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// The preferences window: the default signing identities and the default installer folder.
// Nothing is stored before "Save", which stores all three values.
class prefWin final : public QMainWindow
{
    Q_OBJECT

public:
    explicit prefWin(QWidget* parent = nullptr);

    // The open window of the start window's button, built when there is none. The caller shows it.
    static prefWin* Instance();

    QLineEdit* AppCertField() const { return mAppCertField; }
    QLineEdit* InstCertField() const { return mInstCertField; }
    QLabel* DefDest() const { return mDefDest; }
    QPushButton* PushButton1() const { return mPushButton1; } // "Save"

    // The default installer folder's bookmark as stored: Base64 text in 76-character lines.
    QString DefaultDestinationBookmark;

    void PushButton1_Action();

private:
    void Event_Open();

    QLineEdit* mAppCertField = nullptr;
    QLineEdit* mInstCertField = nullptr;
    QLabel* mDefDest = nullptr;
    QPushButton* mPushButton1 = nullptr;
};
