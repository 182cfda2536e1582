#include "windows/widgets/prefWin.h"

#include "support/Base64Lines.h"
#include "support/Failure.h"
#include "support/Preferences.h"
#include "support/SSFolderitem.h"
#include "windows/widgets/FixedSizeContent.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

prefWin::prefWin(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("prefWin"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Kestrel Preferences"));
    QWidget* content = FixedSizeContent(this, QSize(690, 154));

    const auto label = [content](const QString& name, const QString& text, QRect geometry) {
        auto* l = new QLabel(text, content);
        l->setObjectName(name);
        l->setAlignment(Qt::AlignCenter);
        l->setGeometry(geometry);
        return l;
    };
    label(QStringLiteral("Label1"), QStringLiteral("Default Application Certificate:"), QRect(20, 14, 221, 20));
    label(QStringLiteral("Label2"), QStringLiteral("Default Installer Certificate:"), QRect(20, 48, 221, 20));
    label(QStringLiteral("Label3"), QStringLiteral("Default Installer Location:"), QRect(20, 82, 221, 20));

    mAppCertField = new QLineEdit(content);
    mAppCertField->setObjectName(QStringLiteral("AppCertField"));
    mAppCertField->setGeometry(253, 14, 417, 22);
    mInstCertField = new QLineEdit(content);
    mInstCertField->setObjectName(QStringLiteral("InstCertField"));
    mInstCertField->setGeometry(253, 48, 417, 22);

    mDefDest = new QLabel(QStringLiteral("No Folder Selected"), content);
    mDefDest->setObjectName(QStringLiteral("DefDest"));
    QFont small = mDefDest->font();
    small.setPointSizeF(small.pointSizeF() * 11 / 13); // 11 points beside the 13 of the system font
    mDefDest->setFont(small);
    mDefDest->setGeometry(253, 84, 325, 20);

    mPushButton1 = new QPushButton(QStringLiteral("Save"), content);
    mPushButton1->setObjectName(QStringLiteral("PushButton1"));
    mPushButton1->setDefault(true);
    mPushButton1->setGeometry(590, 114, 80, 20);
    connect(mPushButton1, &QPushButton::clicked, this, &prefWin::PushButton1_Action);

    Event_Open();
}

prefWin* prefWin::Instance()
{
    static QPointer<prefWin> window;
    if (!window)
        window = new prefWin;
    return window;
}

void prefWin::Event_Open()
{
    CatchAll(QStringLiteral("prefWin.Open"), [this] {
        mAppCertField->setText(Preferences::prefgetstringvalue(QStringLiteral("DefaultDevAppCert")));
        mInstCertField->setText(Preferences::prefgetstringvalue(QStringLiteral("DefaultDevInstCert")));
        DefaultDestinationBookmark = Preferences::prefgetstringvalue(QStringLiteral("DefaultDestinationBookmark"));
        if (!DefaultDestinationBookmark.isEmpty()) {
            const SSFolderitem folder(DecodeBase64Lines(DefaultDestinationBookmark), true);
            mDefDest->setText(folder.NativePath());
        }
    });
}

void prefWin::PushButton1_Action()
{
    CatchAll(QStringLiteral("prefWin.PushButton1.Action"), [this] {
        Preferences::prefaddstringvalue(QStringLiteral("DefaultDevAppCert"), mAppCertField->text());
        Preferences::prefaddstringvalue(QStringLiteral("DefaultDevInstCert"), mInstCertField->text());
        Preferences::prefaddstringvalue(QStringLiteral("DefaultDestinationBookmark"), DefaultDestinationBookmark);
        close();
    });
}
