#pragma once

// Any platform of Qt's other than X11 and Wayland: offscreen, on which the tests run
// the toolkit, minimal, vnc, a frame buffer. The keys are those of the key events
// that reach the main window between slices; no retrace is told of, so the flip
// puts each picture on at once and keeps the pace by the clock alone.

#include <memory>

#include "frontends/qt/window_system.h"

namespace toolkit::qt {

class OtherWindowSystem final : public WindowSystem {
public:
    OtherWindowSystem();
    ~OtherWindowSystem() override;
    OtherWindowSystem(const OtherWindowSystem&) = delete;
    OtherWindowSystem& operator=(const OtherWindowSystem&) = delete;

    void startKeyboard() override;
    bool readKeys(keys::KeySnapshot& snapshot) override;
    void releaseKeyboard() override;

    void openRetraces(QWidget&) override {}
    void closeRetraces() override {}
    bool waitForRetrace(pacing::Clock::time_point) override { return false; }
    bool beforePicture() override { return true; }
    void afterPicture() override {}

private:
    class KeyWatcher;
    keys::KeySnapshot held_{}; // from the key events
    std::unique_ptr<KeyWatcher> watcher_;
};

} // namespace toolkit::qt
