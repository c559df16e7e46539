#pragma once

// The desktop the end-to-end tests run on, one for the whole run: on X11 a virtual X
// server with a small window manager, on Wayland a headless compositor; the programs
// started on it, and the ways a person acts on it (keys, mouse, window commands) and
// sees it (screenshots, window titles). The scenarios use only what this header
// offers; the platform underneath is chosen once, at the start.

#include <QImage>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace e2e {

using lumvexor::test::CommandResult;
using lumvexor::test::inheritedEnvironment;
using lumvexor::test::nobody;
using lumvexor::test::onPath;
using lumvexor::test::Process;
using lumvexor::test::runProgram;
using lumvexor::test::Seconds;
using lumvexor::test::sleepFor;

using Window = unsigned long; // an X window id, or the compositor's id of a window

enum class Platform { X11, Wayland };

// Runs a program on the desktop to its end, at most timeout long; its standard
// output is returned, its standard error goes to the desktop's log.
CommandResult run(const std::vector<std::string>& argv, Seconds timeout = Seconds(10));

class Desktop {
public:
    static constexpr int Width = 1280;
    static constexpr int Height = 1024;

    // Starts it once; throws with the reason when something essential is missing.
    static void start(Platform platform, const std::filesystem::path& logFolder);
    static void stop();
    static Platform platform();
    // One line: what runs underneath ("X server :1 with openbox").
    static std::string description();
    // The environment for a program on this desktop: the test's own, with the
    // variables that name this desktop set and those that would steer Qt elsewhere
    // removed.
    static std::vector<std::string> environment();
    // Whether a mouse can be moved and clicked (not on Wayland).
    static bool hasMouse();
};

struct Geometry {
    int x = 0; // absolute position of the client area's top-left corner
    int y = 0;
    int width = 0;
    int height = 0;
};

// Windows by title (an extended regular expression), visible ones only.
std::vector<Window> findWindows(const std::string& titlePattern);
// The visible windows of a process: on X11 also its open menus, which are windows
// of their own there.
std::vector<Window> windowsOfProcess(pid_t pid);
std::optional<Window> waitForWindow(const std::string& titlePattern, Seconds timeout);
bool waitForNoWindow(const std::string& titlePattern, Seconds timeout);
std::string windowTitle(Window window);
// What the desktop matches the window to a desktop entry by: its Wayland app_id, or
// the class in its X11 WM_CLASS.
std::string windowClass(Window window);
std::optional<Geometry> windowGeometry(Window window);
// The window manager's frame around a client: left, right, top, bottom; nothing
// where the desktop draws none.
std::optional<std::array<int, 4>> frameExtents(Window window);
// A property of an X11 window as xprop prints it, whole, in the given xprop format
// ("8s" for strings, "32c" for numbers); empty when it cannot be read, and on
// Wayland, whose windows have no such properties.
std::string windowProperty(Window window, const std::string& property, const std::string& format);

Window activeWindow();
// Asks the window manager to bring the window to the front; true once it is active.
bool activate(Window window, Seconds timeout = Seconds(3));

// A small window of another program, titled title, in the top-left corner of the
// screen and in front.
Process startOtherWindow(const std::string& title, const std::filesystem::path& folder);

// Keys by X key name, by physical position on a US keyboard: "alt+f", "Return", "v";
// several separated by spaces are pressed in turn. They go to whatever has the focus.
void pressKeys(const std::string& keys);
void keyDown(const std::string& key);
void keyUp(const std::string& key);
// A key held for a while, as a person presses it, and then left up as long: long
// enough that a program busy on a loaded machine handles its press, its release and
// the next key's press in different frames. (Where keys come from events between
// frames, a release and a press of another key for the same keypad key in one
// frame read as that keypad key held throughout.)
void tapKey(const std::string& key, Seconds hold = Seconds(0.25));
void typeText(const std::string& text);
void moveMouse(int x, int y);
void click(int x, int y);
void resizeWindow(Window window, int width, int height);

// Screenshots, kept as PNG files at path and read back.
QImage screenshotOfWindow(Window window, const std::filesystem::path& path);
QImage screenshotOfScreen(const std::filesystem::path& path);

// Text on the clipboard (what a person would paste), empty when there is none.
std::string clipboardText();

// --- What a person sees over time --------------------------------------------------

// The moments, in seconds of the display server's own clock, at which new pictures of
// the window reached it during `duration` from now: on X11 the drawing that another
// client sees (Damage events) within `area` of the window (x and y from the window's
// top-left corner), drawing less than 2 ms apart being one picture put on in pieces;
// on Wayland the commits of the window's surface that carry a new buffer, as the
// compositor receives them.
std::vector<double> pictureTimes(Window window, const Geometry& area, Seconds duration);
// The display's refresh rate, and where the desktop can change it (the compositor's
// headless output takes any mode; Xvfb's retraces come at 60 Hz), a new one.
int refreshRate();
bool setRefreshRate(int hertz);

} // namespace e2e
