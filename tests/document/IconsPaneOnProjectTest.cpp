// The Icons pane in a project window, as a user meets it when the project is opened.
#include "ProjectFixture.h"

#include "canvas/widgets/QuollScrollingCanvas.h"
#include "common/HangCeiling.h"
#include "common/TestEnvironment.h"
#include "document/widgets/MainWindow.h"
#include "icons/IcnsCodec.h"
#include "icons/IcnsTestSupport.h"
#include "icons/IconSizes.h"
#include "icons/widgets/IconEdit.h"
#include "navigation/widgets/MainView.h"

#include <QListWidget>
#include <QTest>

namespace {

class IconsPaneOnProject : public ProjectWindowTest
{};

} // namespace

// The pane fills its rows and sets the canvas's picture while it is not the current pane, so the
// canvas is still hidden; the first time the pane is shown the canvas draws the selected size.
TEST_F(IconsPaneOnProject, TheSelectedSizeIsDrawnAtTheFirstShowOfANewAndAReopenedProject)
{
    const QString bundle = Bundle(QStringLiteral("Foo.app"), QStringLiteral("com.example.Foo"));
    QList<QImage> pictures;
    for (int row = 0; row < IconSizes::kCount; ++row) {
        const IconSizes::Size& size = IconSizes::kRows[static_cast<std::size_t>(row)];
        pictures.append(IcnsTestSupport::DrawPicture(size.pixels, size.dpi, row));
    }
    const Result<QByteArray> icon = IcnsCodec::Write(pictures);
    ASSERT_TRUE(icon.ok()) << qPrintable(icon.error());
    ASSERT_TRUE(TestEnvironment::WriteFile(bundle + QStringLiteral("/Contents/Resources/AppIcon.icns"), *icon));

    for (const char* project : {"new", "reopened"}) {
        SCOPED_TRACE(project);
        MainWindow* window = Open(bundle);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, HangCeilingMs));
        IconEdit* pane = window->IconsPane();
        ASSERT_NE(pane, nullptr);
        ASSERT_FALSE(pane->Canvas1()->isVisible());
        ASSERT_TRUE(QTest::qWaitFor([&] { return pane->Model().SelectedPicture().width() == 1024; }, HangCeilingMs));
        EXPECT_EQ(pane->Listbox1()->currentRow(), IconSizes::kCount - 1);

        window->MainView1()->ShowPane(pane);
        while (window->MainView1()->AdvanceTransitions()) {
        }
        QuollScrollingCanvas* canvas = pane->Canvas1();
        ASSERT_TRUE(canvas->isVisible());
        canvas->RefreshTimerRun();
        const QImage shot = canvas->grab().toImage();
        // The 1024-pixel picture lies from the view's top-left corner: its green top-left quarter
        // fills the middle of the view.
        const QPoint middle(canvas->width() / 2, canvas->height() / 2);
        ASSERT_LT(middle.x(), 512);
        EXPECT_EQ(shot.pixelColor(middle), QColor(20, 180, 60));
        EXPECT_EQ(shot.pixelColor(middle + QPoint(0, 40)), QColor(20, 180, 60));
        CloseAndWait(window);
    }
}
