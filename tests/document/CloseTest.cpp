/*
 * Closes project windows and checks three things together: whether the window goes, what was asked
 * or reported, and what stands in Info.xml afterwards. The fixture's prompter answers in place of
 * a person, and its answer has to be queued before close(), which asks during the call. A QPointer
 * that turns null shows that the window has been deleted. That can happen after close() has
 * returned, so the tests wait for it.
 */
#include "document/widgets/MainWindow.h"

#include "app/widgets/App.h"
#include "app/widgets/MenuBar1.h"
#include "common/HangCeiling.h"
#include "document/ProjectFixture.h"
#include "support/PlistIO.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTest>

using namespace ProjectFixture;

namespace {

PlistValue oneResource()
{
    PlistValue entry = PlistValue::dictionary();
    entry.insert(QStringLiteral("FilePath"), PlistValue::string(QStringLiteral("/opt/x")));
    return PlistValue::array({entry});
}

} // namespace

class CloseWindow : public ProjectWindowTest
{
protected:
    // Needs a window with a project folder; with an empty savedLoc the path would point at the
    // root folder.
    QString InfoOf(MainWindow* window) const { return window->savedLoc + QStringLiteral("/Info.xml"); }
};

// Runs the same change and close once for each possible answer, with a new bundle and window each
// time.
TEST_F(CloseWindow, EachAnswerOfTheSaveQuestion)
{
    struct Case
    {
        const char* name;
        // The index of the pressed button in the order checked below: 0 Save, 1 Don't Save, 2
        // Cancel. -1 stands for no answer and must act like Cancel.
        int answer;
        bool staysOpen;
        bool saved;
    };
    const QList<Case> cases{
        {"Save", 0, false, true},
        {"Don't Save", 1, false, false},
        {"Cancel", 2, true, false},
        {"closed without an answer", -1, true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompter->Clear();
        // A number of its own gives each case its own project folder, com.example.Close1.ksdoc for
        // the first. A ResourceFiles key saved by one case can then not show up in the next.
        const QString identifier = QStringLiteral("com.example.Close%1").arg(++n);
        QPointer<MainWindow> window = Open(Bundle(QStringLiteral("Close%1.app").arg(n), identifier));
        ASSERT_TRUE(window);
        // Changed just now, before the undo engine's next poll.
        window->SetResourceList(oneResource());
        prompter->AnswerNext(c.answer);
        window->close();

        ASSERT_EQ(prompter->Questions().size(), 1);
        EXPECT_EQ(prompter->Questions().at(0).title,
                  QStringLiteral("Do you want to save the changes made to the document \u201c%1.ksdoc\u201d?")
                      .arg(identifier));
        EXPECT_EQ(prompter->Questions().at(0).buttons,
                  (QStringList{QStringLiteral("Save"), QStringLiteral("Don\u2019t Save"), QStringLiteral("Cancel")}));
        // Read from the path built from the identifier and not through the window, which may be
        // gone by now.
        const PlistValue info =
            ReadPlist(AppDataFolder() + QLatin1Char('/') + identifier + QStringLiteral(".ksdoc/Info.xml"));
        EXPECT_EQ(info.contains(QStringLiteral("ResourceFiles")), c.saved);
        // A window that goes is waited for; one that stays is given a moment to (wrongly) go.
        EXPECT_EQ(QTest::qWaitFor([&] { return window.isNull(); }, c.staysOpen ? 200 : HangCeilingMs), !c.staysOpen);
        if (window) {
            EXPECT_TRUE(window->isVisible());
            // The window must have noticed the late change itself, and neither saving nor dropping
            // it is allowed when it stays open.
            EXPECT_TRUE(window->isWindowModified());
            EXPECT_EQ(window->ResourceList(), oneResource());
        }
    }
    EXPECT_TRUE(prompter->Messages().isEmpty());
}

// Without a change there is nothing to ask, and the window takes its entry in the Window menu
// along.
TEST_F(CloseWindow, UnchangedWindowClosesWithoutAQuestion)
{
    QPointer<MainWindow> window = Open(Bundle(QStringLiteral("Foo.app"), QStringLiteral("com.example.Foo")));
    ASSERT_TRUE(window);
    QAction* entry = window->MyWindowMenuItem;
    ASSERT_TRUE(WindowsMenu()->actions().contains(entry));
    EXPECT_FALSE(window->_FileClose_Action()); // File > Close closes, and leaves the command unhandled
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, HangCeilingMs));
    EXPECT_TRUE(prompter->Questions().isEmpty());
    // Compares texts and not the entry pointer, which may no longer be valid once its window has
    // gone.
    for (QAction* item : WindowsMenu()->actions())
        EXPECT_NE(item->text(), QStringLiteral("com.example.Foo.ksdoc"));
}

// A bundle with an empty Info file gives a window without a project folder, so even the answer
// Save has nowhere to write. The user gets a message and keeps the window with its changes.
TEST_F(CloseWindow, SaveAnswerWithoutAPackageKeepsTheWindowOpen)
{
    QPointer<MainWindow> window =
        Open(MakeBundleWithInfoBytes(apps->path(), QStringLiteral("NoInfo.app"), QByteArray()));
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->savedLoc.isEmpty());
    window->SetResourceList(oneResource());
    prompter->AnswerNext(0);
    window->close();
    ASSERT_EQ(prompter->Questions().size(), 1);
    EXPECT_EQ(prompter->Questions().at(0).title,
              QStringLiteral("Do you want to save the changes made to the document \u201cUntitled.ksdoc\u201d?"));
    ASSERT_EQ(prompter->Messages().size(), 1);
    EXPECT_TRUE(prompter->Messages().at(0).contains(QStringLiteral("no project document")));
    // Nothing should happen here, so the wait is short: it runs its full 200 ms whenever the test
    // passes.
    EXPECT_FALSE(QTest::qWaitFor([&] { return window.isNull(); }, 200));
    EXPECT_TRUE(window->isVisible());
    // File > Save there does nothing and counts as handled.
    EXPECT_TRUE(window->_FileSave_Action());
}

// Closing after Save depends on the save having worked; otherwise the changes would be lost with
// the window.
TEST_F(CloseWindow, FailedSaveKeepsTheWindowOpen)
{
    QPointer<MainWindow> window = Open(Bundle(QStringLiteral("Foo.app"), QStringLiteral("com.example.Foo")));
    ASSERT_TRUE(window);
    QFile::remove(InfoOf(window));
    // A folder with something in it now has the name Info.xml, so no file can be written there.
    QDir().mkpath(InfoOf(window) + QStringLiteral("/blocked"));
    window->SetResourceList(oneResource());
    prompter->AnswerNext(0);
    window->close();
    EXPECT_EQ(prompter->Messages().size(), 1);
    EXPECT_FALSE(QTest::qWaitFor([&] { return window.isNull(); }, 200));
    QDir(InfoOf(window)).removeRecursively();
}

// Both windows are new and their entries have the same text, so an entry looked up by its text
// could be the wrong one. The kept pointer tells them apart.
TEST_F(CloseWindow, ClosingRemovesOnlyItsOwnWindowMenuEntry)
{
    auto* first = new MainWindow;
    auto* second = new MainWindow;
    // The windows were not made through Open, so they are added to the fixture's list by hand.
    opened.append(first);
    opened.append(second);
    ASSERT_EQ(first->MyWindowMenuItem->text(), second->MyWindowMenuItem->text());
    QAction* kept = second->MyWindowMenuItem;
    const qsizetype before = WindowsMenu()->actions().size();
    CloseAndWait(first);
    EXPECT_EQ(WindowsMenu()->actions().size(), before - 1);
    EXPECT_TRUE(WindowsMenu()->actions().contains(kept));

    // The remaining entry brings its window forward and is ticked while it is active.
    kept->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return second->isActiveWindow(); }, HangCeilingMs));
    EXPECT_TRUE(kept->isChecked());
}

// Covers the path from the menu bar to the frontmost window, so the window has to be active before
// anything is checked.
TEST_F(CloseWindow, FileMenuItemsAreEnabledWhileAProjectWindowIsFrontmost)
{
    MainWindow* window = Open(Bundle(QStringLiteral("Foo.app"), QStringLiteral("com.example.Foo")));
    ASSERT_NE(window, nullptr);
    window->ShowMe();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isActiveWindow(); }, HangCeilingMs));
    // Switched off by hand first; that they are on afterwards is then the work of EnableMenuItems.
    FileSave()->setEnabled(false);
    FileClose()->setEnabled(false);
    TheApp()->MenuBar()->EnableMenuItems();
    EXPECT_TRUE(FileSave()->isEnabled());
    EXPECT_TRUE(FileClose()->isEnabled());

    // File > Save goes to the frontmost project window.
    window->SetResourceList(oneResource());
    // Has the change noticed now and not at the undo engine's next poll, so the modified mark is
    // set before the save has to clear it.
    window->CheckPendingChanges();
    EXPECT_TRUE(window->isWindowModified());
    EXPECT_TRUE(TheApp()->MenuBar()->Invoke(QStringLiteral("FileSave")));
    EXPECT_FALSE(window->isWindowModified());
    EXPECT_TRUE(ReadPlist(InfoOf(window)).contains(QStringLiteral("ResourceFiles")));
}
