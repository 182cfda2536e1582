#include "app/QuitSignals.h"

#include <QSocketNotifier>

#include <array>
#include <atomic>
#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 3> Handled = {SIGTERM, SIGINT, SIGHUP};

// Shared with the handler, which may run on any thread and may touch nothing else: lock-free
// atomics are safe to use there.
std::atomic<int> writeEnd{-1};
std::atomic<int> firstCaught{0};
// Handlers between their look at writeEnd and their write: the pipe is closed only once none is.
std::atomic<int> handlersWriting{0};
static_assert(std::atomic<int>::is_always_lock_free);

void onSignal(int signal)
{
    const int saved = errno;
    int none = 0;
    firstCaught.compare_exchange_strong(none, signal);
    handlersWriting.fetch_add(1);
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe already holds a signal the loop has not read: this one changes nothing.
    if (const int fd = writeEnd.load(); fd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(fd, &number, 1);
    }
    handlersWriting.fetch_sub(1);
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent)
{
    int ends[2] = {-1, -1};
    if (writeEnd.load() >= 0 || ::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    mRead = ends[0];
    firstCaught.store(0);
    writeEnd.store(ends[1]);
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
    // A handler still running on another thread must not write to a descriptor that has been
    // closed, and maybe handed out again for another file: it is taken away first, and closed
    // once no handler can still hold it.
    const int fd = writeEnd.exchange(-1);
    while (handlersWriting.load() != 0) {
    }
    ::close(fd);
    ::close(mRead);
}

int QuitSignals::Caught()
{
    return firstCaught.load();
}

void QuitSignals::Read()
{
    unsigned char numbers[16];
    ssize_t got = 0;
    while ((got = ::read(mRead, numbers, sizeof numbers)) > 0)
        for (ssize_t i = 0; i < got; ++i)
            Q_EMIT received(int(numbers[i]));
}
