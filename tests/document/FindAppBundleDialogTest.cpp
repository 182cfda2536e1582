/*
 * Exercises the sheet that asks for a lost application, on its own and through the project windows
 * that raise it. GetBundle does not return until the sheet has closed, so a test must call
 * WhenSheetShows before the step that opens the sheet; the queued action then runs inside the
 * sheet's event loop. The replacement test installs an answerer function instead, which lets it
 * script a series of wrong choices without a sheet. The tests on moved bundles also save and read
 * back the project, to check what is stored about the target.
 */
#include "document/widgets/FindAppBundleDialog.h"

#include "common/HangCeiling.h"
#include "document/ProjectFixture.h"
#include "document/widgets/MainWindow.h"
#include "navigation/widgets/InfoLabel.h"
#include "navigation/widgets/InfoPane.h"
#include "support/GeneralMethods.h"
#include "support/SSFolderitem.h"

#include "common/Installed.h"
#include "common/ScriptedFileChooser.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Runs act on the sheet once it shows, from inside its own event loop.
void WhenSheetShows(std::function<void(FindAppBundleDialog*)> act)
{
    // This function returns before any sheet exists, so the timer lives on the heap and holds its
    // own copy of act.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* sheet = qobject_cast<FindAppBundleDialog*>(w); sheet && sheet->isVisible()) {
                // Stopped before act runs, since act may keep the event loop turning and a second
                // tick would act on the sheet twice. deleteLater keeps the timer alive while its
                // own signal is still being handled.
                timer->stop();
                timer->deleteLater();
                act(sheet);
                return;
            }
    });
    timer->start();
}

} // namespace

class LocateBundle : public ProjectWindowTest
{};

TEST_F(LocateBundle, SheetReturnsWhatLocateChoseAndNothingOnCancel)
{
    MainWindow* window = new MainWindow;
    opened.append(window);
    // Each click on PushButton1 takes the next answer: first a path, then the result of a
    // cancelled open dialog.
    Installed<ScriptedFileChooser> chooser(QStringList{QStringLiteral("/apps/Found.app"), QString()});

    WhenSheetShows([](FindAppBundleDialog* sheet) {
        EXPECT_EQ(sheet->Label1()->text(), QStringLiteral("Could not locate App Bundle."));
        EXPECT_TRUE(sheet->PushButton1()->isDefault());
        sheet->PushButton1()->click();
    });
    // The checks inside the queued action have already run by the time this call returns.
    EXPECT_EQ(FindAppBundleDialog::GetBundle(window), QStringLiteral("/apps/Found.app"));
    EXPECT_EQ(chooser->Asked, QStringList{QStringLiteral("app")});

    // "Locate" and then cancelling the open dialog.
    WhenSheetShows([](FindAppBundleDialog* sheet) { sheet->PushButton1()->click(); });
    EXPECT_TRUE(FindAppBundleDialog::GetBundle(window).isEmpty());

    WhenSheetShows([](FindAppBundleDialog* sheet) { sheet->PushButton2()->click(); });
    EXPECT_TRUE(FindAppBundleDialog::GetBundle(window).isEmpty());

    WhenSheetShows([](FindAppBundleDialog* sheet) { QTest::keyClick(sheet, Qt::Key_Escape); });
    EXPECT_TRUE(FindAppBundleDialog::GetBundle(window).isEmpty());
    // The count stays at two, one for each click on PushButton1: neither PushButton2 nor Escape
    // reaches the file chooser.
    EXPECT_EQ(chooser->Asked.size(), 2);
}

// The sheet says which bundle cannot be found, whole, above its buttons.
TEST_F(LocateBundle, TheSheetNamesTheMissingBundle)
{
    const QString bundle = Bundle(QStringLiteral("Foo.app"), QStringLiteral("com.example.Foo"));
    MainWindow* window = Open(bundle);
    ASSERT_NE(window, nullptr);
    // Removed only after the window has opened, so the window still holds a target whose path no
    // longer exists.
    ASSERT_TRUE(QDir(bundle).removeRecursively());
    // The sheet is neither shown nor run here, so the sizes compared below are the ones it has
    // straight after construction.
    FindAppBundleDialog sheet(window);
    QLabel* text = sheet.Label1();
    EXPECT_EQ(text->text(), QStringLiteral("Could not locate App Bundle.\n") + bundle);
    EXPECT_EQ(text->toolTip(), bundle);
    // The size hint is the room the text needs; a label smaller than that would cut off part of
    // the path.
    EXPECT_LE(text->sizeHint().width(), text->width());
    EXPECT_LE(text->sizeHint().height(), text->height());
    for (QPushButton* button : {sheet.PushButton1(), sheet.PushButton2()}) {
        // QRect::bottom() is the last row inside the label: with a top of 10 and a height of 40 it
        // is 49, so a button at 50 passes and one at 49 overlaps.
        EXPECT_GT(button->y(), text->geometry().bottom());
        EXPECT_TRUE(sheet.rect().contains(button->geometry()));
    }
}

// A project opened after its application moved away still names it, in the sheet a job's button
// shows and on the Summary, and keeps naming it once saved again.
TEST_F(LocateBundle, AProjectOpenedAfterItsBundleMovedNamesIt)
{
    const QString bundle = Bundle(QStringLiteral("Foo.app"), QStringLiteral("com.example.Foo"));
    QPointer<MainWindow> window = Open(bundle);
    ASSERT_FALSE(window.isNull());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->IsComplete(); }, HangCeilingMs));
    // Copied now because the member goes away with the window that is closed next.
    const QString package = window->savedLoc;
    CloseAndWait(window);
    // The application still exists in the same folder under a new name, yet both rounds below
    // expect the old path to be named.
    ASSERT_TRUE(QDir().rename(bundle, apps->path() + QStringLiteral("/Moved.app")));

    // The first round opens the package written while the bundle was in place and saves it with
    // the bundle missing. The second opens what that save wrote, so a save that dropped the path
    // would fail there.
    for (const char* round : {"opened", "saved and opened again"}) {
        SCOPED_TRACE(round);
        window = Open(package);
        ASSERT_FALSE(window.isNull());
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->IsComplete(); }, HangCeilingMs));
        InfoPane* summary = window->SummaryPane();
        // The Summary is filled in after the window opens, so this polls until no update is
        // running. The test for an empty list must come before constFirst, which needs at least
        // one card.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return !summary->IsUpdating() && !summary->Cards().isEmpty() &&
                       summary->Cards().constFirst()->Text.startsWith(QStringLiteral("App Bundle: ") +
                                                                      GeneralMethods::ShellPath(bundle));
            },
            HangCeilingMs));

        QString said;
        QString whole;
        // The action runs during the click below, while the locals it captures by reference still
        // exist. If no sheet came up, both strings would stay empty and the checks would fail.
        WhenSheetShows([&](FindAppBundleDialog* sheet) {
            said = sheet->Label1()->text();
            whole = sheet->Label1()->toolTip();
            sheet->PushButton2()->click();
        });
        QTest::mouseClick(window->BundleUpdateButton(), Qt::LeftButton);
        // Only the two ends of the label are compared, which leaves room for a shortened path
        // between them; the tool tip must hold the path in full.
        EXPECT_TRUE(said.startsWith(QStringLiteral("Could not locate App Bundle.\n"))) << qPrintable(said);
        EXPECT_TRUE(said.endsWith(QStringLiteral("Foo.app"))) << qPrintable(said);
        EXPECT_EQ(whole, bundle);

        ASSERT_TRUE(window->SavefileHandler());
        CloseAndWait(window);
    }
}

TEST_F(LocateBundle, MissingTargetIsReplacedOnlyByAnApplication)
{
    const QString bundle = Bundle(QStringLiteral("Foo.app"), QStringLiteral("com.example.Foo"));
    MainWindow* window = Open(bundle);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->EnsureTargetBundle()); // present: nothing is asked

    const QString moved = apps->path() + QStringLiteral("/Moved.app");
    ASSERT_TRUE(QDir().rename(bundle, moved));
    const QString folder = apps->path() + QStringLiteral("/Folder");
    QDir().mkpath(folder);
    // Taken in order, one for each call: no choice, a plain folder, a path that does not exist,
    // and the moved application. Only the last may be accepted.
    QStringList answers{QString(), folder, apps->path() + QStringLiteral("/Gone.app"), moved};
    int asked = 0;
    const auto previous = FindAppBundleDialog::SetAnswererForTesting([&](QWidget* on) {
        EXPECT_EQ(on, window);
        ++asked;
        return answers.takeFirst();
    });
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(window->EnsureTargetBundle());
        EXPECT_EQ(window->appBundle->NativePath(), bundle); // the old, unusable target stays
    }
    EXPECT_TRUE(window->EnsureTargetBundle());
    // Three refusals and one success; the call made while the bundle was still in place came
    // before the answerer was installed.
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(window->appBundle->NativePath(), moved);
    // The answerer refers to locals of this test, so it must be replaced before they go out of
    // scope.
    FindAppBundleDialog::SetAnswererForTesting(previous);

    // The next save stores the located bundle.
    ASSERT_TRUE(window->SavefileHandler());
    const PlistValue info = ProjectFixture::ReadPlist(window->savedLoc + QStringLiteral("/Info.xml"));
    // The bookmark is stored as Base64 text, so it is decoded and turned back into a path rather
    // than compared as bytes.
    EXPECT_EQ(SSFolderitem(QByteArray::fromBase64(info.value(QStringLiteral("AppBookmark")).toString().toLatin1()))
                  .NativePath(),
              moved);
}
