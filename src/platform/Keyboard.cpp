#include "platform/Keyboard.h"

#include <QGuiApplication>

#include <utility>

namespace {

Keyboard::Reader& installed()
{
    static Keyboard::Reader reader;
    return reader;
}

} // namespace

namespace Keyboard {

bool CommandKey()
{
    if (installed())
        return installed()();
    // Asked of the system, not taken from the last event: the key may have been pressed since.
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}

Reader SetCommandKeyReaderForTesting(Reader reader)
{
    return std::exchange(installed(), std::move(reader));
}

} // namespace Keyboard
