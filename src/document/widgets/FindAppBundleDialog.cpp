/*
 * Asks the user where a missing application bundle is and hands back the chosen path. GetBundle
 * runs a sheet that lives on the stack: a button's handler sets or clears res and then closes the
 * sheet, and res is read once exec() returns. An installed answerer takes the place of all this,
 * and no sheet is made.
 */
#include "document/widgets/FindAppBundleDialog.h"

#include "document/widgets/MainWindow.h"
#include "platform/FileChooser.h"
#include "support/FileTypes.h"
#include "support/SSFolderitem.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace {

// A function's static is made at first use, so it is ready whatever the order in which other
// statics are initialised. It starts empty, which means the sheet is shown.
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
    // Escape skips PushButton2_Action, but res is then still empty, as each call makes a new
    // sheet.
    return sheet.res;
}

FindAppBundleDialog::FindAppBundleDialog(QWidget* window)
    : QDialog(window, Qt::Sheet), mLabel1(new QLabel(MissingBundleText(QString()), this)),
      mPushButton1(new QPushButton(QStringLiteral("Locate"), this)),
      mPushButton2(new QPushButton(QStringLiteral("Cancel"), this))
{
    setObjectName(QStringLiteral("FindAppBundleDialog"));
    // Without a parent window there is nothing for the sheet to block alone, so it blocks the
    // whole application.
    setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    setMinimumSize(64, 64);
    resize(228, 84);
    mLabel1->setGeometry(20, 14, 188, 20);
    mPushButton2->setGeometry(20, 44, 80, 20);
    mPushButton1->setGeometry(128, 44, 80, 20);
    if (const QString missing = MissingBundlePath(window); !missing.isEmpty()) {
        // The sheet grows to name the bundle under its text; a long path gives up its middle.
        constexpr int textWidth = 380;
        mLabel1->setText(MissingBundleText(mLabel1->fontMetrics().elidedText(missing, Qt::ElideMiddle, textWidth)));
        mLabel1->setToolTip(missing);
        mLabel1->setTextInteractionFlags(Qt::TextSelectableByMouse);
        const int textHeight = std::max(20, mLabel1->sizeHint().height());
        mLabel1->setGeometry(20, 14, textWidth, textHeight);
        // A text 32 high puts the buttons at 14 + 32 + 10 = 56 and makes the sheet 56 + 20 + 20 =
        // 96 high: the button's height and a margin below it.
        const int buttonsTop = 14 + textHeight + 10;
        mPushButton2->move(20, buttonsTop);
        mPushButton1->move(20 + textWidth - mPushButton1->width(), buttonsTop);
        resize(textWidth + 40, buttonsTop + 20 + 20);
    }
    // Return presses "Locate"; Escape rejects the dialog, which is "Cancel".
    mPushButton1->setDefault(true);
    mPushButton1->setAutoDefault(true);
    mPushButton2->setAutoDefault(false);
    connect(mPushButton1, &QPushButton::clicked, this, &FindAppBundleDialog::PushButton1_Action);
    connect(mPushButton2, &QPushButton::clicked, this, &FindAppBundleDialog::PushButton2_Action);
}

QString FindAppBundleDialog::MissingBundlePath(QWidget* window)
{
    // The cast gives null for a null window as for any other kind of widget, and the sheet then
    // keeps its short text and size.
    const auto* project = qobject_cast<MainWindow*>(window);
    return project ? project->TargetBundlePath() : QString();
}

QString FindAppBundleDialog::MissingBundleText(const QString& path)
{
    const QString said = QStringLiteral("Could not locate App Bundle.");
    return path.isEmpty() ? said : said + QLatin1Char('\n') + path;
}

void FindAppBundleDialog::PushButton1_Action()
{
    res = FileChooser::Current().ChooseItemToOpen(FileTypes1::App());
    // The sheet is accepted whatever the chooser returned, so only res tells whether there is a
    // path.
    accept();
}

void FindAppBundleDialog::PushButton2_Action()
{
    res.clear();
    reject();
}
