// kestrel-send <event id> <path to .app or .ksdoc>
//
// Sends one request to the running Kestrel of this user (the IDE's build scripts run it after
// each build) and waits, however long the job takes, until Kestrel answers. Exit status:
//   0  handled: the job ran and ended well
//   1  not handled: Kestrel refused the request or started no job
//   2  handled, but the job failed or was stopped
//   3  no running Kestrel was reached within 5 seconds, or it went away (or answered
//      something unreadable) before answering; whether the job ran is then unknown
//   4  Kestrel runs but is busy with too many requests; nothing was done, try again later
//  64  wrong arguments
// Kestrel's reason for a status other than 0 is written to standard error.
//
// It runs after every build, so it starts as little as it can: plain sockets and the standard
// library, no Qt.
#include "app/IdeSocket.h"
#include "app/IdeWire.h"

#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

enum ExitStatus { Handled = 0, NotHandled = 1, Failed = 2, NotReached = 3, Busy = 4, Usage = 64 };

constexpr auto ConnectTimeout = std::chrono::seconds(5);

void say(const std::string& text)
{
    std::fprintf(stderr, "kestrel-send: %s\n", text.c_str());
}

int notReached(const std::string& why)
{
    say(why);
    return NotReached;
}

// Kestrel runs in another folder: the path it gets must not depend on ours. Made absolute and
// cleaned by its letters alone ("." and ".." resolved, repeated and final "/" dropped); links are
// left for Kestrel to judge.
std::string absoluteCleanPath(const std::string& path)
{
    std::string whole = path;
    if (whole.empty() || whole.front() != '/') {
        std::vector<char> cwd(4096);
        while (!::getcwd(cwd.data(), cwd.size()) && cwd.size() < (1u << 20))
            cwd.resize(cwd.size() * 2);
        whole = std::string(cwd.data()) + "/" + whole;
    }
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= whole.size()) {
        std::size_t end = whole.find('/', start);
        if (end == std::string::npos)
            end = whole.size();
        const std::string part = whole.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string clean;
    for (const std::string& part : parts)
        clean += "/" + part;
    return clean.empty() ? std::string("/") : clean;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        say("usage: kestrel-send <event id> <path to the application bundle>");
        return Usage;
    }
    const IdeWire::Outcome<std::string> request = IdeWire::EncodeRequest({argv[1], absoluteCleanPath(argv[2])});
    if (!request) {
        say(request.Error);
        return Usage;
    }

    const std::string socketPath = IdeSocket::SocketPath();
    IdeSocket::Connection connection;
    std::string why;
    switch (IdeSocket::Connect(socketPath, IdeSocket::Clock::now() + ConnectTimeout, &connection, &why)) {
    case IdeSocket::Reached::Connected:
        break;
    case IdeSocket::Reached::NotPrivate:
        return notReached("Kestrel's socket is not private, nothing was sent: " + why);
    case IdeSocket::Reached::NotListening:
    case IdeSocket::Reached::Failed:
        return notReached("Kestrel is not running (" + why + ")");
    }
    // The job may take long: the wait for the answer has no time limit.
    std::string payload;
    switch (IdeSocket::Exchange(connection, *request.Value, IdeSocket::Never, &payload)) {
    case IdeSocket::Exchanged::Answered:
        break;
    case IdeSocket::Exchanged::NotWritten:
        return notReached("Kestrel closed the connection before taking the request.");
    case IdeSocket::Exchanged::Unreadable:
        return notReached("Kestrel's answer could not be read.");
    case IdeSocket::Exchanged::NoAnswer:
        return notReached("Kestrel went away before it answered.");
    }
    const IdeWire::Outcome<IdeWire::Answer> answer = IdeWire::DecodeAnswer(payload);
    if (!answer)
        return notReached("Kestrel's answer could not be read: " + answer.Error);
    if (!answer.Value->Message.empty())
        say(answer.Value->Message);
    switch (answer.Value->Status) {
    case IdeStatus::Handled:
        return Handled;
    case IdeStatus::NotHandled:
        return NotHandled;
    case IdeStatus::Failed:
        return Failed;
    case IdeStatus::Busy:
        return Busy;
    }
    return NotReached;
}
