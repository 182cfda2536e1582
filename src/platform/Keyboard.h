#pragma once

#include "platform/Seam.h"

// The keyboard state the program reads while it handles a click. The Command key of the
// platform the program was designed for is Ctrl here. Tests install a keyboard whose keys they
// hold, since nothing can hold a key down on the offscreen platform.
class Keyboard : public Seam<Keyboard>
{
public:
    virtual ~Keyboard();

    // Whether Ctrl is held at this moment.
    virtual bool CommandKey() = 0;

    // Asks the system, not the last event: the key may have been pressed since.
    static Keyboard& Fallback();
};
