#pragma once

// The sender's side of the IDE's socket in plain POSIX calls: where the running program listens,
// whether that folder can be trusted, and one exchange of a message for its answer. kestrel-send
// and a second start of the program (which hands its documents over) use it; it needs no Qt.
#include <chrono>
#include <string>
#include <string_view>

namespace IdeSocket {

using Clock = std::chrono::steady_clock;
// A deadline that never comes.
inline constexpr Clock::time_point Never = Clock::time_point::max();

// The user's runtime folder: XDG_RUNTIME_DIR, or <temporary folder>/runtime-<user name> without it.
std::string RuntimeFolder();
// <runtime folder>/<bundle identifier>.<user id>/ide-requests
std::string SocketPath(std::string_view bundleIdentifier = KESTREL_BUNDLE_IDENTIFIER);
// The folder part of a socket path.
std::string FolderOf(const std::string& socketPath);

// Empty when folder is a real folder (not a link) of this user that no one else can write to;
// otherwise why it is not. Anything listening in another folder may be someone else's program.
std::string CheckPrivateFolder(const std::string& folder);

// A connected socket, closed with the object.
class Connection final
{
public:
    Connection() = default;
    explicit Connection(int fd) : mFd(fd) {}
    Connection(Connection&& other) noexcept : mFd(other.mFd) { other.mFd = -1; }
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    bool IsOpen() const { return mFd >= 0; }
    int Fd() const { return mFd; }

private:
    int mFd = -1;
};

enum class Reached {
    Connected,
    NotListening, // no socket file, or none answered before the deadline
    NotPrivate,   // the socket, its folder or the program listening is not this user's: nothing was sent
    Failed,       // the connection could not be made for another reason
};

// Connects to the program listening at socketPath, after checking its folder and the socket file,
// and then who listens: Connected only to a program of this user. A refused connection
// (nothing listens yet, or the queue of waiting connections is full) is tried again until the
// deadline, for as long as the socket file exists. *why says what went wrong otherwise.
Reached Connect(const std::string& socketPath, Clock::time_point deadline, Connection* connection, std::string* why);

enum class Exchanged {
    Answered,   // *answer holds the answer's payload
    NotWritten, // the message could not be handed over
    Unreadable, // what came back is not a frame
    NoAnswer,   // the connection closed, or the deadline passed, before a whole answer came
};

// Sends one whole frame and waits until the deadline for the one answer frame.
Exchanged Exchange(const Connection& connection, std::string_view frame, Clock::time_point deadline,
                   std::string* answer);

} // namespace IdeSocket
