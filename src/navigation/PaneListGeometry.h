#pragma once

// The arithmetic of the pane list: rows under the pointer and the sliding selection band.
namespace PaneListGeometry {

// The centre of a row's text, in list (document) coordinates: not rounded.
double LabelCentre(int row, int itemHeight);

// Where the band rests for a row: the row's centre with its fraction dropped.
int BandCentre(int row, int itemHeight);

// The row under y (control coordinates) with the list scrolled down by scrollY, or -1 when the
// point lies past the last row or above the first.
int RowAt(double y, int scrollY, int itemHeight, int rowCount);

struct BandTick
{
    double Y = 0;
    bool Stop = false;
};

// One 20 ms tick of the band from y towards the resting centre c: a third of the remaining
// distance, snapping onto c once it is less than a pixel away.
BandTick StepBand(double y, int c);

inline constexpr int BandPeriodMs = 20;

} // namespace PaneListGeometry
