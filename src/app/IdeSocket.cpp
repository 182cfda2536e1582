/*
 * Reaches the program listening on a Unix stream socket and trades one message for one answer.
 * SocketPath builds the name under RuntimeFolder, Connect examines the folder, the socket file and
 * then the peer's user id, and the Connection it fills goes to Exchange, which writes the frame
 * and reads until IdeWire finds a whole one. The sockets are non-blocking, so waiting for data
 * happens in waitFor. Deadlines are points in time, not durations, so retries and interrupted
 * waits don't extend them.
 */
#include "app/IdeSocket.h"

#include "app/IdeWire.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace IdeSocket {

namespace {

std::string userName()
{
    // The strings in entry point into this buffer, so the name is copied into the returned string
    // before the buffer goes.
    std::vector<char> buffer(16384);
    passwd entry = {};
    passwd* found = nullptr;
    // A user without a passwd entry gives 0 with found left null; such a user gets the numeric id
    // as name.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return std::to_string(::geteuid());
}

std::string withoutTrailingSlashes(std::string path)
{
    // "/run/user/1000//" becomes "/run/user/1000", while a lone "/" stays, since an empty string
    // would no longer name the root.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Milliseconds until the deadline for poll(): -1 waits without end, 0 when it has passed.
int pollTimeout(Clock::time_point deadline)
{
    if (deadline == Never)
        return -1;
    // Rounded up: with 0.4 ms left, rounding down would give poll() 0 and end the wait before the
    // deadline. A deadline already passed is clamped to 0, because a negative timeout would wait
    // without end.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return int(std::clamp<long long>(left, 0, 1 << 30));
}

// Waits until fd is ready for events or the deadline passes.
bool waitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        pollfd entry = {fd, events, 0};
        // The timeout is worked out anew each round, so signals that interrupt poll() don't
        // lengthen the wait. An error or hang-up on fd also counts as ready; the caller's next
        // send or recv then reports it.
        const int ready = ::poll(&entry, 1, pollTimeout(deadline));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

bool exists(const std::string& path)
{
    struct stat info = {};
    // lstat doesn't follow links, so a dangling link exists. A path that can't be examined counts
    // as absent.
    return ::lstat(path.c_str(), &info) == 0;
}

// Empty when the file at socketPath is this user's; otherwise why it is not. A file someone else
// left in the folder (while it was open to others, or as root) may be anyone's program.
std::string checkOwnSocket(const std::string& socketPath)
{
    struct stat info = {};
    if (::lstat(socketPath.c_str(), &info) != 0)
        return "The socket " + socketPath + " cannot be examined: " + std::strerror(errno) + ".";
    if (info.st_uid != ::geteuid())
        return "The socket " + socketPath + " belongs to another user.";
    return {};
}

// Empty when the program at the other end of a connected socket runs as this user; otherwise why
// it does not, or why that cannot be told.
std::string checkOwnPeer(int fd, const std::string& socketPath)
{
    ucred peer = {};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer)
        return "Who listens at " + socketPath + " cannot be told: " + std::strerror(errno) + ".";
    if (peer.uid != ::geteuid())
        return "The program listening at " + socketPath + " runs as another user.";
    return {};
}

} // namespace

std::string RuntimeFolder()
{
    // A variable that is set but empty is treated as unset, here and for TMPDIR.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return withoutTrailingSlashes(runtime);
    const char* temporary = std::getenv("TMPDIR");
    const std::string base = withoutTrailingSlashes(temporary && *temporary ? temporary : "/tmp");
    return base + "/runtime-" + userName();
}

std::string SocketPath(std::string_view bundleIdentifier)
{
    // For user 1000 the last folder is "<bundle identifier>.1000"; that folder, not the runtime
    // folder above it, is what Connect checks.
    return RuntimeFolder() + "/" + std::string(bundleIdentifier) + "." + std::to_string(::geteuid()) + "/ide-requests";
}

std::string FolderOf(const std::string& socketPath)
{
    const std::size_t slash = socketPath.rfind('/');
    // "name" gives ".", "/name" gives "/" and "/a/name" gives "/a".
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : socketPath.substr(0, slash);
}

std::string CheckPrivateFolder(const std::string& folder)
{
    struct stat info = {};
    // lstat describes a link itself rather than its target, so a link to a folder fails the
    // S_ISDIR test below.
    if (::lstat(folder.c_str(), &info) != 0)
        return "The folder " + folder + " cannot be examined: " + std::strerror(errno) + ".";
    if (!S_ISDIR(info.st_mode))
        return folder + " is not a folder.";
    if (info.st_uid != ::geteuid())
        return "The folder " + folder + " belongs to another user.";
    // Write permission alone matters here: mode 0755 passes, 0775 is refused for its group bit.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return "Other users can write to the folder " + folder + ".";
    return {};
}

Connection& Connection::operator=(Connection&& other) noexcept
{
    // Without this test a self-move would close the descriptor and then lose it. The source is
    // left at -1 so that its destructor doesn't close the descriptor now held here.
    if (this != &other) {
        if (mFd >= 0)
            ::close(mFd);
        mFd = other.mFd;
        other.mFd = -1;
    }
    return *this;
}

Connection::~Connection()
{
    if (mFd >= 0)
        ::close(mFd);
}

Reached Connect(const std::string& socketPath, Clock::time_point deadline, Connection* connection, std::string* why)
{
    const std::string folder = FolderOf(socketPath);
    // Comes before the ownership checks, which would report a missing folder or file as NotPrivate
    // instead of NotListening.
    if (!exists(folder) || !exists(socketPath)) {
        *why = "No socket at " + socketPath + ".";
        return Reached::NotListening;
    }
    if (std::string unsafe = CheckPrivateFolder(folder); !unsafe.empty()) {
        *why = std::move(unsafe);
        return Reached::NotPrivate;
    }
    if (std::string foreign = checkOwnSocket(socketPath); !foreign.empty()) {
        *why = std::move(foreign);
        return Reached::NotPrivate;
    }
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // A length equal to the array's size is refused too, because the terminating NUL copied below
    // needs the last byte.
    if (socketPath.size() >= sizeof(address.sun_path)) {
        *why = "The socket path " + socketPath + " is too long.";
        return Reached::Failed;
    }
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);

    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        // Each try uses a fresh socket, closed by its Connection at the end of the round, since a
        // socket whose connect failed can't be relied on for another. Being non-blocking, connect
        // answers EAGAIN at once when the listener's queue is full.
        Connection attempt(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (!attempt.IsOpen()) {
            *why = std::string("No socket could be made: ") + std::strerror(errno) + ".";
            return Reached::Failed;
        }
        if (::connect(attempt.Fd(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
            // The file may have been replaced since it was looked at: who answers decides.
            if (std::string foreign = checkOwnPeer(attempt.Fd(), socketPath); !foreign.empty()) {
                *why = std::move(foreign);
                return Reached::NotPrivate;
            }
            *connection = std::move(attempt);
            return Reached::Connected;
        }
        // Kept now, because the exists call below may overwrite errno before the message is made.
        const int error = errno;
        if (error == ENOENT) {
            *why = "No socket at " + socketPath + ".";
            return Reached::NotListening;
        }
        // Refused: the program is still starting, has just gone, or its queue is full.
        if (error != ECONNREFUSED && error != EAGAIN && error != EINTR) {
            *why = std::string("The connection failed: ") + std::strerror(error) + ".";
            return Reached::Failed;
        }
        // Tested after a try, so even a deadline already passed allows one attempt.
        if (!exists(socketPath) || Clock::now() >= deadline) {
            *why = std::string("The connection was refused: ") + std::strerror(error) + ".";
            return Reached::NotListening;
        }
        // The pauses run 1, 2, 4, 8, 16 and then 20 ms, each cut to the time left.
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - Clock::now()));
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

Exchanged Exchange(const Connection& connection, std::string_view frame, Clock::time_point deadline,
                   std::string* answer)
{
    const int fd = connection.Fd();
    while (!frame.empty()) {
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error; otherwise SIGPIPE would by default
        // end the process. A send may take just part of the frame, hence the loop.
        const ssize_t sent = ::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            frame.remove_prefix(std::size_t(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(fd, POLLOUT, deadline))
            continue;
        return Exchanged::NotWritten;
    }
    std::string buffer;
    char chunk[4096];
    for (;;) {
        // The buffer is examined before each recv, so an answer that arrives whole just before the
        // peer closes still counts as Answered.
        switch (IdeWire::TakeFrame(buffer, answer)) {
        case IdeWire::FrameState::Complete:
            return Exchanged::Answered;
        case IdeWire::FrameState::Malformed:
            return Exchanged::Unreadable;
        case IdeWire::FrameState::Incomplete:
            // Leaves the switch, not the loop, and goes on to read more bytes.
            break;
        }
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got > 0) {
            buffer.append(chunk, std::size_t(got));
            continue;
        }
        // Zero means the peer closed its end; errno says nothing in that case, so it is tested
        // before errno is looked at.
        if (got == 0)
            return Exchanged::NoAnswer;
        if (errno == EINTR)
            continue;
        if ((errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(fd, POLLIN, deadline))
            continue;
        return Exchanged::NoAnswer;
    }
}

} // namespace IdeSocket
