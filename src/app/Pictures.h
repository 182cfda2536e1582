#pragma once

#include <QImage>

// The program's built-in pictures, loaded from Contents/Resources on first use and cached for the
// rest of the run. A picture that cannot be loaded is null and is tried again on the next call.
namespace Pictures {

QImage greybg();
QImage pkg();
QImage KestrelSmall162();
QImage KestrelImg();
QImage CertStack();
QImage GenericAppSmall();
QImage GenericAppLarge();

// Empties every cache (tests).
void ResetForTesting();

} // namespace Pictures
