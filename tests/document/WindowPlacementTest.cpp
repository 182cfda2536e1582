#include "document/WindowPlacement.h"

#include <gtest/gtest.h>

TEST(WindowPlacement, CentredAndNeverLargerThanTheArea)
{
    struct Case
    {
        QSize Size;
        QRect Area;
        QRect Expected;
    };
    const Case cases[] = {
        {{972, 640}, {0, 0, 1440, 900}, {234, 130, 972, 640}},
        {{972, 640}, {0, 25, 1440, 875}, {234, 143, 972, 640}}, // below a panel
        {{972, 640}, {0, 0, 800, 600}, {0, 0, 800, 600}},
        {{972, 300}, {1440, 0, 800, 600}, {1440, 150, 800, 300}}, // a second screen
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowPlacement::Centred(c.Size, c.Area), c.Expected) << c.Area.x() << " " << c.Area.width();
}

TEST(WindowPlacement, AFittingFrameIsKeptOthersAreBroughtIn)
{
    const QRect area(0, 25, 1440, 875);
    struct Case
    {
        QRect Frame;
        QRect Expected;
    };
    const Case cases[] = {
        {{100, 100, 900, 600}, {100, 100, 900, 600}},
        {{0, 0, 900, 600}, {0, 25, 900, 600}},        // title bar under the panel
        {{-5000, 300, 900, 600}, {0, 300, 900, 600}}, // a screen that is gone
        {{1000, 600, 900, 600}, {540, 300, 900, 600}},
        {{10, 40, 2000, 1200}, {0, 25, 1440, 875}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowPlacement::Fitted(c.Frame, area), c.Expected) << c.Frame.x() << "," << c.Frame.y();
    EXPECT_EQ(WindowPlacement::Fitted({1, 2, 3, 4}, QRect()), QRect(1, 2, 3, 4));
}

// A window and the frame the window manager puts around it: the whole frame lies on the screen,
// its title bar included, even where the window itself would fit at the screen's corner.
TEST(WindowPlacement, TheFrameAroundAWindowStaysOnTheScreen)
{
    const QMargins frame(1, 24, 1, 1);
    struct Case
    {
        QRect Client;
        QRect Area;
        QRect Expected;
    };
    const Case cases[] = {
        {{0, 0, 800, 600}, {0, 0, 800, 600}, {1, 24, 798, 575}},        // a small screen, filled
        {{100, 100, 600, 400}, {0, 0, 800, 600}, {100, 100, 600, 400}}, // fits: kept
        {{100, 10, 600, 400}, {0, 0, 800, 600}, {100, 24, 600, 400}},   // title bar above the top
        {{0, 0, 600, 400}, {0, 30, 800, 570}, {1, 54, 600, 400}},       // under a panel
        {{500, 400, 600, 400}, {0, 0, 800, 600}, {199, 199, 600, 400}}, // past the bottom-right corner
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowPlacement::FramedIn(c.Client, frame, c.Area), c.Expected)
            << c.Client.x() << "," << c.Client.y();
    EXPECT_EQ(WindowPlacement::FramedIn({1, 2, 3, 4}, frame, QRect()), QRect(1, 2, 3, 4));
}
