// The handler of the signals that end the program, in this process.
#include "app/QuitSignals.h"

#include <gtest/gtest.h>

#include <cstring>

#include <signal.h>

// A signal that comes once the event loop no longer reads (the program is already ending) is not
// lost: the program still ends by it.
TEST(QuitSignalHandler, ASignalTheEventLoopNeverReadIsStillKnownOnceTheHandlerHasGone)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(::strsignal(signal));
        {
            const QuitSignals handler;
            ASSERT_EQ(::raise(signal), 0);
        }
        EXPECT_EQ(QuitSignals::Caught(), signal);
    }
}
