#pragma once

// A wait for a window system's socket with a deadline to the nanosecond, for the
// flip's wait for a retrace.

#include "frontends/common/frame_pace.h"

namespace toolkit::qt {

// False at the deadline, or when the socket failed.
bool waitUntilReadable(int descriptor, pacing::Clock::time_point deadline);

} // namespace toolkit::qt
