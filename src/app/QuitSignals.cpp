#include "app/QuitSignals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 3> Handled = {SIGTERM, SIGINT, SIGHUP};

// Written by the handler, which may run on any thread and may touch nothing else.
volatile sig_atomic_t writeEnd = -1;

void onSignal(int signal)
{
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe already holds a signal the loop has not read: this one changes nothing.
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &number, 1);
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent)
{
    int ends[2] = {-1, -1};
    if (writeEnd >= 0 || ::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    mRead = ends[0];
    writeEnd = ends[1];
    mNotifier = new QSocketNotifier(mRead, QSocketNotifier::Read, this);
    connect(mNotifier, &QSocketNotifier::activated, this, &QuitSignals::Read);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : Handled)
        ::sigaction(signal, &action, nullptr);
}

QuitSignals::~QuitSignals()
{
    if (!mNotifier)
        return;
    for (const int signal : Handled)
        ::signal(signal, SIG_DFL);
    delete std::exchange(mNotifier, nullptr);
    ::close(writeEnd);
    writeEnd = -1;
    ::close(mRead);
}

void QuitSignals::Read()
{
    unsigned char numbers[16];
    ssize_t got = 0;
    while ((got = ::read(mRead, numbers, sizeof numbers)) > 0)
        for (ssize_t i = 0; i < got; ++i)
            Q_EMIT received(int(numbers[i]));
}
