/*
 * Waits for input on one descriptor until an absolute deadline, working out the time left before
 * each ppoll so that an interrupted wait resumes without running past the deadline.
 */
#include "frontends/qt/readable.h"

#include <poll.h>

#include <cerrno>
#include <ctime>

namespace toolkit::qt {

bool waitUntilReadable(int descriptor, pacing::Clock::time_point deadline)
{
    while (true) {
        const auto left = deadline - pacing::Clock::now();
        if (left <= pacing::Clock::duration::zero()) {
            return false;
        }
        const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        const timespec timeout{static_cast<time_t>(nanoseconds / 1'000'000'000),
                               static_cast<long>(nanoseconds % 1'000'000'000)};
        pollfd socket{descriptor, POLLIN, 0};
        // A result of zero means the timeout ran out; the next pass then finds no time left and
        // returns false.
        const int ready = ::ppoll(&socket, 1, &timeout, nullptr);
        if (ready > 0) {
            // An error or hangup without POLLIN counts as failure.
            return (socket.revents & POLLIN) != 0;
        }
        if (ready < 0 && errno != EINTR) {
            return false;
        }
    }
}

} // namespace toolkit::qt
