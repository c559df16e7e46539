#include "frontends/common/frame_pace.h"

#include <algorithm>

namespace toolkit::pacing {

namespace {

// The end of the frame period that began with the previous flip's end; `now` where
// there is none to keep.
Clock::time_point endOfPeriod(const FramePace& pace, Clock::time_point now)
{
    if (pace.framesPerSecond <= 0 || !pace.previousFlipEnd) {
        return now;
    }
    return std::max(now, *pace.previousFlipEnd + pace.period);
}

} // namespace

void setFrameRate(FramePace& pace, int framesPerSecond)
{
    pace.framesPerSecond = framesPerSecond;
    pace.period = framesPerSecond > 0 ? std::chrono::nanoseconds(1'000'000'000 / (framesPerSecond + 1) + 1)
                                      : Clock::duration{};
}

void setRefreshRate(FramePace& pace, double hertz)
{
    if (!(hertz > 0)) {
        return; // unknown: keep what was assumed
    }
    pace.refresh = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1 / hertz));
}

Clock::time_point retraceDeadline(const FramePace& pace, Clock::time_point now)
{
    const Clock::time_point periodEnd = endOfPeriod(pace, now);
    return pace.retracesTrusted ? periodEnd + pace.refresh : periodEnd;
}

Clock::time_point earliestPicture(const FramePace& pace)
{
    return pace.previousPicture ? *pace.previousPicture + pace.refresh / 2 : Clock::time_point{};
}

Clock::time_point endOfFlip(FramePace& pace, bool atRetrace, Clock::time_point ready)
{
    if (atRetrace) {
        pace.retracesInARow = std::min(pace.retracesInARow + 1, RetracesToTrust);
        pace.retracesTrusted = pace.retracesTrusted || pace.retracesInARow == RetracesToTrust;
    } else {
        pace.retracesInARow = 0;
        pace.retracesTrusted = false;
    }
    // On a display at the frame rate the period has always passed by the retrace:
    // its retraces pace the flips, with no wait of the flip's own.
    const Clock::time_point end = endOfPeriod(pace, ready);
    pace.previousFlipEnd = end;
    return end;
}

} // namespace toolkit::pacing
