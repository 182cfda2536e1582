/*
 * Asks the system through Qt whether Ctrl is held, for as long as no other keyboard is installed.
 */
#include "platform/Keyboard.h"

#include <QGuiApplication>

namespace {

class SystemKeyboard final : public Keyboard
{
public:
    bool CommandKey() override { return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier); }
};

} // namespace

Keyboard::~Keyboard() = default;

Keyboard& Keyboard::Fallback()
{
    static SystemKeyboard system;
    return system;
}
