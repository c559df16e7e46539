#pragma once

// The retraces of a Wayland compositor, for a window of Qt's: the compositor's frame
// callback says when it has taken the last picture and is ready for the next one.
// The callbacks come on an event queue of our own on Qt's connection, so Qt's event
// loop never takes them; each picture is sent to the compositor the moment it is
// made, so none waits in the process for the next one to replace it, and none is
// sent before the compositor took the one before.

#include <memory>

#include "toolkit/common/frame_pace.h"

class QWindow;

namespace toolkit::qt {

class WaylandRetraces {
public:
    // Nothing where Qt does not run on Wayland.
    static std::unique_ptr<WaylandRetraces> open(QWindow& window);
    ~WaylandRetraces();
    WaylandRetraces(const WaylandRetraces&) = delete;
    WaylandRetraces& operator=(const WaylandRetraces&) = delete;

    // Waits until the compositor has taken the last picture; false at the deadline,
    // and before the first picture.
    bool waitForRetrace(pacing::Clock::time_point deadline);
    // Before putting a picture on: false while the compositor has not taken the last
    // one, which the new one would replace before it was shown (the picture then waits
    // for a later flip); otherwise asks to be told when the compositor takes it.
    bool beforePicture();
    // Sends the picture to the compositor at once.
    void afterPicture();

private:
    struct Connection;
    explicit WaylandRetraces(std::unique_ptr<Connection> connection);

    std::unique_ptr<Connection> connection_;
};

} // namespace toolkit::qt
