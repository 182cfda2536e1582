#include "windows/widgets/prefWin.h"

#include "app/widgets/App.h"
#include "app/widgets/MenuBar1.h"
#include "platform/FileChooser.h"
#include "signing/widgets/SigningCerificateBox.h"
#include "support/Base64Lines.h"
#include "support/Bookmark.h"
#include "support/Failure.h"
#include "support/Preferences.h"
#include "support/SSFolderitem.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton* button(QWidget* parent, const QString& name, const QString& caption, const QRect& geometry)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setGeometry(geometry);
    // Return always means "Save", whichever button has the focus.
    b->setAutoDefault(false);
    return b;
}

// What "Save" stores for an identity: the choice once the pop-up lists the identities there are,
// else the name stored before.
QString identityToStore(const SigningCerificateBox* box, const QString& stored)
{
    return box->Answered() ? box->Text() : stored;
}

} // namespace

prefWin::prefWin(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("prefWin"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    // "[*]" shows the undo engine's modified mark while the window holds unsaved edits.
    setWindowTitle(QStringLiteral("Kestrel Preferences[*]"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    if (App* app = TheApp())
        app->MenuBar()->Install(static_cast<QWidget*>(this));
    auto* content = new QWidget(this);
    content->setFixedSize(690, 154);
    layout->addWidget(content);

    const auto label = [content](const QString& name, const QString& text, QRect geometry) {
        auto* l = new QLabel(text, content);
        l->setObjectName(name);
        l->setAlignment(Qt::AlignCenter);
        l->setGeometry(geometry);
        return l;
    };
    label(QStringLiteral("Label1"), QStringLiteral("Default Application Certificate:"), QRect(20, 14, 221, 20));
    label(QStringLiteral("Label2"), QStringLiteral("Default Installer Certificate:"), QRect(20, 48, 221, 20));

    mPushButton1 = button(content, QStringLiteral("PushButton1"), QStringLiteral("Save"), QRect(590, 114, 80, 20));
    mPushButton1->setDefault(true);
    connect(mPushButton1, &QPushButton::clicked, this, &prefWin::PushButton1_Action);
    mPushButton2 = button(content, QStringLiteral("PushButton2"), QStringLiteral("Cancel"), QRect(498, 114, 80, 20));
    connect(mPushButton2, &QPushButton::clicked, this, &prefWin::PushButton2_Action);

    label(QStringLiteral("Label3"), QStringLiteral("Default Installer Location:"), QRect(20, 82, 221, 20));
    mPushButton3 = button(content, QStringLiteral("PushButton3"), QStringLiteral("Select"), QRect(582, 81, 88, 22));
    connect(mPushButton3, &QPushButton::clicked, this, &prefWin::PushButton3_Action);

    mAppCertField = new SigningCerificateBox(content);
    mAppCertField->setObjectName(QStringLiteral("AppCertField"));
    mAppCertField->setGeometry(253, 14, 417, 22);
    mAppCertField->SetType(1);
    mInstCertField = new SigningCerificateBox(content);
    mInstCertField->setObjectName(QStringLiteral("InstCertField"));
    mInstCertField->setGeometry(253, 48, 417, 22);
    mInstCertField->SetType(0);

    mDefDest = new QLabel(QStringLiteral("No Folder Selected"), content);
    mDefDest->setObjectName(QStringLiteral("DefDest"));
    QFont small = mDefDest->font();
    small.setPointSizeF(small.pointSizeF() * 11 / 13); // 11 points beside the 13 of the system font
    mDefDest->setFont(small);
    mDefDest->setGeometry(253, 84, 325, 20);

    // Tab runs down the form, then to the buttons: the controls were made in another order.
    setTabOrder(mAppCertField, mInstCertField);
    setTabOrder(mInstCertField, mPushButton3);
    setTabOrder(mPushButton3, mPushButton2);
    setTabOrder(mPushButton2, mPushButton1);

    // The pop-ups open before the window; their rows arrive when the tool has answered, and the
    // names set below are selected then.
    mAppCertField->Open();
    mInstCertField->Open();
    Event_Open();
}

prefWin* prefWin::Instance()
{
    static QPointer<prefWin> window;
    if (!window)
        window = new prefWin;
    return window;
}

QString prefWin::MissingFolderText(const QString& path)
{
    return path.isEmpty() ? QStringLiteral("Folder Not Found") : QStringLiteral("%1 (not found)").arg(path);
}

void prefWin::Event_Open()
{
    CatchAll(QStringLiteral("prefWin.Open"), [this] {
        mStoredAppCert = Preferences::prefgetstringvalue(Preferences::DefaultDevAppCert);
        mAppCertField->SetText(mStoredAppCert);
        mStoredInstCert = Preferences::prefgetstringvalue(Preferences::DefaultDevInstCert);
        mInstCertField->SetText(mStoredInstCert);
        DefaultDestinationBookmark = Preferences::prefgetstringvalue(Preferences::DefaultDestinationBookmark);
        if (DefaultDestinationBookmark.isEmpty())
            return;
        const QByteArray bytes = DecodeBase64Lines(DefaultDestinationBookmark);
        const SSFolderitem folder(bytes, true);
        if (folder.Exists()) {
            mDefDest->setText(folder.NativePath());
        } else {
            // Not some other path: the folder the bookmark named, said to be missing.
            const Result<BookmarkData> recorded = DecodeBookmark(bytes);
            mDefDest->setText(MissingFolderText(recorded ? recorded->path : QString()));
        }
    });
}

void prefWin::PushButton1_Action()
{
    CatchAll(QStringLiteral("prefWin.PushButton1.Action"), [this] {
        Preferences::prefaddstringvalue(Preferences::DefaultDevAppCert, identityToStore(mAppCertField, mStoredAppCert));
        Preferences::prefaddstringvalue(Preferences::DefaultDevInstCert,
                                        identityToStore(mInstCertField, mStoredInstCert));
        Preferences::prefaddstringvalue(Preferences::DefaultDestinationBookmark, DefaultDestinationBookmark);
        accept();
    });
}

void prefWin::PushButton2_Action()
{
    CatchAll(QStringLiteral("prefWin.PushButton2.Action"), [this] { reject(); });
}

void prefWin::PushButton3_Action()
{
    CatchAll(QStringLiteral("prefWin.PushButton3.Action"), [this] {
        const QString chosen = FileChooser::Current().ChooseFolder(
            QStringLiteral("Select a default folder to write the intsaller package into."));
        if (chosen.isEmpty())
            return;
        SSFolderitem folder(chosen, true);
        // A folder that cannot be bookmarked could never be found again: the user has been told
        // why, and the previous folder stays.
        const QByteArray bookmark = folder.Bookmark();
        if (bookmark.isEmpty())
            return;
        mDefDest->setText(folder.NativePath());
        DefaultDestinationBookmark = EncodeBase64Lines(bookmark);
    });
}
