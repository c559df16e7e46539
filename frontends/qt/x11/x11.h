#pragma once

// The desktop on an X server. A poll asks the X server for the keyboard at that moment
// (keyboard.cpp); the Present extension tells of the display's retraces on a
// connection of our own, so Qt's event loop never takes those events (retraces.cpp).

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "frontends/qt/window_system.h"

namespace toolkit::qt {

class X11WindowSystem final : public WindowSystem {
public:
    // Nothing where Qt gives no connection to its X server.
    static std::unique_ptr<X11WindowSystem> open();
    ~X11WindowSystem() override { closeRetraces(); }
    X11WindowSystem(const X11WindowSystem&) = delete;
    X11WindowSystem& operator=(const X11WindowSystem&) = delete;

    void startKeyboard() override;
    bool readKeys(keys::KeySnapshot& snapshot) override;
    void releaseKeyboard() override;

    // Nothing is told of where the X server offers no Present.
    void openRetraces(QWidget& mainWindow) override;
    void closeRetraces() override;
    // Waits for the window's next retrace, asked for now.
    bool waitForRetrace(pacing::Clock::time_point deadline) override;
    // The X server takes every picture in turn: none waits for a later flip.
    bool beforePicture() override { return true; }
    // Sends what Qt asked of the X server for the picture at once: Qt would otherwise
    // send it only when its event loop next runs, after the flip's sleep.
    void afterPicture() override;

private:
    explicit X11WindowSystem(xcb_connection_t* qt) : qt_(qt) {}
    void takeRetraceEvents(bool& retraced);

    xcb_connection_t* qt_; // Qt's connection, which the keyboard is asked on

    // The retraces: a connection of our own, null while none are told of.
    xcb_connection_t* own_ = nullptr;
    xcb_window_t window_ = 0;
    std::uint8_t presentOpcode_ = 0;
    std::uint32_t serial_ = 0;
    // The notification asked for and not yet come: its retrace has not happened.
    std::optional<std::uint32_t> awaited_;
};

} // namespace toolkit::qt
