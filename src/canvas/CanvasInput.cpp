/*
 * Answers three system readings, each through a function that can be replaced: an installed
 * function wins, and an empty one falls back to Qt. The functions live in local statics, so they
 * are constructed on first use, whatever the order of static initialisation.
 */
#include "canvas/CanvasInput.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <utility>

namespace {

CanvasInput::Clock& installedClock()
{
    static CanvasInput::Clock reader;
    return reader;
}

CanvasInput::ButtonReader& buttons()
{
    static CanvasInput::ButtonReader reader;
    return reader;
}

CanvasInput::PointerReader& pointer()
{
    static CanvasInput::PointerReader reader;
    return reader;
}

} // namespace

namespace CanvasInput {

double Microseconds()
{
    if (installedClock())
        return installedClock()();
    // The first system reading starts the timer, so it is close to 0. Nanoseconds become
    // fractional microseconds: 2500 gives 2.5.
    static QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return static_cast<double>(started.nsecsElapsed()) / 1000.0;
}

bool MouseButtonDown()
{
    if (buttons())
        return buttons()();
    return QGuiApplication::mouseButtons() != Qt::NoButton;
}

QPoint PointerPosition()
{
    if (pointer())
        return pointer()();
    return QCursor::pos();
}

Clock SetClockForTesting(Clock reader)
{
    // Handing back the old reader lets a test restore it afterwards.
    return std::exchange(installedClock(), std::move(reader));
}

ButtonReader SetMouseButtonReaderForTesting(ButtonReader reader)
{
    return std::exchange(buttons(), std::move(reader));
}

PointerReader SetPointerReaderForTesting(PointerReader reader)
{
    return std::exchange(pointer(), std::move(reader));
}

} // namespace CanvasInput
