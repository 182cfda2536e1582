#pragma once

// The about window's logo drop: a fall with constant gravity onto a floor at dest and damped
// bounces, one step per timer tick. Pure arithmetic, so the path is tested without a window.
struct IconDropMotion
{
    static constexpr double Gravity = 1.4;  // pixels per tick, added to the velocity each tick
    static constexpr double Rebound = -0.3; // the velocity kept, reversed, at the floor
    static constexpr double RestSpeed = -4; // a rebound slower than this ends the motion

    int dest = 0;         // the top at which the control rests; the floor
    double floaty = -200; // the control's position as a real number of pixels
    double velocity = 0;  // pixels per tick, positive downwards
    bool running = false;

    // Starts from the control's top.
    void Start(int top);
    // One tick: returns the top to apply now (the position computed on the previous tick, its
    // fraction cut off) and computes the next; after the tick whose rebound is slow enough,
    // running is false.
    int Step();
};
