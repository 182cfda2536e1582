#pragma once

// The start window's intro: four groups slide into place, each tick moving a group a fixed
// fraction of its remaining way. A step drops the fraction of the new position (toward zero) and
// there is no final snap, so a group rests where its last step put it; the test that ends a slide
// is checked on the position after the step.
namespace LaunchIntro {

enum class Slide {
    Logo,       // Top of the logo
    Panel,      // Left of the right-hand panel
    ButtonsBar, // Top of the buttons bar
    SavedBar,   // Left of the saved-projects bar
};

// Where the group starts, outside the window.
int StartPosition(Slide slide);

// The position after one tick from position.
int Next(Slide slide, int position);

// Whether the slide is over at position.
bool AtRest(Slide slide, int position);

} // namespace LaunchIntro
