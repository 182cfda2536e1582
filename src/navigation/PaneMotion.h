#pragma once

#include <QPoint>
#include <QSize>

// The arithmetic of the pane navigator, apart from its widgets: where each pane rests for a
// selection, how one transition tick moves a pane, and how far the splitter may go.
namespace PaneMotion {

// to - from.
int delta(int from, int to);

// The whole part of a value: its fraction dropped (towards zero).
int WholePart(double value);

// One pane's slide. CurrX/CurrY keep the exact position between ticks; the pane itself is always
// placed on whole pixels.
struct Transition
{
    int DestX = 0;
    int DestY = 0;
    double CurrX = 0;
    double CurrY = 0;
    // True for the pane being shown (it stays visible), false for a pane that leaves (it is hidden
    // when it arrives).
    bool Visible = false;
};

// What one tick does to the pane.
struct TickOutcome
{
    QPoint Position; // where the pane is put
    bool Hide = false;
    bool Stop = false;
};

// One 20 ms tick of a transition for a pane now at `position`. A hidden pane jumps onto its
// destination; a visible one covers half the remaining distance and snaps onto the destination
// once it is less than a pixel away.
TickOutcome Tick(Transition& t, QPoint position, bool paneVisible);

// What the navigator knows of a registered pane.
struct PaneSlot
{
    QSize Size;       // its size now
    QSize Registered; // its size when it was registered: its minimum in the area
    bool LockedRight = true;
    bool LockedBottom = true;
};

// Where a pane goes for a selection.
struct Placement
{
    QSize Size;      // the pane's size (only the selected pane is resized)
    QPoint Position; // its resting place in the area
    bool Shown = false;
};

// Panes before the selected one rest just above the area, those after it one pixel below the
// bottom of the whole host (`hostHeight`, which does not change when a scroll bar comes or goes);
// the selected pane fills the visible `area` in the directions it is locked to (never below its
// registered size) and, when not locked to the bottom, is centred vertically when shorter.
Placement Place(int index, int selected, QSize area, int hostHeight, const PaneSlot& pane);

// The list's width for a splitter drag with the pointer at `pointerX` (navigator coordinates) that
// began `downX` pixels inside the splitter. The list stays between 150 and 350 pixels plus the
// splitter.
int SplitterListWidth(int pointerX, int downX, int splitterWidth);

// The scroll offset on one axis that brings the span [start, start + extent) of a pane into a
// view `view` long now scrolled by `offset`: unchanged when the span is in view already, else the
// least move that shows it (its start when it is longer than the view).
int RevealOffset(int offset, int view, int start, int extent);

inline constexpr int TransitionPeriodMs = 20;
inline constexpr int MinimumListWidth = 150;
inline constexpr int MaximumListWidth = 350;

} // namespace PaneMotion
