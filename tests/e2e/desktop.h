#pragma once

// The desktop the end-to-end tests run on, one for the whole run: on X11 a virtual X
// server with a small window manager, on Wayland a headless compositor, on Windows
// the X11 desktop with Wine on it; the programs started on it, and the ways a person
// acts on it (keys, mouse, window commands) and sees it (screenshots, window titles).
// The scenarios reach it through desktop(). The platform underneath is chosen once,
// at the start: each does what is virtual here in its own way (x11_desktop.cpp,
// wayland_desktop.cpp, windows_desktop.cpp); desktop.cpp holds what they share.

#include <QImage>

#include <array>
#include <filesystem>
#include <memory>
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

enum class Platform { X11, Wayland, Windows };

struct Geometry {
    int x = 0; // absolute position of the client area's top-left corner
    int y = 0;
    int width = 0;
    int height = 0;
};

class Desktop {
public:
    static constexpr int Width = 1280;
    static constexpr int Height = 1024;

    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;
    virtual ~Desktop() = default;

    virtual Platform platform() const = 0;
    // One line: what runs underneath ("X server :1 with openbox").
    virtual std::string description() const = 0;
    // Whether a mouse can be moved and clicked (not on Wayland).
    virtual bool hasMouse() const = 0;

    // The environment for a program on this desktop: the test's own, with the
    // variables that name this desktop set and those that would steer Qt elsewhere
    // removed.
    std::vector<std::string> environment() const;
    // The emulator as this desktop starts it: the program, and on Windows the program
    // under Wine.
    virtual std::vector<std::string> emulatorCommand() const;
    // A file's path as the emulator and its requester name it: the same path, or on
    // Windows the one under Wine's drive Z:.
    virtual std::string emulatorPath(const std::filesystem::path& path) const { return path.string(); }
    // Where the emulator's sound goes: what it plays written to `recording` as a WAV
    // file, as an output of these channels ("mono", "stereo") would play it; nothing
    // written where `recording` is empty; no audio device at all where `device` is
    // false. Returns the NAME=VALUE entries that set it up; its files go in folder.
    virtual std::vector<std::string> soundOutput(const std::filesystem::path& folder,
                                                 const std::filesystem::path& recording,
                                                 const std::string& channels, bool device) const;
    // Whether a recording keeps time with the clock, so that the time between two
    // sounds in it is the time between them as played.
    virtual bool recordsInRealTime() const { return true; }
    // Runs a program on the desktop to its end, at most timeout long; its standard
    // output is returned, its standard error goes to the desktop's log.
    CommandResult run(const std::vector<std::string>& argv, Seconds timeout = Seconds(10)) const;
    // A small window of another program, titled title, in the top-left corner of the
    // screen and in front.
    Process startOtherWindow(const std::string& title, const std::filesystem::path& folder);

    // --- Windows -----------------------------------------------------------------

    // Windows by title (an extended regular expression), visible ones only.
    virtual std::vector<Window> findWindows(const std::string& titlePattern) = 0;
    // The visible windows of a process: on X11 also its open menus, which are windows
    // of their own there.
    virtual std::vector<Window> windowsOfProcess(pid_t pid) = 0;
    std::optional<Window> waitForWindow(const std::string& titlePattern, Seconds timeout);
    bool waitForNoWindow(const std::string& titlePattern, Seconds timeout);
    virtual std::string windowTitle(Window window) = 0;
    // What the desktop matches the window to a desktop entry by: its Wayland app_id,
    // or the class in its X11 WM_CLASS.
    virtual std::string windowClass(Window window) = 0;
    virtual std::optional<Geometry> windowGeometry(Window window) = 0;
    // The window manager's frame around a client: left, right, top, bottom; nothing
    // where the desktop draws none.
    virtual std::optional<std::array<int, 4>> frameExtents(Window window) = 0;
    // A property of an X11 window as xprop prints it, whole, in the given xprop format
    // ("8s" for strings, "32c" for numbers); empty when it cannot be read, and on
    // Wayland, whose windows have no such properties.
    virtual std::string windowProperty(Window window, const std::string& property, const std::string& format) = 0;

    virtual Window activeWindow() = 0;
    // Asks the window manager to bring the window to the front; true once it is active.
    bool activate(Window window, Seconds timeout = Seconds(3));
    virtual void resizeWindow(Window window, int width, int height) = 0;
    // The window's top-left corner to (x, y) of the screen.
    virtual void moveWindow(Window window, int x, int y) = 0;
    // The keyboard layout ("us", "de"); false where the desktop cannot set one.
    virtual bool setKeyboardLayout(const std::string&) { return false; }

    // --- Input -------------------------------------------------------------------

    // Keys by X key name, by physical position on a US keyboard: "alt+f", "Return",
    // "v"; several separated by spaces are pressed in turn. They go to whatever has
    // the focus.
    void pressKeys(const std::string& keys);
    virtual void keyDown(const std::string& key) = 0;
    virtual void keyUp(const std::string& key) = 0;
    // Whether the emulator learns of a key let go while another window had the
    // keyboard. Wine does not: it learns of keys that went down meanwhile when its
    // window comes back, not of those that went up.
    virtual bool tellsKeysLetGoElsewhere() const { return true; }
    // A key held for a while, as a person presses it, and then left up as long: long
    // enough that a program busy on a loaded machine handles its press, its release
    // and the next key's press in different frames. (Where keys come from events
    // between frames, a release and a press of another key for the same keypad key
    // in one frame read as that keypad key held throughout.)
    void tapKey(const std::string& key, Seconds hold = Seconds(0.25));
    virtual void typeText(const std::string& text) = 0;
    virtual void moveMouse(int x, int y) = 0;
    // The mouse moved to (x, y) of the screen, and its left button clicked there.
    void click(int x, int y);

    // --- What a person sees ------------------------------------------------------

    // Screenshots, kept as PNG files at path and read back; null when none was taken.
    QImage screenshotOfWindow(Window window, const std::filesystem::path& path);
    QImage screenshotOfScreen(const std::filesystem::path& path);
    // Text on the clipboard (what a person would paste), empty when there is none.
    virtual std::string clipboardText() = 0;
    // The text of a message box with this caption, as the box copies it to the
    // clipboard (Ctrl+C); on Windows as the system holds it, where Wine's boxes copy
    // nothing.
    virtual std::string messageBoxText(Window box, const std::string& caption);

    // The moments, in seconds of the display server's own clock, at which new
    // pictures of the window reached it during `duration` from now: on X11 the
    // drawing that another client sees (Damage events) within `area` of the window (x
    // and y from the window's top-left corner), drawing less than 2 ms apart being one
    // picture put on in pieces; on Wayland the commits of the window's surface that
    // carry a new buffer, as the compositor receives them.
    virtual std::vector<double> pictureTimes(Window window, const Geometry& area, Seconds duration) = 0;
    // The display's refresh rate, and where the desktop can change it (the
    // compositor's headless output takes any mode; Xvfb's retraces come at 60 Hz), a
    // new one.
    virtual int refreshRate() = 0;
    virtual bool setRefreshRate(int hertz) = 0;

protected:
    // log collects the output of the programs on the desktop.
    explicit Desktop(const std::filesystem::path& log) : log_(log) {}

    // NAME=VALUE entries that put a program on this desktop.
    virtual std::vector<std::string> variables() const = 0;
    // Asks for the window to be brought to the front, without waiting.
    virtual void requestActivation(Window window) = 0;
    // One key combination, "alt+f".
    virtual void pressKey(const std::string& combination) = 0;
    // The left button clicked where the mouse is.
    virtual void clickButton() = 0;
    // The whole screen, or the area of it, written as a PNG file; false on failure.
    virtual bool writeScreenshot(const std::optional<Geometry>& area, const std::filesystem::path& path) = 0;
    virtual bool writeScreenshotOfWindow(Window window, const std::filesystem::path& path) = 0;

    // Throws unless each program is on the PATH.
    static void requirePrograms(const std::vector<std::string>& programs);

    const std::filesystem::path log_;
};

// Starts the desktop of the run, once, with its log in logFolder; throws with the
// reason when something essential is missing.
void startDesktop(Platform platform, const std::filesystem::path& logFolder);
void stopDesktop();
// The desktop started; throws when there is none.
Desktop& desktop();

// Each platform starts its display server and what it needs with it; throws with the
// reason when something essential is missing.
std::unique_ptr<Desktop> startX11Desktop(const std::filesystem::path& log);
std::unique_ptr<Desktop> startWaylandDesktop(const std::filesystem::path& log);
std::unique_ptr<Desktop> startWindowsDesktop(const std::filesystem::path& log);

} // namespace e2e
