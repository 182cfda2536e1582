#pragma once

#include <QPoint>

#include <functional>

// What the canvas reads from the system while it animates and routes the pointer: the clock in
// microseconds, whether a mouse button is held and where the pointer is. Tests replace each
// reading, so momentum, fades and zoom animations run on a manual clock with synthetic input.
namespace CanvasInput {

// Microseconds since an arbitrary start, never going backwards on the system's reading.
double Microseconds();
// Whether any mouse button is held at this moment.
bool MouseButtonDown();
// The pointer's position on the screen (global coordinates).
QPoint PointerPosition();

// Each replaces the reading (tests); an empty function puts the system's back. Each returns the
// previous reading, empty for the system's.
using Clock = std::function<double()>;
Clock SetClockForTesting(Clock clock);
using ButtonReader = std::function<bool()>;
ButtonReader SetMouseButtonReaderForTesting(ButtonReader reader);
using PointerReader = std::function<QPoint()>;
PointerReader SetPointerReaderForTesting(PointerReader reader);

} // namespace CanvasInput
