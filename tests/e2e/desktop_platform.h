#pragma once

// What each platform under the end-to-end desktop does in its own way: starting its
// display server, finding windows, sending keys, taking screenshots. desktop.cpp
// holds what they share.

#include <memory>

#include "tests/e2e/desktop.h"

namespace e2e {

class DesktopPlatform {
public:
    virtual ~DesktopPlatform() = default;

    virtual std::string description() const = 0;
    // NAME=VALUE entries that put a program on this desktop.
    virtual std::vector<std::string> variables() const = 0;
    virtual bool hasMouse() const = 0;

    virtual std::vector<Window> findWindows(const std::string& titlePattern) = 0;
    virtual std::vector<Window> windowsOfProcess(pid_t pid) = 0;
    virtual std::string windowTitle(Window window) = 0;
    virtual std::string windowClass(Window window) = 0;
    virtual std::optional<Geometry> windowGeometry(Window window) = 0;
    virtual std::optional<std::array<int, 4>> frameExtents(Window window) = 0;
    virtual std::string windowProperty(Window window, const std::string& property, const std::string& format) = 0;
    virtual Window activeWindow() = 0;
    // Asks for the window to be brought to the front, without waiting.
    virtual void requestActivation(Window window) = 0;

    // One key combination, "alt+f".
    virtual void pressKey(const std::string& combination) = 0;
    virtual void keyDown(const std::string& key) = 0;
    virtual void keyUp(const std::string& key) = 0;
    virtual void typeText(const std::string& text) = 0;
    virtual void moveMouse(int x, int y) = 0;
    virtual void click() = 0;
    virtual void resizeWindow(Window window, int width, int height) = 0;
    // The window's top-left corner to (x, y) of the screen.
    virtual void moveWindow(Window window, int x, int y) = 0;

    // The whole screen, or the area of it, written as a PNG file; false on failure.
    virtual bool screenshot(const std::optional<Geometry>& area, const std::filesystem::path& path) = 0;
    virtual bool screenshotOfWindow(Window window, const std::filesystem::path& path) = 0;
    virtual std::string clipboardText() = 0;

    virtual std::vector<double> pictureTimes(Window window, const Geometry& area, Seconds duration) = 0;
    virtual int refreshRate() = 0;
    virtual bool setRefreshRate(int hertz) = 0;
};

// Each starts its display server and what it needs with it; throws with the reason
// when something essential is missing. log collects their output.
std::unique_ptr<DesktopPlatform> startX11Desktop(const std::filesystem::path& log);
std::unique_ptr<DesktopPlatform> startWaylandDesktop(const std::filesystem::path& log);

// For the platforms: throws unless each program is on the PATH.
void requirePrograms(const std::vector<std::string>& programs);
// The test's own environment without the variables that would steer a program to
// another desktop or style, with `variables` (NAME=VALUE) added.
std::vector<std::string> desktopEnvironment(const std::vector<std::string>& variables);

} // namespace e2e
