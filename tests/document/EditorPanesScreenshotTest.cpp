// Draws the four editor panes of a project window on the fixture bundle into pictures, for a
// person to look at. Runs only when KESTREL_SCREENSHOT_DIR names a folder.
#include "document/ProjectFixture.h"

#include "common/HangCeiling.h"
#include "controls/widgets/ProjectListBox.h"
#include "document/widgets/MainWindow.h"
#include "editors/widgets/EntitlementsEdit.h"
#include "editors/widgets/FileTypesEdit.h"
#include "editors/widgets/FileTypesEdit1.h"
#include "editors/widgets/plistEdit.h"
#include "navigation/widgets/MainView.h"

#include <QDir>
#include <QPixmap>
#include <QTest>

#include <gtest/gtest.h>

// Adds nothing to the fixture; it gives the picture test a name of its own to be run by.
class EditorPanesScreenshot : public ProjectWindowTest
{};

// Checks only that the panes open and the pictures are saved; how they look is left to the person.
TEST_F(EditorPanesScreenshot, FourPanesOnTheFixtureProject)
{
    const QString folder = qEnvironmentVariable("KESTREL_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "KESTREL_SCREENSHOT_DIR is not set";

    MainWindow* window = Open(Bundle(QStringLiteral("Foo.app"), QStringLiteral("com.example.Foo")));
    ASSERT_NE(window, nullptr);
    // A fixed size keeps the pictures comparable from run to run.
    window->resize(1100, 700);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, HangCeilingMs));
    EntitlementsEdit* entitlements = window->EntitlementsPane();
    // Ticks the tree items directly, so the list needs at least two rows here.
    entitlements->Listbox1()->topLevelItem(0)->setCheckState(0, Qt::Checked);
    entitlements->Listbox1()->topLevelItem(1)->setCheckState(0, Qt::Checked);
    entitlements->Listbox1()->SetSelectedIndex(1);
    entitlements->ShowRowInfo(1);

    const QList<std::pair<QWidget*, const char*>> panes{{window->PropertyListPane(), "property-list.png"},
                                                        {window->FileTypesPane(), "file-types.png"},
                                                        {window->TypeDeclarationsPane(), "uttypes.png"},
                                                        {entitlements, "entitlements.png"}};
    for (const auto& [pane, name] : panes) {
        window->MainView1()->ShowPane(pane);
        // Steps the pane change on until nothing is left to move; otherwise the picture could show
        // two panes halfway.
        while (window->MainView1()->AdvanceTransitions()) {
        }
        // Lets pending layout and paint events run before the window is grabbed.
        QTest::qWait(100);
        // A folder that does not exist makes save() fail, and the test stops at that picture.
        ASSERT_TRUE(window->grab().save(QDir(folder).filePath(QString::fromUtf8(name))));
    }
}
