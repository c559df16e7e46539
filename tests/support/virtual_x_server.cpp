/*
 * Starts Xvfb, lets it pick a free display number, and reads that number back through a pipe. The
 * wait ends at the first newline, when the server stops, or after 15 s, whichever comes first;
 * display_ is then set from the number.
 */
#include "tests/support/virtual_x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <stdexcept>

namespace lumvexor::test {

VirtualXServer::VirtualXServer(int width, int height, const std::filesystem::path& log)
{
    // Checked first, so a missing server fails with a clear message before any pipe is made.
    if (!onPath("Xvfb")) {
        throw std::runtime_error("Xvfb is not installed (scripts/setup installs it)");
    }
    // The server picks a free display number itself and writes it to the pipe, whose
    // writing end it inherits.
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        throw std::runtime_error("no pipe for the X server's display number");
    }
    ::fcntl(pipeFds[0], F_SETFD, FD_CLOEXEC);
    // Only the read end was set close-on-exec, so Xvfb inherits the write end under the number
    // given after -displayfd.
    server_ = Process::start({"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0",
                              std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp",
                              "-noreset"},
                             {}, {}, log);
    ::close(pipeFds[1]);
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + Seconds(15);
    // Polls in 50 ms steps so that a server that has died is noticed between reads.
    while (std::chrono::steady_clock::now() < deadline && number.find('\n') == std::string::npos) {
        pollfd fd{pipeFds[0], POLLIN, 0};
        if (::poll(&fd, 1, 50) > 0) {
            char buffer[32];
            const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
            // The parent closed its own copy of the write end, so a read of 0 means the server
            // closed the pipe.
            if (n <= 0) {
                break;
            }
            number.append(buffer, static_cast<std::size_t>(n));
        }
        if (!server_.running()) {
            break;
        }
    }
    ::close(pipeFds[0]);
    // A missing newline means no complete number arrived, whether the time ran out or the server
    // ended.
    if (number.find('\n') == std::string::npos) {
        throw std::runtime_error(log.empty() ? "the X server did not start"
                                             : "the X server did not start; see " + log.string());
    }
    // E.g. "1\n" from the server gives ":1".
    display_ = ":" + number.substr(0, number.find('\n'));
}

} // namespace lumvexor::test
