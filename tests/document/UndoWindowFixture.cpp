/*
 * Gives the undo tests their tools: helpers that use the Edit menu, the keyboard and the ticks of
 * a list, and a fixture that opens windows with known signing identities. The identities come from
 * a script named "security" that SetUp puts first in PATH. HoldIdentities makes that script wait
 * on a file lock, so it has to be called before a window asks, and AnswerIdentities lets it go on.
 */
#include "document/UndoWindowFixture.h"

#include "app/widgets/App.h"
#include "app/widgets/MenuBar1.h"
#include "common/HangCeiling.h"
#include "common/TestEnvironment.h"
#include "controls/widgets/ProjectListBox.h"
#include "document/widgets/MainWindow.h"
#include "signing/widgets/SigningCerificateBox.h"
#include "signing/widgets/SigningWindow.h"
#include "undo/PalimpsestInternals.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTreeWidgetItem>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace UndoWindow {

// Items are found by object name, not by their visible text. The result is null if the menu or the
// item is not there.
QAction* editItem(const char* name)
{
    QMenu* edit = TheApp()->MenuBar()->Menu(QStringLiteral("EditMenu"));
    for (QAction* item : edit ? edit->actions() : QList<QAction*>())
        if (item->objectName() == QLatin1String(name))
            return item;
    return nullptr;
}

void choose(const char* name)
{
    // The items' state is brought up to date first, since triggering a disabled action does
    // nothing. A failed ASSERT leaves this helper only; the calling test goes on.
    TheApp()->MenuBar()->EnableMenuItems();
    ASSERT_TRUE(editItem(name)->isEnabled());
    editItem(name)->trigger();
}

void press(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // The key goes where a user's typing would go, and to the window when no control has the
    // focus.
    QWidget* target = QApplication::focusWidget();
    QTest::keyClick(target ? target : window, key, modifiers);
}

bool holdsFocus(QWidget* control)
{
    QWidget* focused = QApplication::focusWidget();
    // An editor opened inside the control counts as the control having the focus.
    return focused && (focused == control || control->isAncestorOf(focused));
}

QString checksOf(ProjectListBox* list)
{
    // One character for each row, from the top: "x.x" means three rows with the middle one off.
    QString ticks;
    for (int row = 0; row < list->RowCount(); ++row)
        ticks.append(list->CellCheck(row, 0) ? QLatin1Char('x') : QLatin1Char('.'));
    return ticks;
}

void tick(ProjectListBox* list, int row)
{
    // Flips the first column's tick through the item itself, so the row must exist.
    list->topLevelItem(row)->setCheckState(0, list->CellCheck(row, 0) ? Qt::Unchecked : Qt::Checked);
}

} // namespace UndoWindow

void IntegrationUndo::SetUp()
{
    ProjectWindowTest::SetUp();
    mTools = std::make_unique<QTemporaryDir>();
    // While the test holds the lock on "hold", the query waits for it.
    const QByteArray hold = QFile::encodeName(mTools->path() + QStringLiteral("/hold"));
    // The script looks for "hold" once, when it starts. If the file is there, flock waits until
    // the test's lock is gone and then runs "true", after which the three identities are printed.
    ASSERT_TRUE(TestEnvironment::WriteScript(mTools->path() + QStringLiteral("/security"),
                                             "if [ -e '" + hold + "' ]; then flock '" + hold + "' true; fi\n" +
                                                 "echo '  1) 0A1B2C \"Developer ID Application: Kestrel One (AB12)\"'\n"
                                                 "echo '  2) 3D4E5F \"Developer ID Application: Kestrel Two (AB12)\"'\n"
                                                 "echo '  3) 6A7B8C \"Developer ID Installer: Kestrel One (AB12)\"'\n"
                                                 "echo '     3 valid identities found'\n"));
    mPath = qgetenv("PATH");
    // In front of the old value, so this "security" is found before any other while flock is still
    // found in the usual folders.
    qputenv("PATH", QFile::encodeName(mTools->path()) + ":" + mPath);
}

void IntegrationUndo::TearDown()
{
    // A query that is still waiting has to be let go before the windows are taken down. PATH is
    // put back last, so whatever runs until then still finds the script.
    AnswerIdentities();
    ProjectWindowTest::TearDown();
    qputenv("PATH", mPath);
}

void IntegrationUndo::HoldIdentities()
{
    // O_CLOEXEC keeps the descriptor out of programs started meanwhile. One that inherited it
    // would go on holding the lock after the test has closed its own.
    mHold = ::open(QFile::encodeName(mTools->path() + QStringLiteral("/hold")).constData(),
                   O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(mHold, 0);
    ASSERT_EQ(::flock(mHold, LOCK_EX), 0);
}

void IntegrationUndo::AnswerIdentities()
{
    // A negative descriptor means that nothing is held, so TearDown can call this whether or not
    // the test has.
    if (mHold < 0)
        return;
    ::close(mHold);
    // Closing has released the lock, so the waiting script goes on; with the file gone, later
    // queries do not wait at all.
    mHold = -1;
    QFile::remove(mTools->path() + QStringLiteral("/hold"));
}

MainWindow* IntegrationUndo::OpenFrontmost(const QString& name)
{
    const QString bundle = Bundle(name + QStringLiteral(".app"), QStringLiteral("com.example.") + name);
    // A library for the CodeSign pane's list.
    TestEnvironment::WriteFile(bundle + QStringLiteral("/Contents/Frameworks/libone.dylib"), "lib");
    MainWindow* window = Open(bundle);
    if (!window)
        return nullptr;
    window->ShowMe();
    // Key presses depend on the focus, which needs the window to be active.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->isActiveWindow(); }, HangCeilingMs));
    // While the identities are held the box cannot fill, and waiting for it would just run into
    // the ceiling.
    if (mHold < 0) {
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return window->SigningPane()->AppSigningCerificate()->IsFilled(); }, HangCeilingMs));
    }
    PalimpsestInternals::CheckForUndos();
    return window;
}

// Tells whether closing the window with Ctrl+W brought up a question. The answer is lined up
// beforehand, because the question comes while the key is being handled. The window is gone when
// this returns, so the caller's pointer must not be used again.
bool IntegrationUndo::CloseAsks(MainWindow* window)
{
    // Turns null when the window is deleted, which is how the wait below sees that it has closed.
    QPointer<MainWindow> guard(window);
    const qsizetype asked = prompter->Questions().size();
    prompter->AnswerNext(1);
    UndoWindow::press(window, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, HangCeilingMs));
    return prompter->Questions().size() > asked;
}
