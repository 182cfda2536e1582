/*
 * Counts the open scopes per thread, so closing an inner one leaves Active() true.
 */
#include "platform/NoNestedLoop.h"

namespace {
thread_local int depth = 0;
} // namespace

NoNestedLoop::NoNestedLoop()
{
    ++depth;
}

NoNestedLoop::~NoNestedLoop()
{
    --depth;
}

bool NoNestedLoop::Active()
{
    return depth > 0;
}
