#include "windows/LaunchIntro.h"

#include <cmath>

namespace LaunchIntro {

int StartPosition(Slide slide)
{
    switch (slide) {
    case Slide::Logo:
        return -301;
    case Slide::Panel:
        return 636;
    case Slide::ButtonsBar:
        return 297;
    case Slide::SavedBar:
        return -151;
    }
    return 0;
}

int Next(Slide slide, int position)
{
    const double p = position;
    double next = p;
    switch (slide) {
    case Slide::Logo:
        next = p / 1.5 + 10;
        break;
    case Slide::Panel:
        next = p - (p - 280) * 0.3;
        break;
    case Slide::ButtonsBar:
        next = p - (p - 246) * 0.2;
        break;
    case Slide::SavedBar:
        next = p + (200 - p) * 0.3;
        break;
    }
    // Toward zero, not to the nearest: rounding would leave the buttons bar at 248, short of its
    // test, and its slide would never end.
    return static_cast<int>(std::trunc(next));
}

bool AtRest(Slide slide, int position)
{
    switch (slide) {
    case Slide::Logo:
        return position > -5;
    case Slide::Panel:
        return position < 285;
    case Slide::ButtonsBar:
        return position < 247;
    case Slide::SavedBar:
        return position > 195;
    }
    return true;
}

} // namespace LaunchIntro
