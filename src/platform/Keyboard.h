#pragma once

#include <functional>

// The keyboard state the program reads while it handles a click. The Command key of the
// platform the program was designed for is Ctrl here. Tests replace the reading with a scripted
// answer, since nothing can hold a key down on the offscreen platform.
namespace Keyboard {

// Whether Ctrl is held at this moment.
bool CommandKey();

// Replaces the reading (tests); an empty function puts the system's back. Returns the previous
// reading, empty for the system's.
using Reader = std::function<bool()>;
Reader SetCommandKeyReaderForTesting(Reader reader);

} // namespace Keyboard
