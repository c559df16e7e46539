#pragma once

// The X11 desktop: a virtual X server with openbox as its window manager; windows
// found, activated and typed into through xdotool, seen through xwininfo and xprop,
// photographed with ImageMagick's import, the clipboard read with xclip; the
// window's drawing seen through the Damage extension; the keyboard's layout set with
// setxkbmap, and keys held by their place on the keyboard, sent as X key codes
// through the test extension. The Windows desktop is the same X server with Wine on
// it (windows_desktop.cpp).

#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/desktop.h"
#include "tests/support/virtual_x_server.h"

namespace e2e {

class X11Desktop : public Desktop {
public:
    explicit X11Desktop(const std::filesystem::path& log);
    ~X11Desktop() override;

    Platform platform() const override { return Platform::X11; }
    std::string description() const override { return "X server " + display_ + " with openbox"; }
    std::vector<std::string> variables() const override;
    bool hasMouse() const override { return true; }

    std::vector<Window> findWindows(const std::string& titlePattern) override;
    std::vector<Window> windowsOfProcess(pid_t pid) override;
    std::string windowTitle(Window window) override;
    std::string windowClass(Window window) override;
    std::optional<Geometry> windowGeometry(Window window) override;
    std::optional<std::array<int, 4>> frameExtents(Window window) override;
    std::string windowProperty(Window window, const std::string& property, const std::string& format) override;
    Window activeWindow() override;
    void requestActivation(Window window) override;

    void pressKey(const std::string& combination) override;
    void keyDown(const std::string& key) override;
    void keyUp(const std::string& key) override;
    void typeText(const std::string& text) override;
    void moveMouse(int x, int y) override;
    void clickButton() override;
    void resizeWindow(Window window, int width, int height) override;
    void moveWindow(Window window, int x, int y) override;
    bool setKeyboardLayout(const std::string& layout) override;

    bool writeScreenshot(const std::optional<Geometry>& area, const std::filesystem::path& path) override;
    bool writeScreenshotOfWindow(Window window, const std::filesystem::path& path) override;
    std::string clipboardText() override;

    std::vector<double> pictureTimes(Window window, const Geometry& area, Seconds duration) override;
    // Xvfb's own retraces, which its Present extension tells of.
    int refreshRate() override { return 60; }
    bool setRefreshRate(int hertz) override { return hertz == 60; }

protected:
    // The key's X key code sent as pressed or let go, where the key is one of the
    // letters and digits, by its place on a US keyboard; false for any other key.
    bool sendKeyCode(const std::string& key, bool down);
    // Keys held stay down, with no repeats, as on a system that reads the keys'
    // state rather than their events.
    void turnAutoRepeatOff();

    std::string display_;

private:
    std::optional<lumvexor::test::VirtualXServer> server_;
    Process windowManager_;
};

} // namespace e2e
