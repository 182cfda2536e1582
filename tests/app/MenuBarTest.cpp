/*
 * Checks the program's menu bar: what its items look like when new, how they switch on and off
 * with the focused control, and which handler receives a command. Commands enter as a key press,
 * as an action's trigger() or by name through Invoke(), and the tests then read counters, the text
 * of TestWindow's controls, the clipboard or the list of open windows. Outside the first test they
 * work on the one application object and its bar, so a handler, window or menu entry left behind
 * is still there for the next test. Where the front window or the focus decides the result,
 * activate() has to come first.
 */
#include "app/widgets/App.h"
#include "app/widgets/MenuBar1.h"
#include "app/widgets/MenuEnabler.h"
#include "common/HangCeiling.h"
#include "common/Installed.h"
#include "common/ScriptedFileChooser.h"
#include "windows/widgets/LaunchWindow.h"
#include "windows/widgets/prefWin.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A window with the program's menu bar, a text field, a text area, an editable combo box and a
// button, that can switch EditClear on for itself as a window with its own Delete command does.
class TestWindow final : public QMainWindow, public MenuEnabler
{
public:
    TestWindow()
    {
        // The tests keep these windows on the stack, so Qt must not delete one when it is closed.
        setAttribute(Qt::WA_DeleteOnClose, false);
        TheApp()->MenuBar()->Install(this);
        auto* content = new QWidget(this);
        auto* layout = new QVBoxLayout(content);
        field = new QLineEdit(content);
        area = new QPlainTextEdit(content);
        combo = new QComboBox(content);
        // Being editable gives the combo box an inner line edit; without it lineEdit() would
        // return null in the tests that select its text.
        combo->setEditable(true);
        button = new QPushButton(QStringLiteral("Button"), content);
        // The button takes the focus when a test needs a front window in which no text control has
        // it.
        button->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(field);
        layout->addWidget(area);
        layout->addWidget(combo);
        layout->addWidget(button);
        setCentralWidget(content);
    }
    // Only ever switches the item on. With the flag false it leaves EditClear as it finds it, so a
    // disabled state has to be set by whatever ran before this call.
    void EnableMenuItems() override
    {
        if (enablesDelete)
            EditClear()->setEnabled(true);
    }
    // The four controls belong to the central widget through Qt's parent links; these pointers own
    // nothing and are good for as long as the window lives.
    QLineEdit* field;
    QPlainTextEdit* area;
    QComboBox* combo;
    QPushButton* button;
    // Read anew at each enabling pass, so a test can flip it between two key presses.
    bool enablesDelete = false;
};

// Shows a window and waits until the window system has really made it active, which happens
// asynchronously. The ASSERT leaves only this helper when the wait runs out: the failure is
// recorded, but the calling test goes on with the wrong window in front.
void activate(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, HangCeilingMs));
}

class MenuBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The application outlives the single test, so it is opened only if that has not happened
        // yet. This lets each test run alone or in any order.
        if (!TheApp()->IsOpened())
            TheApp()->Event_Open();
        bar = TheApp()->MenuBar();
    }
    MenuBar1* bar = nullptr;
};

// Gives the object names in menu order. A separator without a name yields an empty string, which
// is why the expected lists hold QString() at those places.
QStringList itemNames(const QMenu* menu)
{
    QStringList names;
    for (const QAction* a : menu->actions())
        names.append(a->objectName());
    return names;
}

} // namespace

TEST_F(MenuBarTest, MenusAndItemsAsTheProgramDefinesThem)
{
    // A bar of its own: the application's items have been through enabling passes.
    MenuBar1 fresh;
    QStringList menus, titles;
    for (const QMenu* m : fresh.Menus()) {
        menus.append(m->objectName());
        titles.append(m->title());
    }
    EXPECT_EQ(menus, (QStringList{QStringLiteral("FileMenu"), QStringLiteral("EditMenu"), QStringLiteral("WindowsMenu"),
                                  QStringLiteral("ToolsMenu")}));
    EXPECT_EQ(titles, (QStringList{QStringLiteral("&File"), QStringLiteral("&Edit"), QStringLiteral("Window"),
                                   QStringLiteral("IDE Items")}));
    // Quit comes last, apart from the document commands and from About and Preferences.
    EXPECT_EQ(itemNames(fresh.Menu(QStringLiteral("FileMenu"))),
              (QStringList{QStringLiteral("FileOpen"), QStringLiteral("FileSave"), QStringLiteral("FileClose"),
                           QString(), QStringLiteral("FileAboutKestrel"), QStringLiteral("FilePreferences"), QString(),
                           QStringLiteral("FileQuit")}));
    // A separator shows no text: a style draws a separator's text beside its line.
    for (const QMenu* m : fresh.Menus()) {
        for (const QAction* a : m->actions()) {
            if (a->isSeparator()) {
                EXPECT_TRUE(a->text().isEmpty()) << qPrintable(m->objectName()) << " " << qPrintable(a->objectName());
            }
        }
    }
    EXPECT_EQ(itemNames(fresh.Menu(QStringLiteral("EditMenu"))),
              (QStringList{QStringLiteral("EditCut"), QStringLiteral("EditCopy"), QStringLiteral("EditPaste"),
                           QStringLiteral("myEditCopy"), QStringLiteral("EditClear"), QStringLiteral("UntitledMenu0"),
                           QStringLiteral("EditSelectAll")}));

    struct Row
    {
        const char* name;
        const char* text;
        // An empty sequence stands for an item without a shortcut.
        QKeySequence key;
        // The state straight after construction, before an enabling pass has touched the bar.
        bool enabled;
        QAction::MenuRole role;
    };
    // EditCopy and myEditCopy both hold Ctrl+C, and both start disabled. Qt triggers neither of
    // two enabled actions that share a key in the same window, so at most one of them may be on at
    // a time.
    const Row rows[] = {
        {"FileOpen", "Open", QKeySequence(Qt::CTRL | Qt::Key_O), true, QAction::NoRole},
        {"FileSave", "Save", QKeySequence(Qt::CTRL | Qt::Key_S), true, QAction::NoRole},
        {"FileClose", "Close", QKeySequence(Qt::CTRL | Qt::Key_W), true, QAction::NoRole},
        {"FileQuit", "&Quit", QKeySequence(Qt::CTRL | Qt::Key_Q), true, QAction::QuitRole},
        {"FileAboutKestrel", "About Kestrel", QKeySequence(), true, QAction::AboutRole},
        {"FilePreferences", "Preferences", QKeySequence(Qt::CTRL | Qt::Key_Semicolon), true, QAction::PreferencesRole},
        {"EditCut", "Cu&t", QKeySequence(Qt::CTRL | Qt::Key_X), true, QAction::NoRole},
        {"EditCopy", "&Copy", QKeySequence(Qt::CTRL | Qt::Key_C), false, QAction::NoRole},
        {"EditPaste", "&Paste", QKeySequence(Qt::CTRL | Qt::Key_V), true, QAction::NoRole},
        {"myEditCopy", "Copy", QKeySequence(Qt::CTRL | Qt::Key_C), false, QAction::NoRole},
        {"EditClear", "&Delete", QKeySequence(Qt::Key_Backspace), false, QAction::NoRole},
        {"EditSelectAll", "Select &All", QKeySequence(Qt::CTRL | Qt::Key_A), true, QAction::NoRole},
        {"WindowsKestrel", "Kestrel", QKeySequence(), true, QAction::NoRole},
        {"IDEScriptsCopyBuildScript", "Copy Build Script", QKeySequence(), true, QAction::NoRole},
        {"IDEScriptsCopyDebugBuildScript", "Copy Debug Build Script", QKeySequence(), true, QAction::NoRole},
        {"XojoItemsCopySecurityScopedFolderItemClass", "Copy Security Scoped FolderItem Class", QKeySequence(), true,
         QAction::NoRole},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QAction* item = fresh.Item(QString::fromLatin1(row.name));
        // Ends the test for an unknown name, since the lines below use the pointer.
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(), QString::fromLatin1(row.text));
        EXPECT_EQ(item->shortcut(), row.key);
        EXPECT_EQ(item->isEnabled(), row.enabled);
        EXPECT_EQ(item->menuRole(), row.role);
        EXPECT_TRUE(item->isVisible());
    }
    // This separator has a name of its own, so it can be looked up like an item, but it has no row
    // in the table above.
    EXPECT_TRUE(fresh.Item(QStringLiteral("UntitledMenu0"))->isSeparator());
    EXPECT_TRUE(fresh.Item(QStringLiteral("WindowsKestrel"))->isCheckable());
    EXPECT_EQ(fresh.Item(QStringLiteral("NoSuchItem")), nullptr);
}

TEST_F(MenuBarTest, AccessorsReturnTheApplicationsItemsByName)
{
    ASSERT_NE(WindowsMenu(), nullptr);
    EXPECT_EQ(WindowsMenu()->title(), QStringLiteral("Window"));
    const std::pair<QAction*, const char*> items[] = {
        {WindowsKestrel(), "WindowsKestrel"}, {EditClear(), "EditClear"}, {myEditCopy(), "myEditCopy"},
        {EditPaste(), "EditPaste"},           {EditCopy(), "EditCopy"},   {EditCut(), "EditCut"},
        {FileClose(), "FileClose"},           {FileSave(), "FileSave"},
    };
    for (const auto& [item, name] : items) {
        SCOPED_TRACE(name);
        ASSERT_NE(item, nullptr);
        // Compares addresses, not texts: the accessor must return the very action the
        // application's bar holds, not an equal copy.
        EXPECT_EQ(item, bar->Item(QString::fromLatin1(name)));
    }
    // Right after start-up, before any project window has shown a pane, both Copy items are there.
    EXPECT_TRUE(EditCopy()->isVisible());
    EXPECT_TRUE(myEditCopy()->isVisible());
    EXPECT_TRUE(bar->Menu(QStringLiteral("EditMenu"))->actions().contains(EditCopy()));
    EXPECT_TRUE(bar->Menu(QStringLiteral("EditMenu"))->actions().contains(myEditCopy()));
}

TEST_F(MenuBarTest, EveryWindowShowsTheSameMenusAndWindowEntriesAddedLater)
{
    TestWindow a, b;
    // Added only after both windows have their bars, so finding it in each shows that they refer
    // to one live menu and did not copy its entries when they were set up.
    auto* entry = new QAction(QStringLiteral("Some.app"), WindowsMenu());
    WindowsMenu()->addAction(entry);
    for (QMainWindow* window : {static_cast<QMainWindow*>(&a), static_cast<QMainWindow*>(&b)}) {
        QMenu* shown = nullptr;
        for (QAction* top : window->menuBar()->actions())
            if (top->menu() && top->menu()->objectName() == QLatin1String("WindowsMenu"))
                shown = top->menu();
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->actions().contains(entry));
        EXPECT_EQ(window->menuBar()->actions().size(), 4);
    }
    // Deleting an action takes it out of its menu. The menu is shared by the whole application, so
    // an entry left here would show up in later tests.
    delete entry;
    // The deleted action's address is only compared here, never followed.
    EXPECT_FALSE(WindowsMenu()->actions().contains(entry));
}

TEST_F(MenuBarTest, FrontmostWindowsHandlersComeFirstThenTheApplications)
{
    // The handler below goes to the application's bar and is not taken back by this test, so it
    // may be called after the test has returned. The shared counter stays alive with it, where a
    // reference to a local would dangle.
    auto appCalls = std::make_shared<int>(0);
    bar->AddMenuHandler(QStringLiteral("FileSave"), [appCalls] {
        ++*appCalls;
        return true;
    });
    TestWindow a, b;
    int aCalls = 0;
    // Captured by reference, so the handler's answer can be changed after it has been installed.
    bool aHandles = true;
    bar->SetWindowHandlers(&a, {{QStringLiteral("FileSave"), [&] {
                                     ++aCalls;
                                     return aHandles;
                                 }}});

    activate(&a);
    FileSave()->trigger();
    EXPECT_EQ(aCalls, 1);
    EXPECT_EQ(*appCalls, 0);

    // A window handler that does not handle the command passes it on.
    aHandles = false;
    // The window's handler runs and returns false, then the application's runs and returns true:
    // the counts go from 1 and 0 to 2 and 1, and Invoke reports the command as handled.
    EXPECT_TRUE(bar->Invoke(QStringLiteral("FileSave")));
    EXPECT_EQ(aCalls, 2);
    EXPECT_EQ(*appCalls, 1);

    // Another window in front: a's handlers are not asked.
    activate(&b);
    FileSave()->trigger();
    EXPECT_EQ(aCalls, 2);
    EXPECT_EQ(*appCalls, 2);
    // A name that no item or handler has is reported as not handled.
    EXPECT_FALSE(bar->Invoke(QStringLiteral("NoSuchItem")));
}

TEST_F(MenuBarTest, BackspaceInATextFieldEditsItAndLeavesDeleteAlone)
{
    TestWindow w;
    // Delete is on while the text controls are being typed in. Were it off, the count staying at 0
    // would not show that the control gets the key before the menu's shortcut.
    w.enablesDelete = true;
    int deletes = 0;
    bar->SetWindowHandlers(&w, {{QStringLiteral("EditClear"), [&] {
                                     ++deletes;
                                     return true;
                                 }}});
    activate(&w);
    w.field->setText(QStringLiteral("abc"));
    w.field->setFocus();
    QTest::keyClick(w.field, Qt::Key_Backspace);
    EXPECT_EQ(w.field->text(), QStringLiteral("ab"));
    EXPECT_EQ(deletes, 0);

    w.area->setPlainText(QStringLiteral("xyz"));
    // setPlainText leaves the cursor at the start, where Backspace has nothing to remove.
    w.area->moveCursor(QTextCursor::End);
    w.area->setFocus();
    QTest::keyClick(w.area, Qt::Key_Backspace);
    EXPECT_EQ(w.area->toPlainText(), QStringLiteral("xy"));
    EXPECT_EQ(deletes, 0);

    // Where no text control has the focus the key reaches the menu's Delete, in the state the
    // window gives it at the moment of the key.
    w.button->setFocus();
    // The flag changes between the two presses and the test runs no enabling pass itself. The
    // press has to bring the item up to date, or the second one would still meet the state left by
    // the first.
    w.enablesDelete = false;
    QTest::keyClick(w.button, Qt::Key_Backspace);
    EXPECT_EQ(deletes, 0);
    w.enablesDelete = true;
    QTest::keyClick(w.button, Qt::Key_Backspace);
    EXPECT_EQ(deletes, 1);
}

// Runs one enabling pass for each focus situation and compares the Edit items with the expected
// flags. The window's enablesDelete stays false throughout, so an enabled EditClear can only be
// due to the focused control.
TEST_F(MenuBarTest, EditItemsFollowTheFocusedTextControl)
{
    TestWindow w;
    activate(&w);
    struct Case
    {
        const char* what;
        std::function<void()> setUp;
        // The states expected after the pass, in the order of the Edit menu.
        bool cut, copy, paste, clear, selectAll;
    };
    // The cases run in order on one window and build on each other: the second selects the "hello"
    // set by the first, and the password case has to undo the read-only state left before it.
    // Moving or removing one can change what the later ones test.
    const Case cases[] = {
        {"field without a selection",
         [&] {
             w.field->setReadOnly(false);
             w.field->setEchoMode(QLineEdit::Normal);
             w.field->setText(QStringLiteral("hello"));
             w.field->deselect();
             w.field->setFocus();
         },
         false, false, true, false, true},
        {"field with a selection", [&] { w.field->selectAll(); }, true, true, true, true, true},
        {"read-only field with a selection",
         [&] {
             // Reading is still possible, so Copy and Select All stay on, while everything that
             // would change the text goes off.
             w.field->setReadOnly(true);
             w.field->selectAll();
         },
         false, true, false, false, true},
        {"password field with a selection",
         [&] {
             // Cut and Copy would put the hidden text on the clipboard, so they are off even with
             // a selection. Delete stays on because it reveals nothing.
             w.field->setReadOnly(false);
             w.field->setEchoMode(QLineEdit::Password);
             w.field->selectAll();
         },
         false, false, true, true, true},
        {"empty field",
         [&] {
             w.field->setEchoMode(QLineEdit::Normal);
             w.field->clear();
         },
         false, false, true, false, false},
        {"text area with a selection",
         [&] {
             w.area->setPlainText(QStringLiteral("text"));
             w.area->selectAll();
             w.area->setFocus();
         },
         true, true, true, true, true},
        {"editable combo box with a selection",
         [&] {
             w.combo->setEditText(QStringLiteral("entry"));
             w.combo->lineEdit()->selectAll();
             w.combo->setFocus();
         },
         true, true, true, true, true},
        {"no text control", [&] { w.button->setFocus(); }, true, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.setUp();
        bar->EnableMenuItems();
        EXPECT_EQ(EditCut()->isEnabled(), c.cut);
        EXPECT_EQ(EditCopy()->isEnabled(), c.copy);
        EXPECT_EQ(EditPaste()->isEnabled(), c.paste);
        EXPECT_EQ(EditClear()->isEnabled(), c.clear);
        EXPECT_EQ(bar->Item(QStringLiteral("EditSelectAll"))->isEnabled(), c.selectAll);
        EXPECT_FALSE(myEditCopy()->isEnabled());
        EXPECT_TRUE(WindowsKestrel()->isEnabled());
    }
}

TEST_F(MenuBarTest, EditCommandsActOnTheFocusedTextControl)
{
    TestWindow w;
    int windowDeletes = 0;
    bar->SetWindowHandlers(&w, {{QStringLiteral("EditClear"), [&] {
                                     ++windowDeletes;
                                     return true;
                                 }}});
    activate(&w);
    w.field->setText(QStringLiteral("hello world"));
    w.field->setFocus();
    // Start 5 and length 6 select " world" with its leading space, so deleting the selection
    // leaves exactly "hello".
    w.field->setSelection(5, 6);
    EXPECT_TRUE(bar->Invoke(QStringLiteral("EditCopy")));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral(" world"));
    EXPECT_TRUE(bar->Invoke(QStringLiteral("EditClear")));
    EXPECT_EQ(w.field->text(), QStringLiteral("hello"));
    EXPECT_EQ(windowDeletes, 0);
    EXPECT_TRUE(bar->Invoke(QStringLiteral("EditSelectAll")));
    EXPECT_EQ(w.field->selectedText(), QStringLiteral("hello"));
    EXPECT_TRUE(bar->Invoke(QStringLiteral("EditCut")));
    EXPECT_TRUE(w.field->text().isEmpty());
    // The clipboard held " world" after the copy, so getting "hello" back shows that the cut
    // replaced it.
    EXPECT_TRUE(bar->Invoke(QStringLiteral("EditPaste")));
    EXPECT_EQ(w.field->text(), QStringLiteral("hello"));

    // Without a text control in focus the window's own command runs.
    w.button->setFocus();
    // The window never enables EditClear itself, as its flag is still false, yet Invoke must reach
    // its handler.
    EXPECT_TRUE(bar->Invoke(QStringLiteral("EditClear")));
    EXPECT_EQ(windowDeletes, 1);
}

TEST_F(MenuBarTest, ControlSemicolonOpensANewPreferencesWindowEachTime)
{
    // Counts only visible windows, since a closed one can stay in Qt's list until it is deleted.
    const auto countPrefWindows = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<prefWin*>(w) && w->isVisible())
                ++n;
        return n;
    };
    // Earlier tests may have left preferences windows open, so the checks are relative to this
    // count.
    const int before = countPrefWindows();
    LaunchWindow* start = TheApp()->launchWindow();
    activate(start);
    for (int press = 1; press <= 2; ++press) {
        // Asked again for each press, because the first press may have put the new preferences
        // window in front. The shortcut then has to work from there as well.
        QWidget* front = QApplication::activeWindow();
        ASSERT_NE(front, nullptr);
        QTest::keyClick(front, Qt::Key_Semicolon, Qt::ControlModifier);
        // One more after the first press and two more after the second: an open preferences window
        // is not reused.
        EXPECT_EQ(countPrefWindows(), before + press);
    }
    // topLevelWidgets returns a list of its own, so closing windows does not disturb the loop.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<prefWin*>(w))
            w->close();
}

TEST_F(MenuBarTest, OpenAsksForAnApplicationAndACancelledDialogDoesNothing)
{
    // The scripted answers are used up in order: the empty string is a cancelled dialog, the path
    // a chosen application.
    Installed<ScriptedFileChooser> chooser(QStringList{QString(), QStringLiteral("/apps/Some.app")});
    QSignalSpy requests(TheApp(), &App::documentRequested);

    // A cancelled dialog still counts as a handled command, so the result is true although no
    // document is requested.
    EXPECT_TRUE(TheApp()->_FileOpen_Action());
    EXPECT_EQ(requests.count(), 0);

    bar->Item(QStringLiteral("FileOpen"))->trigger();
    ASSERT_EQ(requests.count(), 1);
    EXPECT_EQ(requests.at(0).at(0).toString(), QStringLiteral("/apps/Some.app"));
    EXPECT_TRUE(requests.at(0).at(1).toBool());
    // Both dialogs asked for the same kind of file, the cancelled one included.
    EXPECT_EQ(chooser->Asked, (QStringList{QStringLiteral("app"), QStringLiteral("app")}));
}

TEST_F(MenuBarTest, WindowKestrelBringsTheStartWindowBackAfterItWasClosed)
{
    // A QPointer becomes null when its window is deleted, which is how the wait below notices that
    // the window is gone.
    QPointer<LaunchWindow> first = TheApp()->launchWindow();
    activate(first);
    // Choosing the item while the window is open brings it forward and keeps its check mark.
    WindowsKestrel()->trigger();
    EXPECT_EQ(TheApp()->launchWindow(), first.data());
    // Triggering a checkable action flips its mark, so an item already checked would end up
    // unchecked unless the program sets the mark again.
    EXPECT_TRUE(WindowsKestrel()->isChecked());

    first->close();
    // The window is deleted from the event loop and not inside close(), so events have to be
    // processed before it is gone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, HangCeilingMs));
    WindowsKestrel()->trigger();
    int open = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<LaunchWindow*>(w) && w->isVisible())
            ++open;
    // Exactly one: the command must make a new start window, and must not make two.
    EXPECT_EQ(open, 1);
    // Asks the application for its window on each try, as the old pointer is null by now.
    ASSERT_TRUE(QTest::qWaitFor([&] { return TheApp()->launchWindow()->isActiveWindow(); }, HangCeilingMs));
    EXPECT_TRUE(WindowsKestrel()->isChecked());

    // Another window in front clears the mark.
    TestWindow other;
    activate(&other);
    EXPECT_FALSE(WindowsKestrel()->isChecked());
}
