/*
 * Advances the fall by one tick per call, mirroring an overshoot about the floor: 5 pixels below
 * becomes 5 above.
 */
#include "windows/IconDropMotion.h"

void IconDropMotion::Start(int top)
{
    floaty = top;
    running = true;
}

int IconDropMotion::Step()
{
    const int top = static_cast<int>(floaty);
    velocity += Gravity;
    floaty += velocity;
    if (floaty > dest) {
        velocity *= Rebound;
        if (velocity > RestSpeed)
            running = false;
        floaty = 2.0 * dest - floaty;
    }
    return top;
}
