#include "ProjectFixture.h"

#include "common/DropOn.h"
#include "common/HangCeiling.h"
#include "common/PhotoLike.h"
#include "common/TestEnvironment.h"
#include "document/widgets/MainWindow.h"
#include "icons/IcnsTestSupport.h"
#include "navigation/widgets/MainView.h"
#include "navigation/widgets/ScrollView.h"
#include "navigation/widgets/StyledTextArea.h"
#include "packaging/widgets/BackgroundWell.h"
#include "packaging/widgets/InstallerPane.h"
#include "support/StyledText.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QUrl>

using namespace ProjectFixture;

namespace {

class InstallerPaneTest : public ProjectWindowTest
{
protected:
    MainWindow* OpenFoo()
    {
        if (bundle.isEmpty())
            bundle = Bundle(QStringLiteral("Foo.app"), QStringLiteral("com.example.Foo"));
        MainWindow* window = Open(bundle);
        EXPECT_NE(window, nullptr);
        return window;
    }
    static StyledTextArea* Area(MainWindow* window, const char* name)
    {
        return window->InstallerSettingsPane()->findChild<StyledTextArea*>(QLatin1String(name));
    }
    static QString Resource(MainWindow* window, const QString& name)
    {
        return window->savedLoc + QStringLiteral("/InstallerResources/") + name;
    }
    static QByteArray Bytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QString bundle;
};

} // namespace

TEST_F(InstallerPaneTest, NewProjectStartsWithTheDefaults)
{
    MainWindow* window = OpenFoo();
    ASSERT_NE(window, nullptr);
    const InstallerSettings& s = window->InstallerSettingsPane()->Settings();
    EXPECT_EQ(s.DestName, QStringLiteral("com.example.Foo.pkg"));
    EXPECT_EQ(s.InstallerPath, QStringLiteral("/Applications"));
    EXPECT_EQ(s.Scale, QStringLiteral("To Fit"));
    EXPECT_EQ(s.Align, QStringLiteral("Center"));
    EXPECT_FALSE(window->InstallerSettingsPane()->AppStoreCompatible());
    EXPECT_EQ(window->InstallerSettingsPane()->DestFolder(), nullptr);
    auto* destination = window->InstallerSettingsPane()->findChild<QLineEdit*>(QStringLiteral("DestinationField"));
    EXPECT_EQ(destination->text(), QStringLiteral("/Applications"));

    // The App Store switch disables the distribution-only group.
    window->InstallerSettingsPane()->findChild<QCheckBox*>(QStringLiteral("AppStoreCheck"))->setChecked(true);
    EXPECT_TRUE(window->InstallerSettingsPane()->AppStoreCompatible());
    EXPECT_FALSE(Area(window, "WelcomeText")->isEnabled());
    EXPECT_FALSE(destination->isEnabled());
}

// A Welcome text typed with bold and a colour reaches its file with the save (not only on focus
// loss) and comes back with the same text and styles; untouched texts write nothing.
TEST_F(InstallerPaneTest, TypedTextIsSavedAndReloadedWithItsStyles)
{
    MainWindow* window = OpenFoo();
    ASSERT_NE(window, nullptr);
    StyledTextArea* welcome = Area(window, "WelcomeText");
    QTextCursor cursor = welcome->textCursor();
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setForeground(QColor(200, 0, 0));
    cursor.insertText(QStringLiteral("Welcome "), bold);
    cursor.insertText(QStringLiteral("aboard"), QTextCharFormat());
    const StyledText typed = StyledText::FromDocument(*welcome->document());
    ASSERT_TRUE(welcome->IsEdited());

    ASSERT_TRUE(window->SavefileHandler());
    EXPECT_TRUE(QFile::exists(Resource(window, QStringLiteral("Welcome.rtf"))));
    EXPECT_FALSE(QFile::exists(Resource(window, QStringLiteral("License.rtf"))));
    EXPECT_FALSE(welcome->IsEdited());
    const QString package = window->savedLoc;
    CloseAndWait(window);

    window = OpenFoo();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->savedLoc, package);
    EXPECT_EQ(StyledText::FromDocument(*Area(window, "WelcomeText")->document()), typed);

    // Emptying the text deletes its file.
    QTextCursor all(Area(window, "WelcomeText")->document());
    all.select(QTextCursor::Document);
    all.removeSelectedText();
    window->InstallerSettingsPane()->WritePendingEdits();
    EXPECT_FALSE(QFile::exists(Resource(window, QStringLiteral("Welcome.rtf"))));
}

// A file our reader cannot read is left as it is, the user is told once, and it is replaced
// only when its text is edited.
TEST_F(InstallerPaneTest, UnreadableTextStaysUntouchedUntilEdited)
{
    MainWindow* window = OpenFoo();
    ASSERT_NE(window, nullptr);
    const QString license = Resource(window, QStringLiteral("License.rtf"));
    const QString readMe = Resource(window, QStringLiteral("ReadMe.rtf"));
    const QByteArray damaged = "{\\rtf1 cut off {\\b here";
    const QByteArray foreign = "{\\rtf1\\ansi{\\*\\unknownthing kept by others}Read {\\field me}}";
    for (const auto& [path, bytes] : {std::pair{license, damaged}, std::pair{readMe, foreign}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    CloseAndWait(window);
    prompter->Clear();

    window = OpenFoo();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(prompter->WaitForMessages(1));
    EXPECT_EQ(prompter->Messages().size(), 1);
    EXPECT_TRUE(prompter->Messages().value(0).contains(QStringLiteral("License.rtf")));
    EXPECT_EQ(Area(window, "ReadMeText")->toPlainText(), QStringLiteral("Read me"));
    ASSERT_TRUE(window->SavefileHandler());
    EXPECT_EQ(Bytes(license), damaged);
    EXPECT_EQ(Bytes(readMe), foreign); // read, but not edited: not rewritten

    Area(window, "LicenseText")->insertPlainText(QStringLiteral("New licence"));
    ASSERT_TRUE(window->SavefileHandler());
    EXPECT_NE(Bytes(license), damaged);
    EXPECT_TRUE(Bytes(license).contains("New licence"));
}

// A picture dropped on the well is read, then written, on worker threads: a save made before it has
// landed does not wait for it, and the picture reaches its file all the same.
TEST_F(InstallerPaneTest, ASaveRightAfterADropDoesNotWaitAndThePictureLands)
{
    MainWindow* window = OpenFoo();
    ASSERT_NE(window, nullptr);
    InstallerPane* pane = window->InstallerSettingsPane();
    auto* well = pane->findChild<BackgroundWell*>();
    ASSERT_NE(well, nullptr);
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QMimeData data;
    data.setData(QStringLiteral("image/png"), IcnsTestSupport::Png(picture));
    ASSERT_TRUE(DropOn(*well, &data));

    ASSERT_TRUE(window->SavefileHandler());
    EXPECT_TRUE(pane->BackgroundPending()) << "the save waited for the picture";
    ASSERT_TRUE(QTest::qWaitFor([pane] { return !pane->BackgroundPending(); }, HangCeilingMs));
    EXPECT_EQ(QImage(Resource(window, QStringLiteral("Background.png"))).size(), QSize(64, 48));
    EXPECT_EQ(well->Picture().size(), QSize(64, 48));
}

// A window closed while its background is being read keeps it: the window goes once the picture
// has reached its file.
TEST_F(InstallerPaneTest, AWindowClosedRightAfterADropKeepsThePicture)
{
    MainWindow* window = OpenFoo();
    ASSERT_NE(window, nullptr);
    const QString background = Resource(window, QStringLiteral("Background.png"));
    auto* well = window->InstallerSettingsPane()->findChild<BackgroundWell*>();
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkMagenta);
    QMimeData data;
    data.setData(QStringLiteral("image/png"), IcnsTestSupport::Png(picture));
    ASSERT_TRUE(DropOn(*well, &data));

    CloseAndWait(window);
    const QImage written(background);
    ASSERT_EQ(written.size(), QSize(64, 48));
    EXPECT_EQ(written.pixelColor(10, 10), QColor(Qt::darkMagenta));
}

// A large photo dropped on the well is written compressed (PNG loses nothing at any level), on a
// worker thread: the drop returns before the file exists, and the window's event loop goes on
// while the picture is encoded. The project opened again shows the same picture.
TEST_F(InstallerPaneTest, ALargePhotoIsWrittenCompressedOffTheWindowsThreadAndReopens)
{
    MainWindow* window = OpenFoo();
    ASSERT_NE(window, nullptr);
    InstallerPane* pane = window->InstallerSettingsPane();
    auto* well = pane->findChild<BackgroundWell*>();
    const QString background = Resource(window, QStringLiteral("Background.png"));
    const QImage photo = PhotoLike(6000, 4000);
    const QString dropped = apps->path() + QStringLiteral("/photo.png");
    ASSERT_TRUE(photo.save(dropped, "PNG"));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dropped)});

    // Ticks of the event loop once the picture is shown and while its file is still being written.
    int ticksWhileWriting = 0;
    QTimer ticks;
    ticks.setInterval(0);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        if (!well->Picture().isNull() && pane->BackgroundPending())
            ++ticksWhileWriting;
    });
    ticks.start();
    ASSERT_TRUE(DropOn(*well, &data));
    EXPECT_FALSE(QFileInfo::exists(background)) << "written before the drop returned";
    ASSERT_TRUE(QTest::qWaitFor([pane] { return !pane->BackgroundPending(); }, HangCeilingMs));
    ticks.stop();
    EXPECT_GT(ticksWhileWriting, 0) << "the window waited for the picture to be written";

    const qint64 written = QFileInfo(background).size();
    EXPECT_GT(written, 0);
    EXPECT_LT(written, qint64(photo.width()) * photo.height() * 3 / 2) << "not compressed";
    CloseAndWait(window);

    window = OpenFoo();
    ASSERT_NE(window, nullptr);
    well = window->InstallerSettingsPane()->findChild<BackgroundWell*>();
    ASSERT_TRUE(QTest::qWaitFor([well] { return !well->Picture().isNull(); }, HangCeilingMs));
    EXPECT_TRUE(prompter->Messages().isEmpty()) << qPrintable(prompter->Messages().join(QLatin1Char('\n')));
    EXPECT_EQ(well->Picture().convertToFormat(QImage::Format_RGB32), photo);
}

// A saved background larger than anything the program writes (a sparse file: gigabytes of nothing
// on disk) is told as such when the project opens, without being read; it stays as it is.
TEST_F(InstallerPaneTest, ASavedBackgroundTooLargeIsToldUnread)
{
    MainWindow* window = OpenFoo();
    ASSERT_NE(window, nullptr);
    const QString background = Resource(window, QStringLiteral("Background.png"));
    CloseAndWait(window);
    const qint64 size = qint64(3) * 1024 * 1024 * 1024;
    QFile file(background);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(size));
    file.close();
    prompter->Clear();

    window = OpenFoo();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(prompter->WaitForMessages(1));
    const QString told = prompter->Messages().join(QLatin1Char('\n'));
    EXPECT_TRUE(told.contains(QStringLiteral("Background.png\" is 3072 MB, larger than any background this "
                                             "program saves")))
        << qPrintable(told);
    EXPECT_TRUE(window->InstallerSettingsPane()->findChild<BackgroundWell*>()->Picture().isNull());
    EXPECT_FALSE(window->InstallerSettingsPane()->BackgroundPending());
    EXPECT_EQ(QFileInfo(background).size(), size);
}

// A text or picture that is a link is the project's no more than what it leads to: it is not
// shown, the user is told once, and an edit writes the project's own file in its place.
TEST_F(InstallerPaneTest, LinkedTextsAndPictureAreNotReadOrWrittenThrough)
{
    MainWindow* window = OpenFoo();
    ASSERT_NE(window, nullptr);
    const QString outside = apps->path() + QStringLiteral("/outside.rtf");
    const QByteArray secret = "{\\rtf1 not the project's}";
    ASSERT_TRUE(TestEnvironment::WriteFile(outside, secret));
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    const QString outsidePicture = apps->path() + QStringLiteral("/outside.png");
    ASSERT_TRUE(picture.save(outsidePicture, "PNG"));
    const QString welcome = Resource(window, QStringLiteral("Welcome.rtf"));
    ASSERT_TRUE(QFile::link(outside, welcome));
    ASSERT_TRUE(QFile::link(outsidePicture, Resource(window, QStringLiteral("Background.png"))));
    CloseAndWait(window);
    prompter->Clear();

    window = OpenFoo();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(Area(window, "WelcomeText")->toPlainText().isEmpty());
    ASSERT_TRUE(prompter->WaitForMessages(1));
    ASSERT_EQ(prompter->Messages().size(), 1);
    EXPECT_TRUE(prompter->Messages().value(0).contains(QStringLiteral("Welcome.rtf\" is a symbolic link")));
    EXPECT_TRUE(prompter->Messages().value(0).contains(QStringLiteral("Background.png\" is a symbolic link")));

    Area(window, "WelcomeText")->insertPlainText(QStringLiteral("Our welcome"));
    ASSERT_TRUE(window->SavefileHandler());
    EXPECT_EQ(Bytes(outside), secret);
    EXPECT_FALSE(QFileInfo(welcome).isSymLink());
    EXPECT_TRUE(Bytes(welcome).contains("Our welcome"));
}

// A saved background that cannot be read (here a 130-byte icon file whose PNG declares a 2 GB
// text) is told with its file and what is damaged once the project has loaded; the well stays
// empty and the file stays as it is.
TEST_F(InstallerPaneTest, ADamagedSavedBackgroundIsToldWithItsFile)
{
    MainWindow* window = OpenFoo();
    ASSERT_NE(window, nullptr);
    const QString background = Resource(window, QStringLiteral("Background.png"));
    const QByteArray damaged =
        TestEnvironment::ReadFile(QStringLiteral(KESTREL_TEST_DATA "/picture-malformed/ico-png-ztxt-huge.ico"));
    ASSERT_EQ(damaged.size(), 130);
    ASSERT_TRUE(TestEnvironment::WriteFile(background, damaged));
    CloseAndWait(window);
    prompter->Clear();

    window = OpenFoo();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(prompter->WaitForMessages(1));
    ASSERT_EQ(prompter->Messages().size(), 1);
    const QString told = prompter->Messages().first();
    EXPECT_TRUE(told.contains(QStringLiteral("\"") + background + QStringLiteral("\""))) << qPrintable(told);
    EXPECT_TRUE(told.contains(QStringLiteral("its chunk “zTXt” at byte 33 gives a length of 2147483632 bytes")))
        << qPrintable(told);
    EXPECT_TRUE(window->InstallerSettingsPane()->findChild<BackgroundWell*>()->Picture().isNull());
    ASSERT_TRUE(window->SavefileHandler());
    EXPECT_EQ(Bytes(background), damaged);
}

// The stored identity is kept while the identity list has not answered.
TEST_F(InstallerPaneTest, StoredIdentityKeptUntilTheListAnswers)
{
    MainWindow* window = OpenFoo();
    ASSERT_NE(window, nullptr);
    window->InstallerSettingsPane()->LoadInfo(
        Dict({{"InstallerSigningCerificate", Str("3rd Party Mac Developer Installer: $O'Brien")}}));
    EXPECT_EQ(window->InstallerSettingsPane()->GetInfo().value(QStringLiteral("InstallerSigningCerificate")).toString(),
              QStringLiteral("3rd Party Mac Developer Installer: $O'Brien"));
}

// Every control lies where the design puts it in the pane, the distribution-only ones too, which
// live in Canvas1 (itself 147 pixels down): the group ends 19 pixels above the pane's bottom.
TEST_F(InstallerPaneTest, ControlsLieWhereTheDesignPutsThemInThePane)
{
    MainWindow* window = OpenFoo();
    ASSERT_NE(window, nullptr);
    InstallerPane* pane = window->InstallerSettingsPane();
    pane->resize(600, 942);
    const struct
    {
        const char* name;
        QRect frame;
    } cases[] = {
        {"AppStoreCheck", {206, 111, 203, 20}},
        {"Canvas1", {0, 147, 600, 796}},
        {"TitleField", {206, 147, 374, 22}},
        {"Label9", {20, 148, 174, 20}},
        {"DestinationField", {206, 181, 374, 22}},
        {"BackgroundWell", {206, 231, 270, 213}},
        {"AlignMenu", {241, 453, 80, 20}},
        {"ScaleMenu", {396, 454, 80, 20}},
        {"WelcomeText", {206, 487, 374, 100}},
        {"LicenseText", {206, 599, 374, 100}},
        {"ReadMeText", {206, 711, 374, 100}},
        {"ConclusionText", {206, 823, 374, 100}},
        {"Label8", {20, 824, 174, 20}},
    };
    for (const auto& c : cases) {
        auto* control = pane->findChild<QWidget*>(QLatin1String(c.name));
        ASSERT_NE(control, nullptr) << c.name;
        EXPECT_EQ(QRect(control->mapTo(pane, QPoint(0, 0)), control->size()), c.frame) << c.name;
    }
}

// In a window smaller than the pane, tabbing into the last text scrolls it into view, and it can
// be typed into.
TEST_F(InstallerPaneTest, TabbingToTheConclusionBringsItIntoViewToTypeInto)
{
    MainWindow* window = OpenFoo();
    ASSERT_NE(window, nullptr);
    window->resize(900, 560);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, HangCeilingMs));
    window->MainView1()->ShowPane(window->InstallerSettingsPane());
    while (window->MainView1()->AdvanceTransitions()) {
    }
    StyledTextArea* readMe = Area(window, "ReadMeText");
    StyledTextArea* conclusion = Area(window, "ConclusionText");
    readMe->setFocus(Qt::TabFocusReason);
    QTest::keyClick(readMe, Qt::Key_Tab);
    ASSERT_TRUE(conclusion->hasFocus());
    QWidget* area = window->MainView1()->myscrollview()->Viewport();
    const QRect shown(conclusion->mapTo(area, QPoint(0, 0)), conclusion->size());
    EXPECT_TRUE(area->rect().contains(shown)) << shown.y() << " in " << area->height();
    QTest::keyClicks(conclusion, QStringLiteral("Thanks"));
    EXPECT_EQ(conclusion->toPlainText(), QStringLiteral("Thanks"));
}

// Draws a project window on its Installer pane, with a styled Welcome text and a background
// picture, for a person to look at. Runs only when KESTREL_SCREENSHOT_DIR names a folder.
TEST_F(InstallerPaneTest, Screenshot)
{
    const QString folder = qEnvironmentVariable("KESTREL_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "KESTREL_SCREENSHOT_DIR is not set";
    MainWindow* window = OpenFoo();
    ASSERT_NE(window, nullptr);
    QImage picture(300, 200, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.fillRect(picture.rect(), QColor(40, 90, 160));
    painter.setBrush(QColor(250, 200, 60));
    painter.drawEllipse(QRect(90, 40, 120, 120));
    painter.end();
    ASSERT_TRUE(picture.save(Resource(window, QStringLiteral("Background.png"))));
    QFile welcome(Resource(window, QStringLiteral("Welcome.rtf")));
    ASSERT_TRUE(welcome.open(QIODevice::WriteOnly));
    welcome.write(
        "{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}{\\colortbl;\\red200\\green20\\blue20;}\\pard\\qc\\f0\\fs28 "
        "{\\b Welcome} to {\\cf1 Foo}\\par\\pard\\fs22 This installs Foo in {\\i /Applications}.}");
    welcome.close();
    CloseAndWait(window);

    window = OpenFoo();
    ASSERT_NE(window, nullptr);
    window->resize(1000, 860);
    window->show();
    window->MainView1()->ShowPane(window->InstallerSettingsPane());
    while (window->MainView1()->AdvanceTransitions()) {
    }
    Area(window, "WelcomeText")->setFocus();
    QTest::qWait(200);
    ASSERT_TRUE(window->grab().save(QDir(folder).filePath(QStringLiteral("installer-pane.png"))));
}
