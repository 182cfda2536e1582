/*
 * Checks which window an application gets when it is opened: one already showing it, or a new one.
 * A window matches by its target's path or by bundle identifier, both without regard to letter
 * case, and among several matches the frontmost wins. The tests therefore arrange window order
 * with Activate before calling Open, then compare the returned pointer, the window's target and
 * the project packages on disk. The remaining cases cover what must not match: missing
 * identifiers, windows without a target, and items that are not applications.
 */
#include "app/widgets/App.h"

#include "app/widgets/WindowOrder.h"
#include "common/HangCeiling.h"
#include "document/ProjectFixture.h"
#include "document/widgets/MainWindow.h"
#include "support/PlistIO.h"
#include "support/SSFolderitem.h"

#include "common/TestEnvironment.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

using namespace ProjectFixture;

class FindWindow : public ProjectWindowTest
{
protected:
    // ASSERT_TRUE needs a function returning void, and a failure leaves only this helper, not the
    // test that called it.
    static void Activate(QWidget* window)
    {
        window->activateWindow();
        // The window system reports activation through the event loop, so the new state cannot be
        // relied on straight after the request.
        ASSERT_TRUE(QTest::qWaitFor([window] { return window->isActiveWindow(); }, HangCeilingMs));
    }
};

TEST_F(FindWindow, SameApplicationTwiceBringsTheSameWindowForward)
{
    const QString bundle = Bundle(QStringLiteral("Foo.app"), QStringLiteral("com.example.Foo"));
    MainWindow* window = Open(bundle);
    ASSERT_NE(window, nullptr);
    auto* other = new MainWindow;
    opened.append(other);
    Activate(other);
    // Without this starting point, finding the first window in front later would not show that
    // Open moved it.
    ASSERT_EQ(WindowOrder::Instance().Windows().first(), other);

    const int before = int(QApplication::topLevelWidgets().size());
    EXPECT_EQ(Open(bundle), window);
    // The window order must be right as soon as Open returns, while the active state may arrive
    // later and is waited for.
    EXPECT_EQ(WindowOrder::Instance().Windows().first(), window);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->isActiveWindow(); }, HangCeilingMs));
    // An unchanged count shows that no further top-level widget was created and left behind.
    EXPECT_EQ(int(QApplication::topLevelWidgets().size()), before);
}

TEST_F(FindWindow, MatchesByPathOrIdentifierIgnoringLetterCase)
{
    const QString bundle = Bundle(QStringLiteral("Foo.app"), QStringLiteral("com.example.Foo"));
    MainWindow* window = Open(bundle);
    ASSERT_NE(window, nullptr);
    const QString package = window->savedLoc;

    // The same path in other letters (a different folder here), declaring no identifier.
    const QString upper = MakeBundleWithInfoBytes(apps->path(), QStringLiteral("FOO.APP"), QByteArray());
    EXPECT_EQ(Open(upper), window);
    // A matched window takes the path just opened as its target, even when only the letter case
    // differs; opening the first bundle again switches it back.
    EXPECT_EQ(window->appBundle->NativePath(), upper);
    EXPECT_EQ(Open(bundle), window);
    EXPECT_EQ(window->appBundle->NativePath(), bundle);

    // A fresh build elsewhere whose identifier differs only in letter case.
    QTemporaryDir elsewhere;
    const QString build =
        MakeBundle(elsewhere.path(), QStringLiteral("Foo.app"), InfoPlist(QStringLiteral("COM.EXAMPLE.foo")));
    // The folder is different, so only the identifier can match: COM.EXAMPLE.foo against
    // com.example.Foo.
    EXPECT_EQ(Open(build), window);
    EXPECT_EQ(window->appBundle->NativePath(), build);
    EXPECT_EQ(window->savedLoc, package); // the project stays
    // A single package shows that none of the reopened bundles started a second project.
    EXPECT_EQ(Entries(AppDataFolder()), QStringList{QStringLiteral("com.example.Foo.ksdoc")});

    // Another identifier is another window.
    MainWindow* bar = Open(Bundle(QStringLiteral("Bar.app"), QStringLiteral("com.example.Bar")));
    ASSERT_NE(bar, nullptr);
    EXPECT_NE(bar, window);
}

TEST_F(FindWindow, FrontmostOfTwoMatchingWindowsIsChosen)
{
    // Two windows of the same identifier, as a project opened for two builds can give.
    auto* first = new MainWindow(Bundle(QStringLiteral("One.app"), QStringLiteral("com.example.Twin")), false);
    auto* second = new MainWindow(Bundle(QStringLiteral("Two.app"), QStringLiteral("com.example.Twin")), false);
    opened.append(first);
    opened.append(second);
    // This path belongs to neither window, so both match by identifier alone, again in different
    // letter case.
    const QString third = Bundle(QStringLiteral("Three.app"), QStringLiteral("com.example.twin"));

    Activate(first);
    EXPECT_EQ(Open(third), first);
    Activate(second);
    // The first window was just given Three.app, so it now matches by path as well; being
    // frontmost still decides for the second.
    EXPECT_EQ(Open(third), second);
}

TEST_F(FindWindow, ApplicationsWithoutAnIdentifierNeverShareAWindow)
{
    PlistValue emptyIdentifier = InfoPlist(QString());
    // This bundle carries the key with an empty value, which must not count as an identifier
    // shared with the other application.
    emptyIdentifier.insert(QStringLiteral("CFBundleIdentifier"), PlistValue::string(QString()));
    const QString a = MakeBundle(apps->path(), QStringLiteral("A.app"), InfoPlist(QString()));
    const QString b = MakeBundle(apps->path(), QStringLiteral("B.app"), emptyIdentifier);
    // Queued before Open so that it is ready when the question comes; 1 is the answer that goes on
    // without an identifier.
    prompter->AnswerNext(1);
    MainWindow* first = Open(a);
    prompter->AnswerNext(1);
    MainWindow* second = Open(b);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Each asked whether to go on without an identifier; each goes on once answered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->IsComplete() && second->IsComplete(); }, HangCeilingMs));
    EXPECT_NE(first, second);
    // With no identifier to use, each package is named after its application: A.app gives A.ksdoc.
    EXPECT_EQ(Entries(AppDataFolder()), (QStringList{QStringLiteral("A.ksdoc"), QStringLiteral("B.ksdoc")}));
    EXPECT_EQ(Open(a), first); // still found by its path
}

TEST_F(FindWindow, OtherItemsAreRefused)
{
    const QString text = apps->path() + QStringLiteral("/notes.txt");
    TestEnvironment::WriteFile(text, "x");
    QDir().mkpath(apps->path() + QStringLiteral("/Plain"));
    QSignalSpy requests(TheApp(), &App::documentRequested);
    // A file, a folder that is not an application, an application path with nothing there, and an
    // empty path.
    for (const QString& path :
         {text, apps->path() + QStringLiteral("/Plain"), apps->path() + QStringLiteral("/Missing.app"), QString()}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(TheApp()->MakeNewDoc(path, false), nullptr);
        EXPECT_EQ(TheApp()->FindWindowForDoc(path), nullptr);
    }
    // One signal for each of the four items, although each was passed to two calls: a refused
    // request is still announced.
    EXPECT_EQ(requests.count(), 4);
}

TEST_F(FindWindow, WindowWithoutATargetIsNeverMatchedByAnApplication)
{
    const QString bundle = Bundle(QStringLiteral("Foo.app"), QStringLiteral("com.example.Foo"));
    // The package has the name a project for com.example.Foo would get, but the folder is empty
    // and so gives the window no target.
    const QString package = AppDataFolder() + QStringLiteral("/com.example.Foo.ksdoc");
    QDir().mkpath(package);
    MainWindow* empty = Open(package);
    ASSERT_NE(empty, nullptr);
    ASSERT_EQ(empty->appBundle, nullptr);
    // The search has to pass over a window whose appBundle is null, and the matching package name
    // must not lead back to it.
    MainWindow* window = Open(bundle);
    ASSERT_NE(window, nullptr);
    EXPECT_NE(window, empty);
}
