/*
 * Opens real project windows and checks what their Summary pane shows: the texts and stacking of
 * the cards, the title, the scroll range and the project icon. A test changes the project's
 * property list or resources, starts a refresh through UpdateInfos or the pane's timer, and waits
 * for it to end before it reads the cards. The wait is needed because the refresh finishes later
 * than the call that starts it. The icon has its own path: painting its widget starts a read, and
 * a later paint shows the result.
 */
#include "document/widgets/MainWindow.h"

#include "activity/widgets/ActivityContainer.h"
#include "common/HangCeiling.h"
#include "common/TestEnvironment.h"
#include "common/WindowSettling.h"
#include "document/ProjectFixture.h"
#include "icons/IcnsCodec.h"
#include "navigation/widgets/InfoLabel.h"
#include "navigation/widgets/InfoPane.h"
#include "navigation/widgets/MainView.h"
#include "navigation/widgets/ScrollView.h"
#include "navigation/widgets/TitleLabel.h"
#include "signing/widgets/SigningWindow.h"
#include "support/GeneralMethods.h"
#include "support/SSFolderitem.h"

#include <QDir>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace ProjectFixture;

namespace {

// The lines on the cards end in a carriage return, not in a newline.
const QString CR(QChar(13));

class SummaryPane : public ProjectWindowTest
{
protected:
    // The space in the bundle's name is used by the card test, which expects it escaped. Failures
    // here are recorded without ending the test, so callers still have to check the pointer.
    // Waiting for the window to settle lets the signing test read a filled list straight away.
    MainWindow* OpenFoo()
    {
        MainWindow* window = Open(Bundle(QStringLiteral("Foo Bar.app"), QStringLiteral("com.example.foo")));
        EXPECT_TRUE(window && window->IsComplete());
        EXPECT_TRUE(WindowSettling::WaitUntilSettled(window));
        return window;
    }

    // Restarting with an interval of 0 makes the timer fire on the next turn of the event loop.
    // Its end has to be awaited first: before it fires, IsUpdating can still be false, and
    // Refreshed would return too early.
    static void FireTimer(InfoPane* pane)
    {
        pane->Timer1()->start(0);
        EXPECT_TRUE(QTest::qWaitFor([pane] { return !pane->Timer1()->isActive(); }, HangCeilingMs));
        Refreshed(pane);
    }
    // The texts are made off the GUI thread: the cards take them a moment after the refresh.
    static void Refreshed(InfoPane* pane)
    {
        // qWaitFor runs the event loop, which lets results from another thread arrive. It returns
        // at once when no update is running, so call this after the refresh has begun.
        EXPECT_TRUE(QTest::qWaitFor([pane] { return !pane->IsUpdating(); }, HangCeilingMs));
    }

    // One plain colour over the whole picture lets a test recognise the icon by a single pixel.
    static QByteArray Icns(QColor color)
    {
        QImage picture(128, 128, QImage::Format_ARGB32);
        picture.fill(color);
        IcnsCodec::SetResolution(picture, 72);
        return *IcnsCodec::Write({picture});
    }
};

} // namespace

TEST_F(SummaryPane, CardsFollowTheProjectAndStackUnderTheIcon)
{
    MainWindow* window = OpenFoo();
    ASSERT_TRUE(window);
    InfoPane* pane = window->SummaryPane();
    // The nested dictionary is expected to leave no line on the property list's card, while the
    // empty string keeps its key and shows nothing after the equals sign.
    window->SetplistList(
        Dict({{"Empty", Str("")}, {"Flag", PlistValue::boolean(true)}, {"Nested", Dict({{"a", Str("b")}})}}));
    // An entry that is not a dictionary, and below it a FilePath that is not a string, must be
    // skipped without losing the good entry beside them.
    window->SetCFBundleDocumentTypes(PlistValue::array({Dict({{"CFBundleTypeName", Str("Doc")}}), Str("junk")}));
    window->SetResourceList(
        PlistValue::array({Dict({{"FilePath", Str("/r/one")}}), Dict({{"FilePath", PlistValue::integer(3)}})}));
    pane->UpdateInfos();
    // UpdateInfos only starts the work, so the pane is still updating when the call returns.
    EXPECT_TRUE(pane->IsUpdating());
    Refreshed(pane);

    const QList<InfoLabel*>& cards = pane->Cards();
    ASSERT_EQ(cards.size(), 6);
    // The path is shown in its shell form, in which the space of "Foo Bar.app" gets a backslash.
    EXPECT_TRUE(cards[0]->Text.startsWith(QStringLiteral("App Bundle: ") +
                                          GeneralMethods::ShellPath(window->appBundle->NativePath()) + CR));
    EXPECT_TRUE(cards[0]->Text.contains(QStringLiteral("Foo\\ Bar.app")));
    EXPECT_EQ(cards[1]->Text, QStringLiteral("Empty=") + CR + QStringLiteral("Flag=True") + CR);
    EXPECT_TRUE(cards[2]->Text.endsWith(QStringLiteral("Doc  ") + CR)) << cards[2]->Text.toStdString();
    EXPECT_FALSE(cards[2]->Text.contains(QStringLiteral("junk")));
    EXPECT_EQ(cards[3]->Text, QStringLiteral("/r/one") + CR);

    // The first card starts at 114, and each visible one moves the next down by its height and a
    // gap of 2. With a height of 60 the second card starts at 114 + 60 + 2 = 176. A card without
    // text is hidden but still placed, and the next takes the same position.
    int y = 114;
    for (const InfoLabel* card : cards) {
        EXPECT_EQ(card->top, y) << card->Title.toStdString();
        EXPECT_EQ(card->Visible(), !card->Text.isEmpty());
        if (card->Visible())
            y += card->Height() + 2;
    }
    // The cards need y, but the pane never gets lower than 600 + 5 = 605. With y at 900 it would
    // be 905 high.
    EXPECT_EQ(pane->height(), std::max(y, 600) + 5);

    // Enough entries to outgrow the minimum: the pane and the navigator's range grow with them.
    PlistValue::Dict many;
    for (int i = 0; i < 200; ++i)
        many.insert(QStringLiteral("Key%1").arg(i, 3, 10, QLatin1Char('0')), PlistValue::integer(i));
    window->SetplistList(PlistValue::dictionary(many));
    pane->UpdateInfos();
    Refreshed(pane);
    // The scroll view takes its size from the Summary only while that pane is current, so the
    // comparison below depends on this.
    ASSERT_EQ(window->MainView1()->CurrentPane(), pane);
    EXPECT_GT(pane->height(), 605);
    EXPECT_EQ(window->MainView1()->myscrollview()->DocumentSize(), pane->size());
}

// The title widens with the pane and a title longer than it ends in an ellipsis, not mid-word.
TEST_F(SummaryPane, TitleWidensWithThePaneAndEndsInAnEllipsis)
{
    MainWindow* window = OpenFoo();
    ASSERT_TRUE(window);
    InfoPane* pane = window->SummaryPane();
    auto* title = pane->findChild<TitleLabel*>(QStringLiteral("InfoTitle"));
    ASSERT_NE(title, nullptr);
    // The pane is made wider step by step: the title's right edge has to keep 20 pixels from the
    // pane's edge, so at 700 it ends at 680.
    for (const int width : {700, 1000, 1400}) {
        SCOPED_TRACE(width);
        pane->resize(width, pane->height());
        EXPECT_EQ(title->x() + title->width(), width - 20);
        title->Title = QStringLiteral("com.example.AnApplicationWithAVeryLongBundleIdentifierIndeed.ksdoc");
        const QString shown = title->ShownTitle();
        // The text has 10 pixels less than the label's width.
        const int room = title->width() - 10;
        EXPECT_LE(title->fontMetrics().horizontalAdvance(shown), room);
        // Whether the title fits depends on the font of the machine, so the measured width decides
        // which result is expected: a cut text with the single character U+2026 at its end, or the
        // whole title.
        if (title->fontMetrics().horizontalAdvance(title->Title) > room) {
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << qPrintable(shown);
        } else {
            EXPECT_EQ(shown, title->Title);
        }
    }
}

TEST_F(SummaryPane, ScrollRangeAndScrollBackOnlyWhileTheSummaryIsCurrent)
{
    MainWindow* window = OpenFoo();
    ASSERT_TRUE(window);
    InfoPane* pane = window->SummaryPane();
    ScrollView* scroll = window->MainView1()->myscrollview();
    PlistValue::Dict many;
    for (int i = 0; i < 200; ++i)
        many.insert(QStringLiteral("Key%1").arg(i), PlistValue::integer(i));
    window->SetplistList(PlistValue::dictionary(many));

    // An IDE job brought the Activity pane forward: the Summary's refresh leaves its scrolling alone.
    window->MainView1()->ShowPane(window->ActivityPane());
    ASSERT_NE(window->MainView1()->CurrentPane(), pane);
    // A size the pane would not choose for itself shows any overwriting, and it is high enough to
    // scroll down in.
    scroll->SetDocumentSize(QSize(2000, 5000));
    scroll->SetScrollOrigin(QPoint(0, 300));
    // The origin is read back because the view may adjust what it was given. If it were still at
    // the top, the check after the refresh would prove nothing.
    const QPoint origin = scroll->ScrollOrigin();
    ASSERT_NE(origin, QPoint(0, 0));
    FireTimer(pane);
    EXPECT_EQ(scroll->DocumentSize(), QSize(2000, 5000));
    EXPECT_EQ(scroll->ScrollOrigin(), origin);
    EXPECT_TRUE(pane->Cards()[1]->Visible()); // the cards were filled all the same

    window->MainView1()->ShowPane(pane);
    pane->UpdateInfos();
    Refreshed(pane);
    EXPECT_EQ(scroll->DocumentSize(), pane->size());
    scroll->SetScrollOrigin(QPoint(0, 200));
    ASSERT_NE(scroll->ScrollOrigin(), QPoint(0, 0));
    // The same timer as above, now with the Summary in front, takes the view back to the top.
    FireTimer(pane);
    EXPECT_EQ(scroll->ScrollOrigin(), QPoint(0, 0));
}

// The signing list is filled off the GUI thread after the project loads, and a refresh made before
// that is overtaken: the CodeSigning card shows the list once it has come.
TEST_F(SummaryPane, TheSigningCardFollowsTheListThatComesAfterTheLoad)
{
    MainWindow* window = OpenFoo();
    ASSERT_TRUE(window);
    InfoPane* pane = window->SummaryPane();
    const QTreeWidget* list = window->SigningPane()->SigningList();
    ASSERT_GT(list->topLevelItemCount(), 0);
    QString names;
    // The card repeats the first column of the list's top rows, in the same order, each closed by
    // CR.
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        names += list->topLevelItem(row)->text(0) + CR;
    EXPECT_EQ(pane->Cards()[5]->Text, names);

    // Loaded again: the list and then the card are made anew, the card never left behind.
    window->loadFromFile(window->savedLoc);
    // No event has been handled since the load, so the scan must have been started by the load
    // itself.
    EXPECT_TRUE(window->SigningPane()->IsScanning());
    // The list comes first and the card follows from it. Waiting for the pane alone could catch a
    // refresh that was made before the list was ready.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->SigningPane()->IsScanning(); }, HangCeilingMs));
    Refreshed(pane);
    EXPECT_EQ(pane->Cards()[5]->Text, names);
}

TEST_F(SummaryPane, IconComesOnlyFromAReadableFileInsideIcons)
{
    MainWindow* window = OpenFoo();
    ASSERT_TRUE(window);
    InfoPane* pane = window->SummaryPane();
    const QString icons = QDir(window->savedLoc).filePath(QStringLiteral("Icons"));
    ASSERT_TRUE(QDir().mkpath(icons));
    // This is a whole, readable icon, so nothing but its place outside Icons can be the reason to
    // refuse it.
    ASSERT_TRUE(
        TestEnvironment::WriteFile(QDir(window->savedLoc).filePath(QStringLiteral("Outside.icns")), Icns(Qt::red)));
    // The first 40 bytes leave a file that is there, in the right folder, but without a complete
    // picture.
    ASSERT_TRUE(
        TestEnvironment::WriteFile(QDir(icons).filePath(QStringLiteral("Damaged.icns")), Icns(Qt::red).left(40)));

    // In turn: a path that leads out of Icons, a damaged file, a missing one, and two values that
    // are not strings.
    const PlistValue refused[] = {Str("../Outside.icns"), Str("Damaged.icns"), Str("Missing.icns"),
                                  PlistValue::integer(1), Dict({})};
    for (const PlistValue& name : refused) {
        window->SetplistList(Dict({{"CFBundleIconFile", name}}));
        // Grabbing the widget paints it, and painting is what starts the read. The result is
        // checked after the read has ended, since before that the icon would be null in any case.
        pane->InfoIcon()->grab();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !pane->AppiconReading(); }, HangCeilingMs));
        EXPECT_TRUE(pane->Appicon().isNull()) << name.toString().toStdString();
    }

    // Added after the generic picture showed: a paint reads it off the window's thread, and the
    // paint after the read shows it.
    ASSERT_TRUE(TestEnvironment::WriteFile(QDir(icons).filePath(QStringLiteral("App")), Icns(Qt::blue)));
    window->SetplistList(Dict({{"CFBundleIconFile", Str("App")}}));
    pane->InfoIcon()->grab();
    // grab() has already returned, so a read still under way shows that painting did not block on
    // the file.
    EXPECT_TRUE(pane->AppiconReading()) << "the paint did not wait for the file";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pane->Appicon().isNull(); }, HangCeilingMs));
    // The first paint came too early for the icon, so the widget is painted again.
    const QImage shot = pane->InfoIcon()->grab().toImage();
    // The picture of 128 pixels is scaled to a width of 100, which puts (50, 50) in its middle.
    // Scaling a single colour does not change it.
    EXPECT_EQ(pane->Appicon().width(), 100);
    EXPECT_EQ(QColor(shot.pixel(50, 50)), QColor(Qt::blue));
}

// Draws a project window on its Summary pane, with a project icon, for a person to look at. Runs
// only when KESTREL_SCREENSHOT_DIR names a folder.
TEST_F(SummaryPane, Screenshot)
{
    const QString folder = qEnvironmentVariable("KESTREL_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "KESTREL_SCREENSHOT_DIR is not set";
    MainWindow* window = OpenFoo();
    ASSERT_NE(window, nullptr);
    const QString icons = QDir(window->savedLoc).filePath(QStringLiteral("Icons"));
    ASSERT_TRUE(QDir().mkpath(icons));
    QImage picture(128, 128, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(40, 90, 160));
    painter.drawRoundedRect(QRect(8, 8, 112, 112), 24, 24);
    painter.setBrush(QColor(250, 200, 60));
    painter.drawEllipse(QRect(34, 34, 60, 60));
    // The painter has to let go of the image before the image is changed and written.
    painter.end();
    IcnsCodec::SetResolution(picture, 72);
    ASSERT_TRUE(
        TestEnvironment::WriteFile(QDir(icons).filePath(QStringLiteral("Foo.icns")), *IcnsCodec::Write({picture})));
    // The present list is extended rather than replaced, so the other cards keep the project's
    // real entries.
    PlistValue plist = window->plistList();
    plist.insert(QStringLiteral("CFBundleIconFile"), Str("Foo.icns"));
    window->SetplistList(plist);
    window->SetResourceList(PlistValue::array({Dict({{"FilePath", Str("/Users/me/Shared Files/readme.txt")}})}));
    window->resize(1000, 860);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, HangCeilingMs));
    window->SummaryPane()->UpdateInfos();
    // This paint starts reading the icon. The picture of the window is taken only once the icon is
    // there, or it would show the generic one.
    window->SummaryPane()->InfoIcon()->grab();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->SummaryPane()->Appicon().isNull(); }, HangCeilingMs));
    ASSERT_TRUE(window->grab().save(QDir(folder).filePath(QStringLiteral("summary-pane.png"))));
}
