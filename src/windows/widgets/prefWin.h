#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class SigningCerificateBox;

// The preferences window: the default signing identities and the default installer folder.
// Nothing is stored before "Save", which stores all three values and closes; "Cancel", Escape and
// closing the window otherwise store nothing. Return presses "Save". A modeless dialog.
//
// The identity pop-ups fill themselves from the identity query without waiting for it. Until that
// query has answered, "Save" keeps the names stored before, so a slow or missing tool never clears
// them.
class prefWin final : public QDialog
{
    Q_OBJECT

public:
    explicit prefWin(QWidget* parent = nullptr);

    // The open window of the start window's button, built when there is none. The caller shows it.
    static prefWin* Instance();

    SigningCerificateBox* AppCertField() const { return mAppCertField; }
    SigningCerificateBox* InstCertField() const { return mInstCertField; }
    QLabel* DefDest() const { return mDefDest; }
    QPushButton* PushButton1() const { return mPushButton1; } // "Save"
    QPushButton* PushButton2() const { return mPushButton2; } // "Cancel"
    QPushButton* PushButton3() const { return mPushButton3; } // "Select"

    // The default installer folder's bookmark as stored: Base64 text in 76-character lines.
    QString DefaultDestinationBookmark;

    void PushButton1_Action();
    void PushButton2_Action();
    void PushButton3_Action();

    // The folder label's text for a stored folder that cannot be found any more.
    static QString MissingFolderText(const QString& path);

private:
    void Event_Open();

    SigningCerificateBox* mAppCertField = nullptr;
    SigningCerificateBox* mInstCertField = nullptr;
    QLabel* mDefDest = nullptr;
    QPushButton* mPushButton1 = nullptr;
    QPushButton* mPushButton2 = nullptr;
    QPushButton* mPushButton3 = nullptr;
    // The names stored when the window opened.
    QString mStoredAppCert;
    QString mStoredInstCert;
};
