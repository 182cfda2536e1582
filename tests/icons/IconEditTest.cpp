// The Icons pane as a window shows it, driven through its handlers offscreen.
#include "icons/widgets/IconEdit.h"
#include "IcnsTestSupport.h"
#include "canvas/widgets/QuollScrollingCanvas.h"
#include "common/HangCeiling.h"
#include "common/OfferedPictureData.h"
#include "common/ScriptedPrompter.h"
#include "common/TestEnvironment.h"
#include "icons/IconFile.h"
#include "icons/IconRowColours.h"
#include "icons/PictureReader.h"
#include "navigation/widgets/ScrollView.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace IcnsTestSupport;

namespace {

// Messages that do not hold up their caller arrive a turn of the event loop later.
bool told(const ScriptedPrompter& prompter, int count)
{
    return QTest::qWaitFor([&] { return prompter.Messages().size() >= count; }, HangCeilingMs) &&
           prompter.Messages().size() == count;
}

int presentRows(const IconSizes::Rows& rows)
{
    return static_cast<int>(std::count_if(rows.begin(), rows.end(), [](const QImage& p) { return !p.isNull(); }));
}

// A window holding the pane on a project package whose Icons folder holds the fixture's two
// junk .icns files.
struct PaneOnProject
{
    explicit PaneOnProject(bool withPackage = true)
    {
        package = dir.filePath(QStringLiteral("org.example.App.ksdoc"));
        icons = QDir(package).filePath(QStringLiteral("Icons"));
        if (withPackage) {
            EXPECT_TRUE(TestEnvironment::WriteFile(file("AppIcon.icns"), "icns-app"));
            EXPECT_TRUE(TestEnvironment::WriteFile(file("Doc.icns"), "icns-doc"));
        }
        open();
    }
    // Opens the pane on the project; the selected file's rows come once it has been read.
    void open(bool waitForRows = true)
    {
        delete pane;
        pane = new IconEdit(&window);
        pane->PackagePath = [this] { return package; };
        window.resize(597, 443);
        pane->show();
        window.show();
        pane->ListInitTimer_Action();
        if (waitForRows) {
            EXPECT_TRUE(QTest::qWaitFor([this] { return !pane->LoadPending(); }, HangCeilingMs));
        }
    }
    QString file(const char* name) const { return QDir(icons).filePath(QString::fromLatin1(name)); }
    QString png(const QImage& picture, const char* name = "dropped.png") const
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(picture.save(path));
        return path;
    }
    void drop(const QList<QUrl>& urls)
    {
        QMimeData data;
        data.setUrls(urls);
        pane->Canvas1_DropObject(&data);
    }
    // Dropped as a drag from another program ends: through the canvas's drag and drop events.
    void dropOnCanvas(QMimeData* data)
    {
        QuollScrollingCanvas* canvas = pane->Canvas1();
        QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &enter);
        QDropEvent drop(QPointF(300, 200), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &drop);
    }
    bool saved() const
    {
        return QTest::qWaitFor([this] { return !pane->SavePending(); }, HangCeilingMs);
    }
    QStringList listed() const
    {
        QStringList names;
        for (int i = 0; i < pane->IconListBox()->count(); ++i)
            names << pane->IconListBox()->item(i)->text();
        return names;
    }

    QTemporaryDir dir{TestEnvironment::Home() + QStringLiteral("/projectXXXXXX")};
    QString package;
    QString icons;
    QWidget window;
    IconEdit* pane = nullptr;
};

} // namespace

// The fixture's junk files list with every row missing, and the selected one is told as unreadable;
// a PNG dropped into one size is saved off the window's thread with the smaller sizes filled in,
// Pillow reads those sizes, and the pane opened again shows the same rows.
TEST(IconEdit, FixtureProjectListsPlacesSavesAndReopens)
{
    ScriptedPrompter prompter;
    PaneOnProject p;
    ASSERT_EQ(p.listed(), QStringList({QStringLiteral("AppIcon.icns"), QStringLiteral("Doc.icns")}));
    EXPECT_EQ(p.pane->IconListBox()->currentRow(), 0);
    EXPECT_EQ(p.pane->Listbox1()->currentRow(), 9);
    EXPECT_EQ(presentRows(p.pane->Model().Rows()), 0);
    EXPECT_TRUE(p.pane->Canvas1()->ScrollingImage().isNull());
    ASSERT_TRUE(told(prompter, 1));
    EXPECT_TRUE(prompter.Messages().first().contains(QStringLiteral("“AppIcon.icns” could not be read whole")))
        << qPrintable(prompter.Messages().first());
    prompter.Clear();

    p.pane->Listbox1()->setCurrentRow(3);
    EXPECT_EQ(p.pane->Model().SelectedRow(), 3);
    p.drop({QUrl::fromLocalFile(p.png(DrawPicture(100, 72).scaled(100, 50)))});
    ASSERT_TRUE(
        QTest::qWaitFor([&p] { return p.pane->Canvas1()->ScrollingImage().size() == QSize(64, 64); }, HangCeilingMs))
        << "shown once read";
    ASSERT_TRUE(p.saved());
    EXPECT_TRUE(prompter.Messages().isEmpty()) << qPrintable(prompter.Messages().join(QLatin1Char('\n')));
    EXPECT_EQ(presentRows(p.pane->Model().Rows()), 4) << "rows 0-2 drawn from row 3";

    const QString python = pythonWithPillow();
    ASSERT_FALSE(python.isEmpty()) << "python3 with python3-pil is missing; scripts/deps.sh installs it";
    const ToolRun r = pillowPixelSizes(python, p.file("AppIcon.icns"));
    ASSERT_TRUE(r.ok) << qPrintable(r.output);
    EXPECT_EQ(r.output.trimmed(), QStringLiteral("[16, 32, 32, 64]"));

    if (const char* shot = std::getenv("KESTREL_ICONS_SHOT")) {
        p.pane->Canvas1()->SetZoom(3.0);
        p.pane->Canvas1()->zoomTimerRun();
        p.pane->Canvas1()->RefreshTimerRun();
        p.window.grab().save(QString::fromLocal8Bit(shot));
    }

    const IconSizes::Rows before = p.pane->Model().Rows();
    p.open();
    ASSERT_EQ(p.listed().size(), 2);
    for (int n = 0; n < IconSizes::kCount; ++n)
        EXPECT_EQ(p.pane->Model().Rows()[static_cast<std::size_t>(n)], before[static_cast<std::size_t>(n)]) << n;
    prompter.Clear();
    p.pane->IconListBox()->setCurrentRow(1);
    EXPECT_EQ(presentRows(p.pane->Model().Rows()), 0);
    ASSERT_TRUE(told(prompter, 1)) << "only the other junk file";
    EXPECT_TRUE(prompter.Messages().first().contains(QStringLiteral("“Doc.icns”")));
}

// "+" and "-" take no focus: a new name still being typed in the file list is the file's name
// before the list changes.
TEST(IconEdit, ButtonsTakeTheNameBeingTyped)
{
    ScriptedPrompter prompter;
    PaneOnProject p;
    QApplication::setActiveWindow(&p.window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&p.window, HangCeilingMs));
    QListWidget* files = p.pane->IconListBox();
    files->setCurrentRow(1);
    ASSERT_TRUE(told(prompter, 2)); // the fixture's junk files, as they were selected
    files->editItem(files->item(1));
    auto* editor = qobject_cast<QLineEdit*>(files->indexWidget(files->currentIndex()));
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Document.icns"));
    p.pane->AddIconButton()->click();
    EXPECT_TRUE(QFileInfo::exists(p.file("Document.icns")));
    EXPECT_FALSE(QFileInfo::exists(p.file("Doc.icns")));
    EXPECT_EQ(p.listed(), QStringList({QStringLiteral("AppIcon.icns"), QStringLiteral("Document.icns"),
                                       QStringLiteral("Icon.icns")}));
}

// Copy, Cut, Delete and Paste act on the selected size; the menu follows the selection.
TEST(IconEdit, EditCommandsActOnTheSelectedSize)
{
    ScriptedPrompter prompter;
    PaneOnProject p;
    ASSERT_TRUE(told(prompter, 1)); // the fixture's junk file
    prompter.Clear();
    QClipboard* clipboard = QGuiApplication::clipboard();

    p.pane->Listbox1()->clearSelection();
    EXPECT_EQ(p.pane->Model().SelectedRow(), -1);
    EXPECT_FALSE(p.pane->_myEditCopy_Action()) << "no size: not handled";

    p.pane->Listbox1()->setCurrentRow(9);
    clipboard->setImage(DrawPicture(300, 72));
    EXPECT_TRUE(p.pane->_EditPaste_Action());
    ASSERT_TRUE(p.saved());
    EXPECT_EQ(presentRows(p.pane->Model().Rows()), 10);
    EXPECT_EQ(p.pane->Canvas1()->ScrollingImage().size(), QSize(1024, 1024));

    clipboard->clear();
    EXPECT_TRUE(p.pane->_myEditCopy_Action());
    EXPECT_EQ(clipboard->image().size(), QSize(1024, 1024));
    EXPECT_TRUE(clipboard->text().isEmpty());

    p.pane->Listbox1()->setCurrentRow(4);
    EXPECT_TRUE(p.pane->_EditClear_Action());
    ASSERT_TRUE(p.saved());
    EXPECT_EQ(presentRows(p.pane->Model().Rows()), 10) << "a deleted size comes back from the larger one";

    p.pane->Listbox1()->setCurrentRow(9);
    clipboard->clear();
    EXPECT_TRUE(p.pane->_EditCut_Action());
    ASSERT_TRUE(p.saved());
    EXPECT_EQ(clipboard->image().size(), QSize(1024, 1024));
    EXPECT_EQ(presentRows(p.pane->Model().Rows()), 9) << "the largest size stays empty";
    EXPECT_TRUE(p.pane->Canvas1()->ScrollingImage().isNull());
    EXPECT_EQ(presentRows(IconSizes::LoadRows(p.file("AppIcon.icns"))), 9);
    EXPECT_TRUE(prompter.Messages().isEmpty());
}

// The selected icon file comes from outside: it is read on a worker thread, so that a project
// opening (for an IDE request too) never waits for its decoding, and its rows and problems come a
// moment later. A file whose PNG chunk runs past its element is told as damaged with its whole
// sizes shown, and a command given while a file is being read acts on all its sizes.
TEST(IconEdit, TheSelectedFileIsReadOffTheWindowsThread)
{
    ScriptedPrompter prompter;
    PaneOnProject p;
    ASSERT_TRUE(told(prompter, 1)); // the fixture's junk file
    prompter.Clear();
    QList<QByteArray> elements;
    for (int n = 0; n < IconSizes::kCount; ++n) {
        const IconSizes::Size& size = IconSizes::kRows[static_cast<std::size_t>(n)];
        elements << Element(IcnsCodec::TypeFor(size.pixels, size.dpi).constData(),
                            Png(DrawPicture(size.pixels, size.dpi, n)));
    }
    ASSERT_TRUE(TestEnvironment::WriteFile(p.file("AppIcon.icns"), Family(elements)));
    const QByteArray damagedPng =
        TestEnvironment::ReadFile(QStringLiteral(KESTREL_TEST_DATA "/icns-malformed/png-chunk-past-element.icns"))
            .mid(16);
    ASSERT_TRUE(TestEnvironment::WriteFile(p.file("Doc.icns"),
                                           Family({Element("ic07", damagedPng), elements.at(0), elements.at(2)})));

    p.open(false);
    EXPECT_TRUE(p.pane->LoadPending()) << "read on the window's thread";
    EXPECT_EQ(presentRows(p.pane->Model().Rows()), 0);
    ASSERT_TRUE(
        QTest::qWaitFor([&p] { return presentRows(p.pane->Model().Rows()) == IconSizes::kCount; }, HangCeilingMs));
    EXPECT_EQ(p.pane->Canvas1()->ScrollingImage().size(), QSize(1024, 1024));

    p.pane->IconListBox()->setCurrentRow(1);
    ASSERT_TRUE(told(prompter, 1));
    EXPECT_TRUE(prompter.Messages().first().contains(
        QStringLiteral("“Doc.icns” could not be read whole.\n\nThe icon file is damaged: the PNG picture of the "
                       "element “ic07” at byte 8 is damaged: its chunk “tEXt”")))
        << qPrintable(prompter.Messages().first());
    EXPECT_EQ(presentRows(p.pane->Model().Rows()), 2) << "the whole sizes are shown";

    // Pasted while the file is being read: the paste waits for the rows and keeps every size.
    p.pane->IconListBox()->setCurrentRow(0);
    p.pane->Listbox1()->setCurrentRow(4);
    QGuiApplication::clipboard()->setImage(DrawPicture(300, 72));
    EXPECT_TRUE(p.pane->_EditPaste_Action());
    ASSERT_TRUE(p.saved());
    EXPECT_EQ(presentRows(p.pane->Model().Rows()), IconSizes::kCount);
    const IconSizes::Rows saved = IconSizes::LoadRows(p.file("AppIcon.icns"));
    EXPECT_EQ(saved[9], DrawPicture(1024, 144, 9)) << "the other sizes as they were";
}

// A file of thousands of small elements is told in a message of a few lines, naming the first
// left-out elements and counting the others: listing them all once held the window for seconds.
TEST(IconEdit, AFileOfThousandsOfElementsIsToldInAFewLines)
{
    ScriptedPrompter prompter;
    PaneOnProject p;
    ASSERT_TRUE(told(prompter, 1)); // the fixture's junk file
    prompter.Clear();
    QList<QByteArray> elements(20000, Element("icp4", Png(DrawPicture(16, 72))));
    ASSERT_TRUE(TestEnvironment::WriteFile(p.file("Doc.icns"), Family(elements)));

    p.pane->IconListBox()->setCurrentRow(1);
    ASSERT_TRUE(told(prompter, 1));
    const QString message = prompter.Messages().first();
    EXPECT_LT(message.size(), 1500) << qPrintable(message);
    EXPECT_TRUE(message.contains(QStringLiteral("\nAnd 19961 more elements were left out.\n"))) << qPrintable(message);
    EXPECT_FALSE(p.pane->Model().Rows()[0].isNull()) << "the pictures read are shown";
}

// A dropped .icns file is copied in and listed a little later; mixed with pictures, the pictures
// placed before it are saved.
TEST(IconEdit, DroppedIconFilesAreCopiedAndListed)
{
    ScriptedPrompter prompter;
    PaneOnProject p;
    const QString logo = p.dir.filePath(QStringLiteral("Logo.ICNS"));
    ASSERT_TRUE(TestEnvironment::WriteFile(logo, "icns-logo"));
    p.pane->Listbox1()->setCurrentRow(0);
    p.drop({QUrl::fromLocalFile(p.png(DrawPicture(16, 72))), QUrl::fromLocalFile(logo)});
    ASSERT_TRUE(QTest::qWaitFor([&p] { return !p.pane->Model().Rows()[0].isNull(); }, HangCeilingMs));
    EXPECT_TRUE(p.pane->ListInitTimer()->isActive());
    EXPECT_FALSE(p.pane->DragInProgress());
    ASSERT_TRUE(p.saved());
    EXPECT_EQ(presentRows(IconSizes::LoadRows(p.file("AppIcon.icns"))), 1);
    ASSERT_TRUE(QTest::qWaitFor([&p] { return p.listed().size() == 3; }, HangCeilingMs));
    EXPECT_EQ(p.listed(),
              QStringList({QStringLiteral("AppIcon.icns"), QStringLiteral("Doc.icns"), QStringLiteral("Logo.icns")}));
    EXPECT_FALSE(p.pane->ListInitTimer()->isActive());
    EXPECT_EQ(TestEnvironment::ReadFile(p.file("Logo.icns")), QByteArray("icns-logo"));
}

// A file that could not be read whole is told once. Another icon file dropped in has the list
// rebuilt and the first file read again: the user is not told again what they already know. The
// file changed since, or picked by the user in the list, is told again.
TEST(IconEdit, AFileThatCouldNotBeReadIsNotToldAgainWhenAnotherIsDroppedIn)
{
    ScriptedPrompter prompter;
    PaneOnProject p;
    ASSERT_TRUE(told(prompter, 1));
    EXPECT_TRUE(prompter.Messages().first().contains(QStringLiteral("“AppIcon.icns” could not be read whole")))
        << qPrintable(prompter.Messages().first());
    prompter.Clear();

    const QByteArray sound = Family({Element("icp4", Png(DrawPicture(16, 72)))});
    // Dropped as a drag from another program ends, then listed a little later; whatever was told
    // about it has arrived once a call posted after the list's reading has run.
    const auto dropIconFile = [&](const QString& name) {
        const QString path = p.dir.filePath(name);
        EXPECT_TRUE(TestEnvironment::WriteFile(path, sound));
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        p.dropOnCanvas(&data);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return p.listed().contains(name) && !p.pane->ListInitTimer()->isActive() && !p.pane->LoadPending(); },
            HangCeilingMs))
            << qPrintable(name);
        bool delivered = false;
        QMetaObject::invokeMethod(
            qApp, [&delivered] { delivered = true; }, Qt::QueuedConnection);
        EXPECT_TRUE(QTest::qWaitFor([&] { return delivered; }, HangCeilingMs));
    };

    dropIconFile(QStringLiteral("Other.icns"));
    EXPECT_EQ(p.pane->IconListBox()->currentRow(), 0) << "the damaged file is read again";
    EXPECT_TRUE(prompter.Messages().isEmpty()) << qPrintable(prompter.Messages().join(QLatin1Char('\n')));

    // Damaged in another way since: told again, once.
    ASSERT_TRUE(TestEnvironment::WriteFile(p.file("AppIcon.icns"), "icns-app, written again"));
    dropIconFile(QStringLiteral("Third.icns"));
    ASSERT_TRUE(told(prompter, 1));
    EXPECT_TRUE(prompter.Messages().first().contains(QStringLiteral("“AppIcon.icns” could not be read whole")));
    prompter.Clear();

    // The user picks another damaged file, then this one again: each is told as it is picked.
    p.pane->IconListBox()->setCurrentRow(p.listed().indexOf(QStringLiteral("Doc.icns")));
    ASSERT_TRUE(told(prompter, 1));
    EXPECT_TRUE(prompter.Messages().first().contains(QStringLiteral("“Doc.icns” could not be read whole")));
    p.pane->IconListBox()->setCurrentRow(0);
    ASSERT_TRUE(told(prompter, 2));
    EXPECT_TRUE(prompter.Messages().last().contains(QStringLiteral("“AppIcon.icns” could not be read whole")));
}

// A picture dropped onto the canvas (another program's PNG bytes) or pasted comes from outside:
// it is read on a worker thread, so the window never waits for its decoding, and is placed a
// moment later, in the order given: a paste right after a drop of a larger file lands after it.
// A drop given to a project that has changed meanwhile places nothing.
TEST(IconEdit, DroppedAndPastedPicturesAreReadOffTheWindowsThread)
{
    ScriptedPrompter prompter;
    PaneOnProject p;
    ASSERT_TRUE(told(prompter, 1)); // the fixture's junk file
    prompter.Clear();
    auto dropOnCanvas = [&p](QMimeData* data) { p.dropOnCanvas(data); };

    p.pane->Listbox1()->setCurrentRow(5);
    QMimeData outside;
    outside.setData(QStringLiteral("image/png"), Png(DrawPicture(256, 72, 1)));
    dropOnCanvas(&outside);
    EXPECT_TRUE(p.pane->Model().Rows()[5].isNull()) << "read on the window's thread";
    EXPECT_TRUE(p.pane->SavePending()) << "a picture on its way is a save to wait for";
    ASSERT_TRUE(p.saved());
    EXPECT_EQ(p.pane->Model().Rows()[5], IconSizes::FittedToRow(DrawPicture(256, 72, 1), 5));

    p.pane->Listbox1()->setCurrentRow(9);
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(p.png(DrawPicture(1024, 144, 2)))});
    dropOnCanvas(&file);
    auto* pasted = new QMimeData;
    pasted->setData(QStringLiteral("image/png"), Png(DrawPicture(16, 72, 3)));
    QGuiApplication::clipboard()->setMimeData(pasted);
    EXPECT_TRUE(p.pane->_EditPaste_Action());
    EXPECT_TRUE(p.pane->Model().Rows()[9].isNull()) << "read on the window's thread";
    ASSERT_TRUE(p.saved());
    EXPECT_EQ(IconSizes::LoadRows(p.file("AppIcon.icns"))[9], IconSizes::FittedToRow(DrawPicture(16, 72, 3), 9))
        << "the paste after the drop";

    // Another size chosen before the picture has been read: it goes to the size it was dropped on.
    p.pane->Listbox1()->setCurrentRow(7);
    dropOnCanvas(&file);
    p.pane->Listbox1()->setCurrentRow(3);
    EXPECT_EQ(p.pane->Model().Rows()[7], IconSizes::FittedToRow(DrawPicture(1024, 144, 2), 7));
    EXPECT_EQ(p.pane->Model().SelectedRow(), 3);
    EXPECT_EQ(p.pane->Listbox1()->currentRow(), 3);
    ASSERT_TRUE(p.saved());
    EXPECT_EQ(IconSizes::LoadRows(p.file("AppIcon.icns"))[7], IconSizes::FittedToRow(DrawPicture(1024, 144, 2), 7));

    p.pane->Listbox1()->setCurrentRow(0);
    const IconSizes::Rows rows = p.pane->Model().Rows();
    const QByteArray written = TestEnvironment::ReadFile(p.file("AppIcon.icns"));
    dropOnCanvas(&outside);
    p.package = p.dir.filePath(QStringLiteral("Other.ksdoc"));
    ASSERT_TRUE(p.saved());
    for (int n = 0; n < IconSizes::kCount; ++n)
        EXPECT_EQ(p.pane->Model().Rows()[static_cast<std::size_t>(n)], rows[static_cast<std::size_t>(n)]) << n;
    EXPECT_EQ(TestEnvironment::ReadFile(p.file("AppIcon.icns")), written);
    EXPECT_FALSE(QFileInfo::exists(p.package));
    EXPECT_TRUE(prompter.Messages().isEmpty()) << qPrintable(prompter.Messages().join(QLatin1Char('\n')));
}

// Another program's picture, pasted or dropped, is asked for in one type alone, the best it offers:
// each type asked is a round trip in which that program makes its whole picture (a second or more
// for a large one, in some types past the clipboard's time-out) while the window waits.
TEST(IconEdit, APictureFromAnotherProgramIsAskedForInOneType)
{
    ScriptedPrompter prompter;
    PaneOnProject p;
    ASSERT_TRUE(told(prompter, 1)); // the fixture's junk file
    prompter.Clear();
    int row = 0;
    for (const bool paste : {true, false})
        for (const OfferedPictureData::Choice& c : OfferedPictureData::Choices()) {
            const std::string name = std::string(paste ? "pasted, " : "dropped, ") + c.name;
            p.pane->Listbox1()->setCurrentRow(row);
            const QImage before = p.pane->Model().Rows()[static_cast<std::size_t>(row)];
            OfferedPictureData dropped(c.offered);
            const OfferedPictureData* data = &dropped;
            if (paste) {
                auto* pasted = new OfferedPictureData(c.offered); // the clipboard's
                QGuiApplication::clipboard()->setMimeData(pasted);
                data = pasted;
                EXPECT_TRUE(p.pane->_EditPaste_Action());
            } else {
                p.dropOnCanvas(&dropped);
            }
            ASSERT_TRUE(p.saved()) << name;
            EXPECT_EQ(data->Asked(), c.asked.toStdString()) << name;
            const QImage placed = p.pane->Model().Rows()[static_cast<std::size_t>(row)];
            if (c.asked.isEmpty()) {
                EXPECT_EQ(placed, before) << name << ": nothing placed";
                ASSERT_TRUE(told(prompter, 1)) << name;
                EXPECT_TRUE(prompter.Messages().first().contains(QStringLiteral("“image/x-xpixmap” are not read")))
                    << qPrintable(prompter.Messages().first());
                prompter.Clear();
            } else {
                ASSERT_FALSE(placed.isNull()) << name;
                EXPECT_TRUE(Near(placed.pixel(placed.width() / 2, placed.height() / 2),
                                 OfferedPictureData::ColourOf(c.asked).rgba(), 8))
                    << name << ": the picture of the type asked for";
            }
            ++row;
        }
    EXPECT_TRUE(prompter.Messages().isEmpty()) << qPrintable(prompter.Messages().join(QLatin1Char('\n')));
}

// A picture too large to be read (beyond the limits a side, or in bytes), pasted or dropped as bytes
// or as a file, is told to the user in a message that waits for no one, not passed over as if no
// picture had been offered; nothing is placed.
// A picture refused for its size or its format is told; data that holds no picture is passed over.
TEST(IconEdit, APictureTooLargeOrInAFormatNotReadIsTold)
{
    ScriptedPrompter prompter;
    PaneOnProject p;
    ASSERT_TRUE(told(prompter, 1)); // the fixture's junk file
    prompter.Clear();
    QImage line(PictureReader::kMaxEdge + 1, 1, QImage::Format_ARGB32);
    line.fill(Qt::red);
    const QByteArray wide = Png(line);
    const QByteArray heavy(PictureReader::kMaxBytes + 1, 'x');
    const QString wideFile = p.dir.filePath(QStringLiteral("wide.png"));
    ASSERT_TRUE(TestEnvironment::WriteFile(wideFile, wide));
    const QString heavyFile = p.dir.filePath(QStringLiteral("heavy.png"));
    {
        QFile file(heavyFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(PictureReader::kMaxBytes + 1));
    }
    const QString gifFile = p.dir.filePath(QStringLiteral("moving.gif"));
    ASSERT_TRUE(TestEnvironment::WriteFile(gifFile, QByteArray("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14)));
    const QByteArray tiff("II*\0", 4);
    enum How { Paste, DropBytes, DropFile };
    const struct
    {
        const char* name;
        How how;
        QByteArray bytes;
        QString file;
        const char* says;
        const char* why;
        const char* type = "image/png";
    } cases[] = {
        {"a wide picture pasted", Paste, wide, {}, "The picture on the clipboard was not pasted.", "16385 × 1 pixels"},
        {"a heavy picture pasted", Paste, heavy, {}, "The picture on the clipboard was not pasted.", "64 MB"},
        {"a wide picture dropped", DropBytes, wide, {}, "The dropped picture was not placed.", "16385 × 1 pixels"},
        {"a wide file dropped", DropFile, {}, wideFile, "“wide.png” was not placed.", "16385 × 1 pixels"},
        {"a heavy file dropped", DropFile, {}, heavyFile, "“heavy.png” was not placed.", "64 MB"},
        {"a GIF file dropped",
         DropFile,
         {},
         gifFile,
         "“moving.gif” was not placed.",
         "in the format “GIF” are not read"},
        {"a picture offered only as TIFF pasted",
         Paste,
         tiff,
         {},
         "The picture on the clipboard was not pasted.",
         "of the type “image/tiff” are not read",
         "image/tiff"},
        {"a picture offered only as TIFF dropped",
         DropBytes,
         tiff,
         {},
         "The dropped picture was not placed.",
         "of the type “image/tiff” are not read",
         "image/tiff"},
    };
    p.pane->Listbox1()->setCurrentRow(4);
    const IconSizes::Rows rows = p.pane->Model().Rows();
    for (const auto& c : cases) {
        if (c.how == Paste) {
            QGuiApplication::clipboard()->setMimeData(
                new OfferedPictureData(QString::fromLatin1(c.type), c.bytes)); // the clipboard's
            EXPECT_TRUE(p.pane->_EditPaste_Action());
        } else if (c.how == DropBytes) {
            OfferedPictureData dropped(QString::fromLatin1(c.type), c.bytes);
            p.dropOnCanvas(&dropped);
        } else {
            QMimeData dropped;
            dropped.setUrls({QUrl::fromLocalFile(c.file)});
            p.dropOnCanvas(&dropped);
        }
        ASSERT_TRUE(p.saved()) << c.name;
        ASSERT_TRUE(told(prompter, 1)) << c.name << ": " << qPrintable(prompter.Messages().join(QLatin1Char('\n')));
        const QString message = prompter.Messages().first();
        EXPECT_TRUE(message.startsWith(QString::fromUtf8(c.says)) && message.contains(QString::fromUtf8(c.why)))
            << c.name << ": " << qPrintable(message);
        for (int n = 0; n < IconSizes::kCount; ++n)
            EXPECT_EQ(p.pane->Model().Rows()[static_cast<std::size_t>(n)], rows[static_cast<std::size_t>(n)])
                << c.name << ", row " << n;
        prompter.Clear();
    }
}

// A save that cannot be written is told to the user; the program goes on and the rows keep the
// edit. Without a package nothing is made.
TEST(IconEdit, FailuresAreToldAndNothingIsMadeWithoutAPackage)
{
    {
        ScriptedPrompter prompter;
        PaneOnProject p;
        // A folder named like an icon file is listed but cannot be written over.
        ASSERT_TRUE(QDir().mkpath(p.file("Broken.icns")));
        p.pane->ListInitTimer_Action();
        p.pane->ListInitTimer()->stop();
        p.pane->IconListBox()->setCurrentRow(p.listed().indexOf(QStringLiteral("Broken.icns")));
        ASSERT_GE(p.pane->IconListBox()->currentRow(), 0);
        ASSERT_TRUE(told(prompter, 2)); // the files that could not be read, each once
        prompter.Clear();
        p.pane->Listbox1()->setCurrentRow(2);
        p.drop({QUrl::fromLocalFile(p.png(DrawPicture(32, 72)))});
        ASSERT_TRUE(p.saved());
        ASSERT_TRUE(told(prompter, 1));
        EXPECT_TRUE(prompter.Messages().first().startsWith(QStringLiteral("The icon file could not be saved.")))
            << qPrintable(prompter.Messages().first());
        EXPECT_FALSE(p.pane->Model().Rows()[2].isNull());
        EXPECT_TRUE(QFileInfo(p.file("Broken.icns")).isDir());
    }
    {
        ScriptedPrompter prompter;
        PaneOnProject p(false);
        p.package.clear();
        p.pane->ListInitTimer_Action();
        EXPECT_TRUE(p.listed().isEmpty());
        QGuiApplication::clipboard()->setImage(DrawPicture(64, 72));
        EXPECT_TRUE(p.pane->_EditPaste_Action());
        p.pane->AddIconButton()->click();
        p.drop({QUrl::fromLocalFile(p.png(DrawPicture(32, 72)))});
        ASSERT_TRUE(p.saved());
        EXPECT_TRUE(p.listed().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(p.icons));
        EXPECT_TRUE(prompter.Messages().isEmpty());
    }
}

// With the largest size shown at 100 % both scroll bars appear; they keep clear of every control
// that lies on the canvas, so a click on a control reaches it.
TEST(IconEdit, TheCanvasBarsCoverNoControl)
{
    ScriptedPrompter prompter;
    PaneOnProject p;
    p.pane->Listbox1()->setCurrentRow(9);
    QGuiApplication::clipboard()->setImage(DrawPicture(1024, 144));
    EXPECT_TRUE(p.pane->_EditPaste_Action());
    ASSERT_TRUE(p.saved());
    QuollScrollingCanvas* canvas = p.pane->Canvas1();
    ASSERT_EQ(canvas->ScrollingImage().width(), 1024);
    QList<QWidget*> bars;
    for (QScrollBar* bar : {canvas->NativeScrollView()->HorizontalBar(), canvas->NativeScrollView()->VerticalBar()}) {
        ASSERT_TRUE(bar->isVisibleTo(canvas));
        bars.append(bar);
    }
    const QList<QWidget*> controls = {p.pane->Listbox1(),
                                      p.pane->IconListBox(),
                                      p.pane->AddIconButton(),
                                      p.pane->RemoveIconButton(),
                                      p.pane->Canvas2(),
                                      p.pane->Canvas3(),
                                      static_cast<QWidget*>(p.pane->CheckBox1())};
    for (QWidget* control : controls) {
        SCOPED_TRACE(qPrintable(control->objectName()));
        const QRect frame(control->mapTo(canvas, QPoint(0, 0)), control->size());
        for (QWidget* bar : bars)
            EXPECT_FALSE(frame.intersects(bar->geometry())) << qPrintable(bar->objectName());
        QWidget* hit = p.window.childAt(control->mapTo(&p.window, control->rect().center()));
        EXPECT_TRUE(hit == control || control->isAncestorOf(hit)) << (hit ? qPrintable(hit->objectName()) : "");
    }
}

// The hint and the drop frame are drawn where the whole view puts them, also when the view grew
// after it was marked for a redraw and before that redraw came (the redraw then covers only part of
// the view): as on the first showing of the pane.
TEST(IconEdit, TheOverlayStaysInPlaceWhenTheViewGrowsBeforeItsRedraw)
{
    ScriptedPrompter prompter;
    PaneOnProject p;
    QuollScrollingCanvas* canvas = p.pane->Canvas1();
    const auto drawn = [canvas] { return canvas->InvalidRegionsStatic().isEmpty(); };
    ASSERT_TRUE(QTest::qWaitFor(drawn, HangCeilingMs));
    OfferedPictureData data(QStringLiteral("image/png"), Png(DrawPicture(16, 72)));
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &enter);
    ASSERT_TRUE(enter.isAccepted());
    p.window.resize(p.window.width() + 160, p.window.height() + 40);
    p.pane->resize(p.window.size());
    ASSERT_GT(canvas->width(), 597);
    ASSERT_TRUE(QTest::qWaitFor(drawn, HangCeilingMs));
    const QImage shown = canvas->grab().toImage();
    canvas->Refresh();
    EXPECT_TRUE(canvas->grab().toImage() == shown) << "the overlay was drawn for part of the view only";
    QDragLeaveEvent leave;
    QApplication::sendEvent(canvas, &leave);
}

// The label of a missing size stays readable on the row's background whatever hue the
// background cycle has reached.
TEST(IconEdit, MissingSizesAreLegibleOnEveryRowColour)
{
    for (int step = 0; step <= 100; ++step) {
        const double hue = step / 100.0;
        for (const bool selected : {false, true})
            EXPECT_GE(IconRowColours::ContrastRatio(IconRowColours::MissingLabel(),
                                                    IconRowColours::Background(hue, selected)),
                      4.5)
                << hue << " " << selected;
    }

    // As drawn: the strongest pixel of a missing size's label against its row.
    ScriptedPrompter prompter;
    PaneOnProject p;
    ASSERT_TRUE(p.pane->Model().Rows()[0].isNull());
    QListWidget* list = p.pane->Listbox1();
    const QRect row = list->visualItemRect(list->item(0));
    const QImage shot = list->viewport()->grab().toImage();
    const QColor background = shot.pixelColor(row.right() - 4, row.center().y());
    double strongest = 1;
    for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = row.left(); x < row.left() + 40; ++x)
            strongest = std::max(strongest, IconRowColours::ContrastRatio(shot.pixelColor(x, y), background));
    EXPECT_GE(strongest, 4.0);
    // The junk file's message is taken here, not left to reach the next test's prompter.
    EXPECT_TRUE(told(prompter, 1));
}

// Scrolled to the end of the largest size, another file is chosen (one with no readable picture),
// then the first again: its picture comes back within the scroll range, its last pixels beside
// the bars and clear of the controls below them, without waiting for the next wheel notch.
TEST(IconEdit, APictureChosenWhileScrolledStaysWithinTheScrollRange)
{
    ScriptedPrompter prompter;
    PaneOnProject p;
    ASSERT_TRUE(told(prompter, 1)); // the junk file selected at the start
    prompter.Clear();
    p.pane->Listbox1()->setCurrentRow(9);
    QGuiApplication::clipboard()->setImage(DrawPicture(1024, 144));
    EXPECT_TRUE(p.pane->_EditPaste_Action());
    ASSERT_TRUE(p.saved());
    QuollScrollingCanvas* canvas = p.pane->Canvas1();
    ASSERT_EQ(canvas->ScrollingImage().size(), QSize(1024, 1024));
    QScrollBar* hBar = canvas->NativeScrollView()->HorizontalBar();
    QScrollBar* vBar = canvas->NativeScrollView()->VerticalBar();
    ASSERT_TRUE(hBar->isVisibleTo(canvas) && vBar->isVisibleTo(canvas));

    // Wheel notches over the picture until it rests at its end both ways.
    const QPointF at(400, 200);
    for (int notch = 0; notch < 100 && (hBar->value() < hBar->maximum() || vBar->value() < vBar->maximum()); ++notch) {
        QWheelEvent wheel(at, canvas->mapToGlobal(at), QPoint(), QPoint(-120, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(canvas, &wheel);
    }
    ASSERT_EQ(hBar->value(), hBar->maximum());
    ASSERT_EQ(vBar->value(), vBar->maximum());
    auto expectAtTheEnd = [&](const char* when) {
        SCOPED_TRACE(when);
        const QuollGeometry::DoubleRect bounds = canvas->scrollBounds();
        EXPECT_EQ(bounds.width(), 1024);
        EXPECT_EQ(bounds.height(), 1024);
        EXPECT_EQ(bounds.left() + bounds.width(), vBar->x());
        EXPECT_EQ(bounds.top() + bounds.height(), hBar->y());
        EXPECT_EQ(-bounds.left(), hBar->value());
        EXPECT_EQ(-bounds.top(), vBar->value());
        EXPECT_EQ(hBar->value(), hBar->maximum());
        EXPECT_EQ(vBar->value(), vBar->maximum());
    };
    expectAtTheEnd("scrolled by the wheel");

    QListWidget* files = p.pane->IconListBox();
    ASSERT_EQ(p.listed().indexOf(QStringLiteral("Doc.icns")), 1);
    files->setCurrentRow(1);
    ASSERT_TRUE(p.pane->Model().SelectedPicture().isNull());
    ASSERT_TRUE(told(prompter, 1)); // the junk file's message
    files->setCurrentRow(0);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !p.pane->LoadPending() && canvas->ScrollingImage().size() == QSize(1024, 1024); }, HangCeilingMs));
    expectAtTheEnd("chosen again");
}
