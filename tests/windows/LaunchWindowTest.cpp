/*
 * Checks the start window: its groups slide in on five timers, it takes dropped app bundles, and
 * its Saved Projects button opens a menu built from the projects folder on disk. The fixture opens
 * the app if needed and gives each of its tests a new window. Helpers fill the projects folder and
 * build drag data. Requests to open a project are seen through the app's documentRequested signal,
 * or by finding the project window itself.
 */
#include "windows/widgets/LaunchWindow.h"
#include "app/widgets/App.h"
#include "common/HangCeiling.h"
#include "common/Installed.h"
#include "common/RecordingUrlOpener.h"
#include "common/ScriptedPrompter.h"
#include "common/TestEnvironment.h"
#include "document/widgets/MainWindow.h"
#include "platform/UrlOpener.h"
#include "windows/widgets/PaintCanvas.h"
#include "windows/widgets/ProjectMenuItem.h"
#include "windows/widgets/ShowDocsFolderMenuItem.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The app is shared by all tests in the process and opened only once, while the window is built
// anew for each test and destroyed with the fixture.
class LaunchWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!TheApp()->IsOpened())
            TheApp()->Event_Open();
        window = std::make_unique<LaunchWindow>();
    }
    std::unique_ptr<LaunchWindow> window;
};

bool allTimersOff(LaunchWindow& w)
{
    for (QTimer* t : {w.Timer1(), w.Timer2(), w.Timer3(), w.Timer4(), w.Timer5()})
        if (t->isActive())
            return false;
    return true;
}

// These are the resting positions from LaunchIntro's own test: the logo at 2 and the buttons bar
// at 246 move vertically, the saved-projects bar at 196 and the panel at 284 sideways. No timer
// may still be running.
void expectIntroAtRest(LaunchWindow& w)
{
    EXPECT_EQ(w.Canvas1()->y(), 2);
    EXPECT_EQ(w.Canvas6()->x(), 196);
    EXPECT_EQ(w.Canvas5()->y(), 246);
    EXPECT_EQ(w.Canvas3()->x(), 284);
    EXPECT_TRUE(allTimersOff(w));
}

// Makes an empty projects folder with the given entries (a name ending in "/" is a folder).
QString projectsFolderWith(const QStringList& entries)
{
    const QString folder = TheApp()->AppDataFolder();
    // The app's whole data folder is deleted, so projects left by other tests cannot turn up in
    // the menu. It must therefore be a folder whose contents may be lost.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    for (const QString& entry : entries) {
        // For example, "Tool.ksdoc/" becomes a folder, as a saved project is, while "c.txt"
        // becomes a small file.
        if (entry.endsWith(QLatin1Char('/')))
            QDir().mkpath(folder + QLatin1Char('/') + entry);
        else
            TestEnvironment::WriteFile(folder + QLatin1Char('/') + entry, "x");
    }
    return folder;
}

// The caller owns the result and must keep it alive as long as the drag events that point to it.
// The paths need not exist: notes.txt is never created.
QMimeData* urlsOf(const QStringList& paths)
{
    auto* mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls.append(QUrl::fromLocalFile(p));
    mime->setUrls(urls);
    return mime;
}

} // namespace

TEST_F(LaunchWindowTest, IntroStepsEveryGroupToItsRestingPlace)
{
    LaunchWindow& w = *window;
    // The groups start outside the window and the right-hand panel waits for Timer2.
    EXPECT_EQ(w.Canvas1()->y(), -301);
    EXPECT_EQ(w.Canvas3()->x(), 636);
    EXPECT_FALSE(w.Timer3()->isActive());
    int logoTicks = 0;
    while (w.Timer1()->isActive() && logoTicks < 100) {
        // The timer's action is called directly and no events are processed, so the count holds
        // only these steps.
        w.Timer1_Action();
        ++logoTicks;
    }
    EXPECT_EQ(logoTicks, 6);
    while (w.Timer4()->isActive())
        w.Timer4_Action();
    while (w.Timer5()->isActive())
        w.Timer5_Action();
    // Timer2 is what sets Timer3 going. It is stopped by hand because its action is called here
    // directly, and the final check wants every timer off.
    w.Timer2()->stop();
    w.Timer2_Action();
    int panelTicks = 0;
    while (w.Timer3()->isActive() && panelTicks < 100) {
        w.Timer3_Action();
        ++panelTicks;
    }
    // The same 12 steps as in LaunchIntro's table, as are the logo's 6 above.
    EXPECT_EQ(panelTicks, 12);
    expectIntroAtRest(w);
    // The controls inside a group travel with it.
    EXPECT_EQ(w.PushButton4()->mapTo(&w, QPoint(0, 0)) - w.centralWidget()->mapTo(&w, QPoint(0, 0)), QPoint(209, 6));
}

TEST_F(LaunchWindowTest, IntroPlaysOnItsOwnTimersAndStops)
{
    window->show();
    // Here nothing is stepped by hand: the timers must start one another, run and stop by
    // themselves.
    ASSERT_TRUE(QTest::qWaitFor([&] { return allTimersOff(*window); }, HangCeilingMs));
    expectIntroAtRest(*window);
}

TEST_F(LaunchWindowTest, WindowLooksAsDesigned)
{
    // The central widget is measured because the window's own height may include the menu bar.
    EXPECT_EQ(window->centralWidget()->size(), QSize(600, 290));
    EXPECT_TRUE(window->windowTitle().isEmpty());
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_NE(window->menuBar(), nullptr);
    const QStringList captions{window->PushButton4()->text(), window->PushButton1()->text(),
                               window->PushButton3()->text(), window->PushButton2()->text()};
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Saved Projects"), QStringLiteral("Preferences"),
                                     QStringLiteral("About"), QStringLiteral("Quit")}));
    EXPECT_TRUE(window->acceptDrops());
    EXPECT_FALSE(window->Canvas7()->isVisible());
    auto* instructions = window->findChild<QLabel*>(QStringLiteral("Label1"));
    ASSERT_NE(instructions, nullptr);
    EXPECT_TRUE(instructions->text().startsWith(
        QStringLiteral("To get started, drag an app bundle to this window to create or open a Kestrel project! ")))
        << qPrintable(instructions->text());
}

TEST_F(LaunchWindowTest, DroppedApplicationOpensTheFirstOneAfterTheOpenEvent)
{
    QTemporaryDir dir;
    // An app bundle is a folder, so both are made as folders.
    const QString first = dir.path() + QStringLiteral("/First.app");
    const QString second = dir.path() + QStringLiteral("/Second.app");
    QDir().mkpath(first);
    QDir().mkpath(second);
    // A child widget only counts as visible while its window is shown, and the checks on Canvas7
    // depend on that.
    window->show();
    QSignalSpy requests(TheApp(), &App::documentRequested);

    // Two applications with a text file between them: the drop must lead to one request, for the
    // first.
    std::unique_ptr<QMimeData> mime(urlsOf({first, dir.path() + QStringLiteral("/notes.txt"), second}));
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(window->Canvas7()->isVisible());
    EXPECT_EQ(window->Canvas7()->geometry(), window->rect()); // menu bar included

    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(window.get(), &leave);
    EXPECT_FALSE(window->Canvas7()->isVisible());

    // The leave has hidden Canvas7, so the drag enters again; only then does the check after the
    // drop show that the drop hides it.
    QCoreApplication::sendEvent(window.get(), &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &drop);
    EXPECT_FALSE(window->Canvas7()->isVisible());
    ASSERT_EQ(requests.count(), 1);
    EXPECT_EQ(requests.at(0).at(0).toString(), first);
    EXPECT_FALSE(requests.at(0).at(1).toBool());

    // Only the first item counts: an application behind something else is not looked for.
    std::unique_ptr<QMimeData> behind(urlsOf({dir.path() + QStringLiteral("/notes.txt"), first}));
    QDragEnterEvent other(QPoint(10, 10), Qt::CopyAction, behind.get(), Qt::LeftButton, Qt::NoModifier);
    // Starting from not accepted, the event can only become accepted through the window.
    other.setAccepted(false);
    QCoreApplication::sendEvent(window.get(), &other);
    EXPECT_FALSE(other.isAccepted());
    QDropEvent otherDrop(QPointF(10, 10), Qt::CopyAction, behind.get(), Qt::LeftButton, Qt::NoModifier);
    // The drop is sent although the drag was refused, so the drop must decide for itself. The
    // count stays at the one earlier request.
    QCoreApplication::sendEvent(window.get(), &otherDrop);
    EXPECT_EQ(requests.count(), 1);
}

TEST_F(LaunchWindowTest, SavedProjectsButtonTakesARealClickAtItsCentre)
{
    projectsFolderWith({QStringLiteral("Tool.ksdoc/")});
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), HangCeilingMs));
    // The button travels with its group, so its centre is only worth computing once all the slides
    // have ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return allTimersOff(*window); }, HangCeilingMs));
    QPushButton* button = window->PushButton4();
    const QPoint centre = button->mapTo(window.get(), button->rect().center());
    // Whatever lies on top there, the click must reach the button.
    EXPECT_EQ(window->childAt(centre), button);
    // Sent to the native window and not to the button, so that Qt has to find the button under the
    // point.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, centre);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->RecentsMenuOpen(); }, HangCeilingMs));
    ASSERT_NE(window->ProjectsMenu(), nullptr);
    window->ProjectsMenu()->hide();
}

TEST_F(LaunchWindowTest, ASavedProjectGoneSinceTheMenuOpenedSaysSo)
{
    ScriptedPrompter prompter;
    const QString folder = projectsFolderWith({QStringLiteral("Gone.ksdoc/")});
    window->show();
    ASSERT_TRUE(window->PushButton4_MouseDown());
    const QList<QAction*> items = window->ProjectsMenu()->actions();
    // One project, the separator and the folder item make three.
    ASSERT_EQ(items.size(), 3);
    window->ProjectsMenu()->hide();
    const QString package = folder + QStringLiteral("/Gone.ksdoc");
    // The package goes after the menu was built, so the item still holds a path that leads
    // nowhere.
    ASSERT_TRUE(QDir(package).removeRecursively());

    items.at(0)->trigger();
    QPointer<MainWindow> opened;
    // The project window is recognised by its saved location, which must be the missing package's
    // path.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* project = qobject_cast<MainWindow*>(w); project && project->savedLoc == package)
            opened = project;
    ASSERT_NE(opened, nullptr) << "the project went nowhere";
    EXPECT_EQ(opened->DocumentTitle(), QStringLiteral("Gone.ksdoc"));
    // The message comes from the event loop after the window is made, so it is waited for; there
    // must be exactly one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompter.Messages().size() == 1; }, HangCeilingMs));
    EXPECT_TRUE(prompter.Messages().first().contains(QStringLiteral("no longer exists")));
    // With this attribute closing also deletes the window, so it does not stay among the top-level
    // widgets that later tests search.
    opened->setAttribute(Qt::WA_DeleteOnClose);
    opened->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened.isNull(); }, HangCeilingMs));
}

TEST_F(LaunchWindowTest, DragWithoutAnApplicationIsRefused)
{
    QTemporaryDir dir;
    std::unique_ptr<QMimeData> mime(urlsOf({dir.path() + QStringLiteral("/notes.txt")}));
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    // Cleared first, so that an accepted event could only be the window's doing.
    enter.setAccepted(false);
    QCoreApplication::sendEvent(window.get(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_FALSE(window->Canvas7()->isVisible());
}

TEST_F(LaunchWindowTest, SavedProjectsMenuListsThePackagesThenTheFolderItem)
{
    // Of the five entries, three are packages, since the ending counts in capitals too. The plain
    // file and the ordinary folder must be left out.
    const QString folder =
        projectsFolderWith({QStringLiteral("b.ksdoc/"), QStringLiteral("A.KSDOC/"), QStringLiteral("c.txt"),
                            QStringLiteral("MyTool.ksdoc/"), QStringLiteral("notes/")});
    window->show();
    EXPECT_TRUE(window->PushButton4_MouseDown());
    QMenu* menu = window->ProjectsMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(window->RecentsMenuOpen());
    EXPECT_TRUE(menu->isVisible());

    const QList<QAction*> items = menu->actions();
    // Three packages, the separator and the folder item: 3 + 1 + 1 = 5.
    ASSERT_EQ(items.size(), 5);
    QStringList titles;
    for (int i = 0; i < 3; ++i) {
        auto* item = qobject_cast<ProjectMenuItem*>(items.at(i));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->File(), folder + QLatin1Char('/') + item->text());
        titles.append(item->text());
    }
    // Sorted before comparing, so the test does not depend on the order in which the menu lists
    // the packages.
    titles.sort(Qt::CaseInsensitive);
    EXPECT_EQ(titles,
              (QStringList{QStringLiteral("A.KSDOC"), QStringLiteral("b.ksdoc"), QStringLiteral("MyTool.ksdoc")}));
    EXPECT_TRUE(items.at(3)->isSeparator());
    EXPECT_NE(qobject_cast<ShowDocsFolderMenuItem*>(items.at(4)), nullptr);
    EXPECT_EQ(items.at(4)->text(), QStringLiteral("Open Kestrel Documents Folder"));

    // A second press while the menu is open builds nothing.
    EXPECT_FALSE(window->PushButton4_MouseDown());
    EXPECT_EQ(window->ProjectsMenu(), menu);
    menu->hide();
    EXPECT_FALSE(window->RecentsMenuOpen());
}

TEST_F(LaunchWindowTest, NoSavedProjectSaysSoAndOffersNothingElse)
{
    // The folder is not empty, but nothing in it is a package, so the menu holds a single disabled
    // line without a separator or the folder item.
    projectsFolderWith({QStringLiteral("c.txt"), QStringLiteral("notes/")});
    window->show();
    EXPECT_TRUE(window->PushButton4_MouseDown());
    EXPECT_TRUE(window->RecentsMenuOpen());
    ASSERT_NE(window->ProjectsMenu(), nullptr);
    EXPECT_TRUE(window->ProjectsMenu()->isVisible());
    const QList<QAction*> items = window->ProjectsMenu()->actions();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.first()->text(), QStringLiteral("No Saved Projects"));
    EXPECT_FALSE(items.first()->isEnabled());
    window->ProjectsMenu()->hide();
    EXPECT_FALSE(window->RecentsMenuOpen());
}

TEST_F(LaunchWindowTest, ChoosingAnEntryOpensThePackageOrTheFolder)
{
    const QString folder = projectsFolderWith({QStringLiteral("Tool.ksdoc/")});
    // Takes the place of the real opener, so the folder's address is recorded here.
    Installed<RecordingUrlOpener> opener;
    QSignalSpy requests(TheApp(), &App::documentRequested);
    window->show();
    ASSERT_TRUE(window->PushButton4_MouseDown());
    const QList<QAction*> items = window->ProjectsMenu()->actions();
    // Index 0 is the project, 1 the separator and 2 the folder item, which is why 0 and 2 are
    // triggered below.
    ASSERT_EQ(items.size(), 3);

    items.at(0)->trigger();
    ASSERT_EQ(requests.count(), 1);
    EXPECT_EQ(requests.at(0).at(0).toString(), folder + QStringLiteral("/Tool.ksdoc"));
    EXPECT_FALSE(requests.at(0).at(1).toBool());

    // The folder is made again when it went away in the meantime.
    QDir(folder).removeRecursively();
    items.at(2)->trigger();
    ASSERT_EQ(opener->Opened.size(), 1);
    EXPECT_EQ(opener->Opened.at(0), QUrl::fromLocalFile(folder));
    // The folder was deleted just before, so it can only exist because choosing the item made it
    // again.
    EXPECT_TRUE(QFileInfo(folder).isDir());
    window->ProjectsMenu()->hide();
}

TEST(ProjectMenuItem, FileGivesTheItemItsIcon)
{
    QTemporaryDir dir;
    // The title alone gives neither a file nor an icon; both come with SetFile, which gets an
    // existing folder here.
    ProjectMenuItem item(QStringLiteral("x.ksdoc"), nullptr);
    EXPECT_TRUE(item.File().isEmpty());
    EXPECT_TRUE(item.icon().isNull());
    item.SetFile(dir.path());
    EXPECT_EQ(item.File(), dir.path());
    EXPECT_FALSE(item.icon().isNull());
}
