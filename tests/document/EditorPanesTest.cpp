#include "common/HangCeiling.h"
#include "document/JobsTestSupport.h"
#include "document/ProjectFixture.h"

#include "controls/widgets/ProjectListBox.h"
#include "document/widgets/MainWindow.h"
#include "editors/widgets/EntitlementsEdit.h"
#include "editors/widgets/FileTypesEdit.h"
#include "editors/widgets/FileTypesEdit1.h"
#include "editors/widgets/plistEdit.h"
#include "icons/IconSizes.h"
#include "icons/widgets/IconEdit.h"
#include "navigation/widgets/MainView.h"
#include "platform/JobDelay.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace ProjectFixture;
using JobTestSupport::RunUntil;

namespace {

const QString kFixture = QStringLiteral(KESTREL_TEST_DATA "/editors/placeholder-project.ksdoc");

void copyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name));
}

} // namespace

class EditorPanes : public ProjectWindowTest
{};

// A project written while the panes only kept what they were given: it loads with exactly these
// differences, and saving it again writes them.
TEST_F(EditorPanes, PlaceholderProjectLoadsWithTheDefinedDifferences)
{
    const QString package = AppDataFolder() + QStringLiteral("/placeholder-project.ksdoc");
    copyFolder(kFixture, package);
    const PlistValue before = ReadPlist(package + QStringLiteral("/Info.xml"));
    MainWindow* window = Open(package);
    ASSERT_NE(window, nullptr);

    // Entries that are not plain values stay visible as rows but are no longer stored, nor is a
    // number that is no 32-bit integer.
    EXPECT_EQ(window->PropertyListPane()->ItemList()->RowCount(), 7);
    EXPECT_EQ(window->plistList(), Dict({{"BuildNumber", PlistValue::integer(42)},
                                         {"CFBundleName", Str("Foo")},
                                         {"LSUIElement", PlistValue::boolean(false)}}));
    // Elements that are not dictionaries are left out, and the user is told of each list.
    EXPECT_EQ(window->CFBundleDocumentTypes(),
              PlistValue::array({before.value(QStringLiteral("CFBundleDocumentTypes")).at(0)}));
    EXPECT_EQ(window->UTImportedTypeDeclarations(),
              PlistValue::array({before.value(QStringLiteral("UTImportedTypeDeclarations")).at(1)}));
    EXPECT_EQ(window->UTExportedTypeDeclarations(), before.value(QStringLiteral("UTExportedTypeDeclarations")));
    ASSERT_TRUE(prompter->WaitForMessages(2));
    EXPECT_EQ(prompter->Messages().size(), 2);
    // A stored false stays false and keys no row has are kept; a key shared by two rows ticks only
    // the row of its kind. The entitlements read back as they were stored.
    EXPECT_EQ(window->Entitlements(), ReadPlist(package + QStringLiteral("/Entitlements.plist")));
    EXPECT_EQ(window->Entitlements().value(QStringLiteral("com.apple.security.app-sandbox")),
              PlistValue::boolean(false));
    EXPECT_TRUE(window->Entitlements().contains(QStringLiteral("com.example.not-in-the-table")));

    ASSERT_TRUE(window->SavefileHandler());
    PlistValue expected = before;
    expected.insert(QStringLiteral("plistEntries"), window->plistList());
    expected.insert(QStringLiteral("CFBundleDocumentTypes"), window->CFBundleDocumentTypes());
    expected.insert(QStringLiteral("UTImportedTypeDeclarations"), window->UTImportedTypeDeclarations());
    PlistValue saved = ReadPlist(package + QStringLiteral("/Info.xml"));
    for (const char* key : {"WindowFrame", "CodeSigning", "Installer", "ResourceFiles"})
        saved.remove(QString::fromUtf8(key));
    EXPECT_EQ(saved, expected);
    EXPECT_EQ(ReadPlist(package + QStringLiteral("/Entitlements.plist")), window->Entitlements());
}

TEST_F(EditorPanes, NewProjectShowsWhatTheBundleDeclaredOnce)
{
    MainWindow* window = Open(Bundle(QStringLiteral("Foo.app"), QStringLiteral("com.example.Foo")));
    ASSERT_NE(window, nullptr);
    const PlistValue info = InfoPlist(QStringLiteral("com.example.Foo"));
    EXPECT_EQ(window->CFBundleDocumentTypes(), info.value(QStringLiteral("CFBundleDocumentTypes")));
    EXPECT_EQ(window->UTExportedTypeDeclarations(), info.value(QStringLiteral("UTExportedTypeDeclarations")));
    EXPECT_EQ(window->UTImportedTypeDeclarations(), info.value(QStringLiteral("UTImportedTypeDeclarations")));
    EXPECT_EQ(window->FileTypesPane()->FileTypesBox()->RowCount(), 1);
    EXPECT_EQ(window->PropertyListPane()->ItemList()->RowCount(), 6);
    EXPECT_EQ(window->plistList().value(QStringLiteral("CFBundleIdentifier")), Str("com.example.Foo"));
    EXPECT_FALSE(window->plistList().contains(QStringLiteral("CFBundleExecutable")));
}

// The project keeps only plain entries; a common key added again shows the bundle's own array
// and the entries the update writes leave it alone.
TEST_F(EditorPanes, ACommonKeyAddedAgainShowsWhatTheBundleHolds)
{
    PlistValue info = InfoPlist(QStringLiteral("com.example.Arch"));
    const PlistValue architectures = PlistValue::array({Str("arm64"), Str("x86_64")});
    info.insert(QStringLiteral("LSArchitecturePriority"), architectures);
    MainWindow* window = Open(MakeBundle(apps->path(), QStringLiteral("Arch.app"), info));
    ASSERT_NE(window, nullptr);
    plistEdit* pane = window->PropertyListPane();
    const int rows = pane->ItemList()->RowCount();
    pane->PopupMenu1_Change(pane->PopupMenu1()->findText(QStringLiteral("LSArchitecturePriority")));
    ASSERT_EQ(pane->ItemList()->RowCount(), rows + 1);
    EXPECT_EQ(pane->ItemList()->Cell(rows, plistEdit::ColumnType), QStringLiteral("Array"));
    EXPECT_FALSE(window->plistList().contains(QStringLiteral("LSArchitecturePriority")));
}

TEST_F(EditorPanes, EditsStillInAFieldAreSaved)
{
    MainWindow* window = Open(Bundle(QStringLiteral("Foo.app"), QStringLiteral("com.example.Foo")));
    ASSERT_NE(window, nullptr);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, HangCeilingMs));
    QApplication::setActiveWindow(window);

    window->MainView1()->ShowPane(window->PropertyListPane());
    ProjectListBox* rows = window->PropertyListPane()->ItemList();
    int nameRow = -1;
    for (int r = 0; r < rows->RowCount(); ++r)
        if (rows->Cell(r, plistEdit::ColumnKey) == QLatin1String("CFBundleName"))
            nameRow = r;
    ASSERT_GE(nameRow, 0);
    rows->EditCell(nameRow, plistEdit::ColumnValue);
    ASSERT_NE(rows->ActiveEditor(), nullptr);
    // The editor opens with its text selected: typing replaces it.
    QTest::keyClicks(rows->ActiveEditor(), QStringLiteral("Bar"));

    FileTypesEdit1* types = window->TypeDeclarationsPane();
    window->MainView1()->ShowPane(types);
    types->UTTypeReferenceURL()->setText(QStringLiteral("https://example.com/foo"));
    // The field never lost the focus: the save takes it all the same.
    types->UTTypeReferenceURL()->setFocus();
    ASSERT_TRUE(window->SavefileHandler());
    const PlistValue saved = ReadPlist(window->savedLoc + QStringLiteral("/Info.xml"));
    EXPECT_EQ(saved.value(QStringLiteral("plistEntries")).value(QStringLiteral("CFBundleName")), Str("Bar"));
    EXPECT_EQ(
        saved.value(QStringLiteral("UTExportedTypeDeclarations")).at(0).value(QStringLiteral("UTTypeReferenceURL")),
        Str("https://example.com/foo"));
}

// An icon edit is read and saved in the background: a save of the project made meanwhile does not
// wait for it, and a window closed meanwhile stays until the picture has been placed and written.
TEST_F(EditorPanes, ASaveOrACloseDoesNotWaitForTheIconBeingRead)
{
    MainWindow* window = Open(Bundle(QStringLiteral("Foo.app"), QStringLiteral("com.example.Foo")));
    ASSERT_NE(window, nullptr);
    IconEdit* icons = window->IconsPane();
    QImage picture(1024, 1024, QImage::Format_ARGB32);
    picture.fill(QColor(200, 40, 90));
    QMimeData dropped;
    dropped.setImageData(picture);
    icons->Canvas1_DropObject(&dropped);
    ASSERT_TRUE(icons->SavePending()) << "the picture is still being read";

    ASSERT_TRUE(window->SavefileHandler());
    EXPECT_TRUE(icons->SavePending()) << "the save waited for the picture";
    const QString folder = window->savedLoc + QStringLiteral("/Icons");
    CloseAndWait(window);
    bool landed = false;
    for (const QString& file : QDir(folder).entryList({QStringLiteral("*.icns")}, QDir::Files)) {
        const QImage largest = IconSizes::LoadRows(QDir(folder).filePath(file))[IconSizes::kCount - 1];
        landed = landed || (!largest.isNull() && largest.pixelColor(500, 500) == QColor(200, 40, 90));
    }
    EXPECT_TRUE(landed);
}

TEST_F(EditorPanes, SigningStartWritesTheEntitlementsAsShown)
{
    const double scale = JobDelay::Scale();
    JobDelay::SetScale(0);
    JobsTestSupport::RecordingJobs jobs;
    MainWindow* window = Open(Bundle(QStringLiteral("Foo.app"), QStringLiteral("com.example.Foo")));
    ASSERT_NE(window, nullptr);
    const QString file = window->savedLoc + QStringLiteral("/Entitlements.plist");
    EntitlementsEdit* pane = window->EntitlementsPane();

    // The tick writes both files at once; the value typed afterwards only reaches the pane.
    pane->Listbox1()->topLevelItem(0)->setCheckState(0, Qt::Checked);
    pane->Listbox1()->topLevelItem(1)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(ReadPlist(file), pane->TheDict());
    pane->Listbox1()->SetSelectedIndex(1);
    pane->TextArea1()->setPlainText(QStringLiteral("group.typed"));
    EXPECT_NE(ReadPlist(file), pane->TheDict());

    window->CodeSignButton_Action();
    ASSERT_TRUE(RunUntil([&] { return !jobs.Records.empty() && jobs.Records.front().Ended; }));
    EXPECT_EQ(ReadPlist(file), pane->TheDict());
    EXPECT_EQ(ReadPlist(file).value(QStringLiteral("com.apple.security.application-groups")),
              PlistValue::array({Str("group.typed")}));
    EXPECT_EQ(jobs.Records.front().Entitlements, pane->TheDict());
    JobDelay::SetScale(scale);
}
