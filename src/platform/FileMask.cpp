/*
 * Parses the umask out of the text of /proc/self/status and keeps the first answer, even an empty
 * one, so a later umask() call in the process goes unnoticed.
 */
#include "platform/FileMask.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::optional<mode_t> readFromStatus()
{
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string status;
    char chunk[4096];
    // Reads to end of file; an error other than EINTR also ends the loop, and what arrived is
    // parsed.
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got > 0) {
            status.append(chunk, std::size_t(got));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        break;
    }
    ::close(fd);
    // "Umask:\t0022", one line of many.
    const std::size_t line = status.find("\nUmask:");
    if (line == std::string::npos)
        return std::nullopt;
    std::size_t at = line + 7;
    while (at < status.size() && (status[at] == ' ' || status[at] == '\t'))
        ++at;
    mode_t mask = 0;
    std::size_t digits = 0;
    // Octal, at most four digits: "0022" gives 0, 0, 2, then 2 * 8 + 2 = 18, which is 022.
    for (; at < status.size() && status[at] >= '0' && status[at] <= '7' && digits < 4; ++at, ++digits)
        mask = mode_t(mask * 8 + mode_t(status[at] - '0'));
    if (digits == 0)
        return std::nullopt;
    return mask & 0777;
}

} // namespace

namespace FileMask {

std::optional<mode_t> OfProcess()
{
    static const std::optional<mode_t> mask = readFromStatus();
    return mask;
}

} // namespace FileMask
