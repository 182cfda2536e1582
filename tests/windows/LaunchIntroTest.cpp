/*
 * Checks the start window's slides as pure arithmetic, without a window or timers. From
 * StartPosition, Next is applied until AtRest holds, and the positions on the way are compared
 * with fixed numbers.
 */
#include "windows/LaunchIntro.h"

#include <QList>

#include <gtest/gtest.h>

using LaunchIntro::Slide;

TEST(LaunchIntro, EverySlideEndsWhereItsLastStepPutsIt)
{
    // firstSteps may hold fewer positions than ticks; only as many as it lists are compared.
    struct Row
    {
        const char* what;
        Slide slide;
        int start;
        int rest;
        int ticks;
        QList<int> firstSteps;
    };
    // The logo follows x / 1.5 + 10: -301 gives -190.67 -> -190, and -190 gives -116.67 -> -116.
    // The saved-projects bar fits x * 0.7 + 60: -151 gives -45.7 -> -45.
    const Row rows[] = {
        {"logo", Slide::Logo, -301, 2, 6, {-190, -116, -67, -34, -12, 2}},
        {"right-hand panel", Slide::Panel, 636, 284, 12, {529}},
        {"buttons bar", Slide::ButtonsBar, 297, 246, 14, {286}},
        {"saved-projects bar",
         Slide::SavedBar,
         -151,
         196,
         14,
         {-45, 28, 79, 115, 140, 158, 170, 179, 185, 189, 192, 194, 195, 196}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(LaunchIntro::StartPosition(row.slide), row.start);
        QList<int> steps;
        int position = row.start;
        // The cap turns a slide that never rests into a failed count.
        while (!LaunchIntro::AtRest(row.slide, position) && steps.size() < 100) {
            position = LaunchIntro::Next(row.slide, position);
            steps.append(position);
        }
        EXPECT_EQ(position, row.rest);
        EXPECT_EQ(steps.size(), row.ticks);
        EXPECT_EQ(steps.mid(0, row.firstSteps.size()), row.firstSteps);
    }
}

TEST(LaunchIntro, StepsDropTheFractionTowardZero)
{
    // -12 / 1.5 + 10 = 2 exactly; -13 / 1.5 + 10 = 1.33 -> 1; -20 / 1.5 + 10 = -3.33 -> -3 (not -4).
    EXPECT_EQ(LaunchIntro::Next(Slide::Logo, -12), 2);
    EXPECT_EQ(LaunchIntro::Next(Slide::Logo, -13), 1);
    EXPECT_EQ(LaunchIntro::Next(Slide::Logo, -20), -3);
    // 249 - 3 * 0.2 = 248.4 -> 248; 248 - 0.4 = 247.6 -> 247; then 246.8 -> 246, below the test.
    EXPECT_EQ(LaunchIntro::Next(Slide::ButtonsBar, 249), 248);
    EXPECT_EQ(LaunchIntro::Next(Slide::ButtonsBar, 248), 247);
    // Each step starts from the whole number the last one gave, so 247 still needs a step of its
    // own.
    EXPECT_FALSE(LaunchIntro::AtRest(Slide::ButtonsBar, 247));
    EXPECT_EQ(LaunchIntro::Next(Slide::ButtonsBar, 247), 246);
    EXPECT_TRUE(LaunchIntro::AtRest(Slide::ButtonsBar, 246));
}
