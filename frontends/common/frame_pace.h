#pragma once

// The flip's pace, the same for every display: the picture goes to the display at one
// of its retraces, and then the flip waits until more than the frame period (1/31 s
// at 30 frames a second) has passed since the end of the previous flip. On a 60 Hz
// display that shows about 31 pictures a second, each at a retrace, mostly two
// refreshes apart and now and then one. A display that refreshes at the frame rate
// paces the flips itself: by its next retrace the period has always passed.
//
// Where no retrace comes in time (no way to wait for one, a hidden window whose
// compositor stops its frame callbacks, an X server's one retrace a second for a
// window off screen), the flip puts the picture on at once and keeps the period by
// the clock alone, so the machine runs at the same speed whether it is seen or not.
// Retraces are trusted again once they come at a few flips in a row.

#include <algorithm>
#include <chrono>
#include <concepts>
#include <optional>

namespace toolkit::pacing {

using Clock = std::chrono::steady_clock;

struct FramePace {
    int framesPerSecond = 0; // 0: no pace kept
    Clock::duration period{};
    Clock::duration refresh = std::chrono::nanoseconds(16666667);
    std::optional<Clock::time_point> previousFlipEnd;
    std::optional<Clock::time_point> previousPicture; // when the thread put it on
    bool retracesTrusted = false;
    int retracesInARow = 0;
};

// How many flips in a row must find their retrace before the flip waits for one
// beyond the frame period again.
inline constexpr int RetracesToTrust = 3;

// Sets the frame rate and with it the period: the first nanosecond past
// 1/(framesPerSecond + 1) s, so that a display refreshing at the frame rate is not
// missed by a hair.
void setFrameRate(FramePace& pace, int framesPerSecond);
// The display's refresh rate, as it reports it; the default is 60 Hz.
void setRefreshRate(FramePace& pace, double hertz);

// How long the flip may wait for a retrace before it puts the picture on without one:
// one refresh past the end of the frame period while retraces come, and only to the
// end of the period once they failed (so a missing retrace delays one flip, once).
Clock::time_point retraceDeadline(const FramePace& pace, Clock::time_point now);
// Notes how the picture went on (at a retrace or without one) and returns the moment
// the flip ends: the end of the frame period, or `ready`, the moment the picture went
// on, when that is later. The next period counts from this moment, so a thread that
// wakes a little late does not slow the pace.
Clock::time_point endOfFlip(FramePace& pace, bool atRetrace, Clock::time_point ready);

// The first moment the next picture may go on at a retrace: half a refresh after the
// previous one went on. A picture that a busy machine put on late, just before the
// next retrace, would otherwise be replaced at once, before the display showed it
// whole.
Clock::time_point earliestPicture(const FramePace& pace);

// What a flip needs of a display: the clock, a wait for its next retrace up to a
// deadline (false when none came by then, or none can come), putting the picture on,
// and a sleep.
template <typename D>
concept Display = requires(D display, Clock::time_point moment) {
    { display.now() } -> std::same_as<Clock::time_point>;
    { display.waitForRetrace(moment) } -> std::same_as<bool>;
    display.present();
    display.sleepUntil(moment);
};

// One flip: waits for a retrace (a later one when the previous picture went on late,
// close before it), puts the picture on, then keeps the frame period.
template <Display D>
void flip(FramePace& pace, D& display)
{
    Clock::time_point waitBegan = display.now();
    const Clock::time_point deadline = retraceDeadline(pace, waitBegan);
    bool atRetrace = display.waitForRetrace(deadline);
    if (atRetrace && pace.retracesTrusted && display.now() < earliestPicture(pace)) {
        display.sleepUntil(earliestPicture(pace));
        waitBegan = display.now();
        atRetrace = display.waitForRetrace(deadline);
    }
    // When the picture was ready to go on: at the retrace, which comes within a refresh
    // of the wait's beginning, or at the deadline; a thread that woke later than that
    // does not make the flip end later.
    const Clock::time_point ready = std::min(display.now(), atRetrace ? waitBegan + pace.refresh : deadline);
    display.present();
    pace.previousPicture = display.now();
    display.sleepUntil(endOfFlip(pace, atRetrace, ready));
}

} // namespace toolkit::pacing
