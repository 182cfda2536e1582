/*
 * Table test for the fit of a font bar: the bar's width is the farthest right edge among its item
 * rectangles, never below 0, the bar is centred in the window, and the minimum window width is one
 * pixel more.
 */
#include "navigation/FontBarFit.h"

#include <gtest/gtest.h>

TEST(FontBarFit, WidthFromItemsCentredInWindow)
{
    struct Case
    {
        const char* name;
        QList<QRect> items;
        int windowWidth;
        FontBarFit expected;
    };
    // Expected values are width, left and minimum window width: right edges at 120 and 500 give
    // 500, (900 - 500) / 2 = 200 and 501.
    const Case cases[] = {
        {"rightmost item ends at 500 in a 900 window",
         {QRect(0, 0, 120, 22), QRect(380, 0, 120, 22)},
         900,
         {500, 200.0, 501}},
        {"the widest reach counts, not the last item",
         {QRect(10, 0, 300, 22), QRect(100, 0, 50, 22)},
         600,
         {310, 145.0, 311}},
        {"odd widths centre on half pixels", {QRect(0, 0, 101, 22)}, 300, {101, 99.5, 102}},
        {"a window narrower than the bar puts it left of the edge", {QRect(0, 0, 400, 22)}, 300, {400, -50.0, 401}},
        {"no items: nothing to show, minimum width 1", {}, 900, {0, 450.0, 1}},
        {"items left of the origin add nothing", {QRect(-50, 0, 40, 22)}, 200, {0, 100.0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FontBarFit fit = FitFontBar(c.items, c.windowWidth);
        EXPECT_EQ(fit.width, c.expected.width);
        EXPECT_DOUBLE_EQ(fit.left, c.expected.left);
        EXPECT_EQ(fit.minimumWindowWidth, c.expected.minimumWindowWidth);
    }
}
