// Which window system the desktop runs on: the one place that asks.
#include "frontends/qt/window_system.h"

#include <QGuiApplication>
#include <QString>
#include <cstdlib>
#include <string_view>

#include "frontends/qt/other/other.h"
#include "frontends/qt/wayland/wayland.h"
#include "frontends/qt/x11/x11.h"

namespace toolkit::qt {

namespace {

// A null pointer and an empty string both count as unset, so `QT_QPA_PLATFORM=` reads as if it
// were not set.
bool isSet(const char* value)
{
    return value != nullptr && *value != '\0';
}

// The window systems that Qt would try, from QT_QPA_PLATFORM: unset, the X server or
// the Wayland compositor, whichever is named; otherwise a list of platforms tried in
// turn, "wayland;xcb", each with options after ':'.
struct Tried {
    bool x11 = true;
    bool wayland = true;
    bool displayless = false; // offscreen, minimal, vnc, eglfs...: no display server needed
};

// For example, "wayland-egl;xcb:foo=1" gives x11 and wayland, while "offscreen" gives displayless
// alone.
Tried triedWindowSystems(const DisplayEnvironment& environment)
{
    Tried tried;
    if (!isSet(environment.platform)) {
        return tried;
    }
    tried.x11 = false;
    tried.wayland = false;
    std::string_view rest = environment.platform;
    while (!rest.empty()) {
        // With no ';' left, `end` is npos and substr takes the rest of the list.
        const std::size_t end = rest.find(';');
        std::string_view entry = rest.substr(0, end);
        entry = entry.substr(0, entry.find(':'));
        if (entry == "xcb") {
            tried.x11 = true;
        } else if (entry.starts_with("wayland")) {
            tried.wayland = true;
        } else if (!entry.empty()) {
            tried.displayless = true;
        }
        // A trailing ';' ends the loop here, as the rest left after it is empty.
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    }
    // For example, ";;" or ":opt" leaves all three false, which counts the same as unset.
    if (!tried.x11 && !tried.wayland && !tried.displayless) { // a list of empty entries names nothing
        tried.x11 = true;
        tried.wayland = true;
    }
    return tried;
}

// Owned here from chooseWindowSystem until releaseWindowSystem resets it.
std::unique_ptr<WindowSystem> chosen;

} // namespace

DisplayEnvironment displayEnvironment()
{
    return {std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY")};
}

std::string missingDisplay(const DisplayEnvironment& environment)
{
#if defined(_WIN32) || defined(__APPLE__)
    (void)environment; // the window system is always there
    return {};
#else
    const Tried tried = triedWindowSystems(environment);
    // One displayless entry is enough to need no display, even beside "xcb" or "wayland" in the
    // same list.
    if (tried.displayless || (tried.x11 && isSet(environment.display)) ||
        (tried.wayland && isSet(environment.waylandDisplay))) {
        return {};
    }
    // Reached only with x11 or wayland tried, so the last case is wayland alone.
    const char* reason = tried.x11 && tried.wayland ? "neither DISPLAY nor WAYLAND_DISPLAY is set"
                         : tried.x11                ? "DISPLAY is not set"
                                                    : "WAYLAND_DISPLAY is not set";
    return std::string("Lumvexor: no display to open a window on (") + reason + ")";
#endif
}

std::string failedDisplay(const DisplayEnvironment& environment)
{
    std::string named;
    // Builds " (A=x, B=y)" from the variables that are set, and leaves out the unset ones.
    const auto name = [&named](const char* variable, const char* value) {
        if (isSet(value)) {
            named += named.empty() ? " (" : ", ";
            named += variable;
            named += '=';
            named += value;
        }
    };
    name("QT_QPA_PLATFORM", environment.platform);
    name("DISPLAY", environment.display);
    name("WAYLAND_DISPLAY", environment.waylandDisplay);
    if (!named.empty()) {
        named += ')';
    }
    return "Lumvexor: cannot open a window: the window system did not start" + named;
}

void prepareWindowSystems(const DisplayEnvironment& environment)
{
    // This includes an unset QT_QPA_PLATFORM, since Qt may then take Wayland.
    if (triedWindowSystems(environment).wayland) {
        leaveDecorationsToCompositor();
    }
}

void chooseWindowSystem()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb")) {
        chosen = X11WindowSystem::open();
    } else if (platform.startsWith(QLatin1String("wayland"))) {
        chosen = WaylandWindowSystem::open();
    }
    // Taken when the platform is neither of the two, or its open() gave nothing.
    if (!chosen) {
        chosen = std::make_unique<OtherWindowSystem>();
    }
}

WindowSystem& windowSystem()
{
    // Static, so a caller gets a working object before the choice and after the release.
    static OtherWindowSystem unchosen;
    return chosen ? *chosen : unchosen;
}

void releaseWindowSystem()
{
    chosen.reset();
}

} // namespace toolkit::qt
