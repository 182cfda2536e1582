#include "document/widgets/FindAppBundleDialog.h"

#include "platform/FileChooser.h"
#include "support/FileTypes.h"

#include <QLabel>
#include <QPushButton>

namespace {

FindAppBundleDialog::Answerer& answerer()
{
    static FindAppBundleDialog::Answerer instance;
    return instance;
}

} // namespace

FindAppBundleDialog::Answerer FindAppBundleDialog::SetAnswererForTesting(Answerer next)
{
    return std::exchange(answerer(), std::move(next));
}

QString FindAppBundleDialog::GetBundle(QWidget* window)
{
    if (answerer())
        return answerer()(window);
    FindAppBundleDialog sheet(window);
    sheet.exec();
    return sheet.res;
}

FindAppBundleDialog::FindAppBundleDialog(QWidget* window)
    : QDialog(window, Qt::Sheet), mLabel1(new QLabel(QStringLiteral("Could not locate App Bundle."), this)),
      mPushButton1(new QPushButton(QStringLiteral("Locate"), this)),
      mPushButton2(new QPushButton(QStringLiteral("Cancel"), this))
{
    setObjectName(QStringLiteral("FindAppBundleDialog"));
    setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    setMinimumSize(64, 64);
    resize(228, 84);
    mLabel1->setGeometry(20, 14, 188, 20);
    mPushButton2->setGeometry(20, 44, 80, 20);
    mPushButton1->setGeometry(128, 44, 80, 20);
    // Return presses "Locate"; Escape rejects the dialog, which is "Cancel".
    mPushButton1->setDefault(true);
    mPushButton1->setAutoDefault(true);
    mPushButton2->setAutoDefault(false);
    connect(mPushButton1, &QPushButton::clicked, this, &FindAppBundleDialog::PushButton1_Action);
    connect(mPushButton2, &QPushButton::clicked, this, &FindAppBundleDialog::PushButton2_Action);
}

void FindAppBundleDialog::PushButton1_Action()
{
    res = FileChooser::Current().ChooseItemToOpen(FileTypes1::App());
    accept();
}

void FindAppBundleDialog::PushButton2_Action()
{
    res.clear();
    reject();
}
