/*
 * Runs an X display through server_, waits for openbox to manage it, and then drives windows
 * mostly by running command-line tools (xdotool, xprop, xwininfo, import, xclip, setxkbmap)
 * through run() and parsing their text output. Single letter and digit keys, keyboard auto-repeat
 * and the timing of drawing instead go straight to the display_ server over a short-lived xcb
 * connection opened for each call. The constructor returns only once a window manager answers on
 * the root window, and the destructor stops that manager before the display goes.
 */
#include "tests/e2e/x11_desktop.h"

#include <poll.h>
#include <unistd.h>

#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>

#include <regex>
#include <sstream>
#include <stdexcept>


namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Base 0 lets the same parser take xdotool's decimal ids and "0x" hexadecimal ones; text that
// starts with no number, or one too large for long, gives nullopt instead of an exception.
std::optional<long> parseNumber(const std::string& text)
{
    try {
        return std::stol(text, nullptr, 0);
    } catch (...) {
        return std::nullopt;
    }
}

// Keeps one id per line that parses as a number and skips every other line, so empty output gives
// an empty list.
std::vector<Window> windowList(const std::string& output)
{
    std::vector<Window> windows;
    std::stringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (const auto id = parseNumber(line)) {
            windows.push_back(static_cast<Window>(*id));
        }
    }
    return windows;
}

// Writes ids in the hexadecimal form passed to xprop, xwininfo and import, e.g. 255 becomes
// "0xff".
std::string hex(Window window)
{
    std::ostringstream out;
    out << "0x" << std::hex << window;
    return out.str();
}

} // namespace

// display_ is set before openbox starts, as variables() reads it. The wait polls every 50 ms for
// up to 15 s until the root window carries _NET_SUPPORTING_WM_CHECK, which a running EWMH window
// manager sets; without that, the window manager did not come up and construction throws.
X11Desktop::X11Desktop(const std::filesystem::path& log) : Desktop(log)
{
    requirePrograms({"Xvfb", "openbox", "xdotool", "import", "xwininfo", "xprop", "xclip", "setxkbmap"});

    server_.emplace(Desktop::Width, Desktop::Height, log_);
    display_ = server_->display();

    windowManager_ = Process::start({"openbox", "--sm-disable"}, environment(), {}, log_);
    const auto wmDeadline = Clock::now() + Seconds(15);
    while (Clock::now() < wmDeadline) {
        const CommandResult check = run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, Seconds(5));
        if (check.output.find("window id") != std::string::npos) {
            return;
        }
        sleepFor(Seconds(0.05));
    }
    throw std::runtime_error("the window manager did not start; see " + log_.string());
}

// The window manager is stopped while its display still exists, and only then is the display
// reset.
X11Desktop::~X11Desktop()
{
    windowManager_.stop();
    server_.reset();
}

// QT_QPA_PLATFORM=xcb makes a Qt program use X11 even where another platform is also available.
std::vector<std::string> X11Desktop::variables() const
{
    return {"DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb"};
}

// --onlyvisible leaves out unmapped windows; the pattern is a regular expression that xdotool
// matches against titles.
std::vector<Window> X11Desktop::findWindows(const std::string& titlePattern)
{
    return windowList(run({"xdotool", "search", "--onlyvisible", "--name", titlePattern}).output);
}

std::vector<Window> X11Desktop::windowsOfProcess(pid_t pid)
{
    return windowList(run({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)}).output);
}

// Takes the second quoted string of WM_CLASS, the class; empty where the property is not set.
std::string X11Desktop::windowClass(Window window)
{
    // WM_CLASS(STRING) = "instance", "class"
    const std::regex pattern(R"re(=\s*"[^"]*",\s*"([^"]*)")re");
    const std::string info = run({"xprop", "-id", hex(window), "WM_CLASS"}).output;
    std::smatch match;
    return std::regex_search(info, match, pattern) ? match[1].str() : std::string();
}

// Returns xprop's raw text in the format given, or empty when xprop fails.
std::string X11Desktop::windowProperty(Window window, const std::string& property, const std::string& format)
{
    // No length limit: an icon holds tens of thousands of numbers.
    const CommandResult info =
        run({"xprop", "-len", "100000000", "-notype", "-id", hex(window), format, property}, Seconds(20));
    return info.exitCode == 0 ? info.output : std::string();
}

// Gives 0 when xdotool prints no number, for instance when no window is active.
Window X11Desktop::activeWindow()
{
    const auto id = parseNumber(run({"xdotool", "getactivewindow"}).output);
    return id ? static_cast<Window>(*id) : 0;
}

void X11Desktop::requestActivation(Window window)
{
    run({"xdotool", "windowactivate", std::to_string(window)});
}

void X11Desktop::pressKey(const std::string& combination)
{
    run({"xdotool", "key", combination});
}

// Letters and digits go as fixed key codes, so the key pressed does not depend on the layout; any
// other name falls back to xdotool's key names.
void X11Desktop::keyDown(const std::string& key)
{
    if (!sendKeyCode(key, true)) {
        run({"xdotool", "keydown", key});
    }
}

void X11Desktop::keyUp(const std::string& key)
{
    if (!sendKeyCode(key, false)) {
        run({"xdotool", "keyup", key});
    }
}

// "--" stops text that begins with '-' from being read as an option; the 15 ms delay between keys
// is why the timeout is raised to 30 s.
void X11Desktop::typeText(const std::string& text)
{
    run({"xdotool", "type", "--delay", "15", "--", text}, Seconds(30));
}

void X11Desktop::moveMouse(int x, int y)
{
    run({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y)});
}

void X11Desktop::clickButton()
{
    run({"xdotool", "click", "1"});
}

void X11Desktop::resizeWindow(Window window, int width, int height)
{
    run({"xdotool", "windowsize", std::to_string(window), std::to_string(width), std::to_string(height)});
}

void X11Desktop::moveWindow(Window window, int x, int y)
{
    run({"xdotool", "windowmove", "--sync", std::to_string(window), std::to_string(x), std::to_string(y)});
}

bool X11Desktop::setKeyboardLayout(const std::string& layout)
{
    return run({"setxkbmap", "-layout", layout}).exitCode == 0;
}

bool X11Desktop::writeScreenshotOfWindow(Window window, const std::filesystem::path& path)
{
    return run({"import", "-silent", "-window", hex(window), "png:" + path.string()}).exitCode == 0;
}

std::string X11Desktop::clipboardText()
{
    const CommandResult result = run({"xclip", "-selection", "clipboard", "-o"}, Seconds(3));
    return result.exitCode == 0 ? result.output : std::string();
}

namespace {

// The Linux key codes of the letters and digits, by their place on a US keyboard;
// an X key code is the Linux one plus 8, whatever the layout.
std::optional<int> linuxKeyCode(const std::string& key)
{
    // Each row's first code follows its place on the keyboard: 'e' is index 2 of row 1, so 16 + 2
    // = 18 and X code 26; '1' gives 2 and X code 10. Upper-case letters and longer names give
    // nullopt.
    static const std::string rows[] = {"1234567890", "qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static const int firsts[] = {2, 16, 30, 44};
    if (key.size() != 1) {
        return std::nullopt;
    }
    for (std::size_t row = 0; row < 4; ++row) {
        if (const auto at = rows[row].find(key[0]); at != std::string::npos) {
            return firsts[row] + static_cast<int>(at);
        }
    }
    return std::nullopt;
}

} // namespace

// Returns false only when the key has no fixed code, which makes the caller use xdotool instead.
bool X11Desktop::sendKeyCode(const std::string& key, bool down)
{
    const auto code = linuxKeyCode(key);
    if (!code) {
        return false;
    }
    xcb_connection_t* x11 = xcb_connect(display_.c_str(), nullptr);
    if (xcb_connection_has_error(x11) == 0) {
        xcb_test_fake_input(x11, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, static_cast<std::uint8_t>(*code + 8),
                            XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        // The GetInputFocus round trip makes the server handle the faked key before the connection
        // closes.
        std::free(xcb_get_input_focus_reply(x11, xcb_get_input_focus(x11), nullptr)); // delivered
    }
    xcb_disconnect(x11);
    return true;
}

// Sets auto-repeat off for the whole X server, with the same round trip to make sure the change
// has taken effect before disconnecting.
void X11Desktop::turnAutoRepeatOff()
{
    xcb_connection_t* x11 = xcb_connect(display_.c_str(), nullptr);
    if (xcb_connection_has_error(x11) == 0) {
        const std::uint32_t off = XCB_AUTO_REPEAT_MODE_OFF;
        xcb_change_keyboard_control(x11, XCB_KB_AUTO_REPEAT_MODE, &off);
        std::free(xcb_get_input_focus_reply(x11, xcb_get_input_focus(x11), nullptr));
    }
    xcb_disconnect(x11);
}

// Strips the newline xdotool prints after the title, along with any carriage returns.
std::string X11Desktop::windowTitle(Window window)
{
    std::string name = run({"xdotool", "getwindowname", std::to_string(window)}).output;
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) {
        name.pop_back();
    }
    return name;
}

// Reads the window's absolute position on the screen and its size from xwininfo's labelled lines;
// a missing field or failed call gives nullopt.
std::optional<Geometry> X11Desktop::windowGeometry(Window window)
{
    const CommandResult info = run({"xwininfo", "-id", hex(window)});
    if (info.exitCode != 0) {
        return std::nullopt;
    }
    auto field = [&](const std::string& label) -> std::optional<int> {
        const std::regex pattern(label + R"(:\s*(-?\d+))");
        std::smatch match;
        if (std::regex_search(info.output, match, pattern)) {
            return std::stoi(match[1]);
        }
        return std::nullopt;
    };
    const auto x = field("Absolute upper-left X");
    const auto y = field("Absolute upper-left Y");
    const auto width = field("Width");
    const auto height = field("Height");
    if (!x || !y || !width || !height) {
        return std::nullopt;
    }
    return Geometry{*x, *y, *width, *height};
}

// EWMH orders the four numbers left, right, top, bottom; nullopt where the window manager has set
// no extents.
std::optional<std::array<int, 4>> X11Desktop::frameExtents(Window window)
{
    const CommandResult info = run({"xprop", "-id", hex(window), "_NET_FRAME_EXTENTS"});
    const std::regex pattern(R"(=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+))");
    std::smatch match;
    if (info.exitCode != 0 || !std::regex_search(info.output, match, pattern)) {
        return std::nullopt;
    }
    return std::array<int, 4>{std::stoi(match[1]), std::stoi(match[2]), std::stoi(match[3]),
                              std::stoi(match[4])};
}

// A crop area goes to import as WIDTHxHEIGHT+X+Y, e.g. 640x320+10+20; with no area the whole root
// window is saved.
bool X11Desktop::writeScreenshot(const std::optional<Geometry>& area, const std::filesystem::path& path)
{
    std::vector<std::string> argv = {"import", "-silent", "-window", "root"};
    if (area) {
        argv.insert(argv.end(), {"-crop", std::to_string(area->width) + "x" + std::to_string(area->height) + "+" +
                                              std::to_string(area->x) + "+" + std::to_string(area->y)});
    }
    argv.push_back("png:" + path.string());
    return run(argv).exitCode == 0;
}

namespace {

// Drawing closer than this is one picture, put on the window in pieces.
constexpr double OnePicture = 0.002;

} // namespace

// Returns the server times, in seconds, of each separate picture drawn on the window where it
// overlaps area, during duration.
std::vector<double> X11Desktop::pictureTimes(Window window, const Geometry& area, Seconds duration)
{
    xcb_connection_t* x11 = xcb_connect(display_.c_str(), nullptr);
    const xcb_query_extension_reply_t* damage =
        xcb_connection_has_error(x11) == 0 ? xcb_get_extension_data(x11, &xcb_damage_id) : nullptr;
    if (damage == nullptr || damage->present == 0) {
        xcb_disconnect(x11);
        throw std::runtime_error("the X server offers no Damage extension");
    }
    // The Damage protocol requires a version query before any other request of the extension.
    std::free(xcb_damage_query_version_reply(x11, xcb_damage_query_version(x11, 1, 1), nullptr));
    // Every rectangle drawn on the window, as it is drawn. The server reports the
    // whole window at once when the watch begins: that is no picture, and comes
    // before the answer to a round trip.
    xcb_damage_create(x11, xcb_generate_id(x11), static_cast<xcb_drawable_t>(window),
                      XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    // Once this round trip has returned, the whole-window report the server sends first has been
    // queued and is thrown away below.
    std::free(xcb_get_input_focus_reply(x11, xcb_get_input_focus(x11), nullptr));
    while (xcb_generic_event_t* event = xcb_poll_for_event(x11)) {
        std::free(event);
    }
    std::vector<double> times;
    double lastDrawn = -1;
    const auto end = Clock::now() + duration;
    // Waits at most 20 ms for input each pass, so the deadline is checked often even when nothing
    // is drawn.
    while (Clock::now() < end && xcb_connection_has_error(x11) == 0) {
        pollfd socket{xcb_get_file_descriptor(x11), POLLIN, 0};
        ::poll(&socket, 1, 20);
        while (xcb_generic_event_t* event = xcb_poll_for_event(x11)) {
            // The top bit of response_type only marks an event sent by a client, so it is masked
            // off before comparing.
            if ((event->response_type & 0x7F) == damage->first_event + XCB_DAMAGE_NOTIFY) {
                const auto* notify = reinterpret_cast<const xcb_damage_notify_event_t*>(event);
                const xcb_rectangle_t& drawn = notify->area;
                // The server's time of the drawing, in milliseconds.
                const double at = notify->timestamp / 1000.0;
                // Rectangles overlap when each starts before the other ends on both axes.
                const bool inArea = drawn.x < area.x + area.width && drawn.x + drawn.width > area.x &&
                                    drawn.y < area.y + area.height && drawn.y + drawn.height > area.y;
                if (inArea) {
                    // lastDrawn moves with every rectangle, so a chain of close ones stays one
                    // picture: drawing at 1.000, 1.001 and 1.005 gives 1.000 and then 1.005, as
                    // 1.001 is within 0.002 of 1.000 and 1.005 is 0.004 after 1.001.
                    if (times.empty() || at - lastDrawn >= OnePicture) {
                        times.push_back(at);
                    }
                    lastDrawn = at;
                }
            }
            std::free(event);
        }
    }
    xcb_disconnect(x11);
    return times;
}

// Returns the plain X11 desktop, without Wine, as a Desktop.
std::unique_ptr<Desktop> startX11Desktop(const std::filesystem::path& log)
{
    return std::make_unique<X11Desktop>(log);
}

} // namespace e2e
