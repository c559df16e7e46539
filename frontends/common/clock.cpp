// The millisecond clock that paces the shell's slices.
#include <chrono>

#include "shell/desktop_services.h"

namespace toolkit {

std::int64_t milliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace toolkit
