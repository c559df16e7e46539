#pragma once

// The retraces of the display under a window on X11, through the Present extension:
// the X server tells of the next retrace (a completed PresentNotifyMSC) on a
// connection of our own, so Qt's event loop never takes these events.

#include <cstdint>
#include <memory>

#include "toolkit/common/frame_pace.h"

namespace toolkit::qt {

class X11Retraces {
public:
    // Nothing where the X server cannot be reached or offers no Present.
    static std::unique_ptr<X11Retraces> open(std::uint32_t window);
    ~X11Retraces();
    X11Retraces(const X11Retraces&) = delete;
    X11Retraces& operator=(const X11Retraces&) = delete;

    // Waits for the window's next retrace, asked for now; false at the deadline.
    bool waitForRetrace(pacing::Clock::time_point deadline);
    // Sends what Qt asked of the X server for the picture at once: Qt would otherwise
    // send it only when its event loop next runs, after the flip's sleep.
    void afterPicture();

private:
    struct Connection;
    explicit X11Retraces(std::unique_ptr<Connection> connection);
    void takeEvents(bool& retraced);

    std::unique_ptr<Connection> connection_;
};

} // namespace toolkit::qt
