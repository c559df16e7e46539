// The millisecond clock and the random bytes.
#include <chrono>
#include <random>

#include "toolkit/desktop_services.h"
#include "toolkit/machine_services.h"

namespace toolkit {

std::int64_t milliseconds()
{
    // steady_clock never goes backwards, but its epoch is unspecified, so only differences between
    // readings mean anything.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int randomByte()
{
    // Seeded once from random_device on the first call.
    static std::mt19937 source{std::random_device{}()};
    static std::uniform_int_distribution<int> byte(0, 255);
    return byte(source);
}

} // namespace toolkit
