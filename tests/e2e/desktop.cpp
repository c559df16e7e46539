#include "tests/e2e/desktop.h"

#include <cstring>
#include <stdexcept>

#include "tests/e2e/desktop_platform.h"

#ifndef LUMVEXOR_E2E_OTHER_WINDOW
#error "LUMVEXOR_E2E_OTHER_WINDOW must name the program that shows another window"
#endif

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

struct Session {
    Platform kind = Platform::X11;
    std::filesystem::path log;
    std::unique_ptr<DesktopPlatform> platform;
};

Session& session()
{
    static Session instance;
    return instance;
}

DesktopPlatform& platform()
{
    if (!session().platform) {
        throw std::logic_error("the desktop was not started");
    }
    return *session().platform;
}

} // namespace

void requirePrograms(const std::vector<std::string>& programs)
{
    for (const std::string& program : programs) {
        if (!onPath(program)) {
            throw std::runtime_error("the desktop tests need '" + program + "' on the PATH; scripts/setup installs it");
        }
    }
}

std::vector<std::string> desktopEnvironment(const std::vector<std::string>& variables)
{
    static const char* const dropped[] = {
        "DISPLAY=", "WAYLAND_DISPLAY=", "XAUTHORITY=", "QT_QPA_PLATFORM=", "QT_QPA_PLATFORMTHEME=",
        "QT_STYLE_OVERRIDE=", "QT_SCALE_FACTOR=", "QT_SCREEN_SCALE_FACTORS=", "QT_AUTO_SCREEN_SCALE_FACTOR=",
        "QT_ENABLE_HIGHDPI_SCALING=", "QT_FONT_DPI=", "SESSION_MANAGER=", "ALSOFT_CONF=", "XDG_SESSION_TYPE=",
        "XDG_CURRENT_DESKTOP=", "DESKTOP_SESSION=", "SWAYSOCK=", "QT_WAYLAND_DISABLE_WINDOWDECORATION="};
    std::vector<std::string> env;
    for (const std::string& entry : inheritedEnvironment()) {
        bool keep = true;
        for (const char* prefix : dropped) {
            keep = keep && entry.compare(0, std::strlen(prefix), prefix) != 0;
        }
        if (keep) {
            env.push_back(entry);
        }
    }
    env.insert(env.end(), variables.begin(), variables.end());
    return env;
}

// --- The desktop -----------------------------------------------------------------

void Desktop::start(Platform kind, const std::filesystem::path& logFolder)
{
    Session& s = session();
    if (s.platform) {
        return;
    }
    std::filesystem::create_directories(logFolder);
    s.log = logFolder / "desktop.log";
    std::filesystem::remove(s.log);
    s.kind = kind;
    s.platform = kind == Platform::X11 ? startX11Desktop(s.log) : startWaylandDesktop(s.log);
}

void Desktop::stop()
{
    session().platform.reset();
}

Platform Desktop::platform()
{
    return session().kind;
}

std::string Desktop::description()
{
    return e2e::platform().description();
}

std::vector<std::string> Desktop::environment()
{
    return desktopEnvironment(e2e::platform().variables());
}

bool Desktop::hasMouse()
{
    return e2e::platform().hasMouse();
}

CommandResult run(const std::vector<std::string>& argv, Seconds timeout)
{
    lumvexor::test::RunOptions options;
    options.environment = Desktop::environment();
    options.errorLog = session().log;
    options.timeout = timeout;
    return runProgram(argv, options);
}

// --- Windows ---------------------------------------------------------------------

std::vector<Window> findWindows(const std::string& titlePattern)
{
    return platform().findWindows(titlePattern);
}

std::vector<Window> windowsOfProcess(pid_t pid)
{
    return platform().windowsOfProcess(pid);
}

std::optional<Window> waitForWindow(const std::string& titlePattern, Seconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    do {
        const std::vector<Window> windows = findWindows(titlePattern);
        if (!windows.empty()) {
            return windows.front();
        }
        sleepFor(Seconds(0.05));
    } while (Clock::now() < deadline);
    return std::nullopt;
}

bool waitForNoWindow(const std::string& titlePattern, Seconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    do {
        if (findWindows(titlePattern).empty()) {
            return true;
        }
        sleepFor(Seconds(0.05));
    } while (Clock::now() < deadline);
    return false;
}

std::string windowTitle(Window window)
{
    return platform().windowTitle(window);
}

std::string windowClass(Window window)
{
    return platform().windowClass(window);
}

std::optional<Geometry> windowGeometry(Window window)
{
    return platform().windowGeometry(window);
}

std::optional<std::array<int, 4>> frameExtents(Window window)
{
    return platform().frameExtents(window);
}

std::string windowProperty(Window window, const std::string& property, const std::string& format)
{
    return platform().windowProperty(window, property, format);
}

Window activeWindow()
{
    return platform().activeWindow();
}

bool activate(Window window, Seconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    platform().requestActivation(window);
    while (Clock::now() < deadline) {
        if (activeWindow() == window) {
            sleepFor(Seconds(0.1)); // let the program see its activation
            return true;
        }
        sleepFor(Seconds(0.05));
    }
    return false;
}

Process startOtherWindow(const std::string& title, const std::filesystem::path& folder)
{
    Process other = Process::start({LUMVEXOR_E2E_OTHER_WINDOW, title}, Desktop::environment(), folder,
                                   folder / "other-window.log");
    if (const auto window = waitForWindow("^" + title + "$", Seconds(5))) {
        platform().moveWindow(*window, 20, 20); // clear of the emulator's window, which is centred
        activate(*window);
    }
    return other;
}

// --- Input -----------------------------------------------------------------------

void pressKeys(const std::string& keys)
{
    std::size_t at = 0;
    bool first = true;
    while (at < keys.size()) {
        const std::size_t end = std::min(keys.find(' ', at), keys.size());
        if (end > at) {
            if (!first) {
                sleepFor(Seconds(0.06));
            }
            platform().pressKey(keys.substr(at, end - at));
            first = false;
        }
        at = end + 1;
    }
}

void keyDown(const std::string& key)
{
    platform().keyDown(key);
}

void keyUp(const std::string& key)
{
    platform().keyUp(key);
}

void tapKey(const std::string& key, Seconds hold)
{
    keyDown(key);
    sleepFor(hold);
    keyUp(key);
    sleepFor(hold);
}

void typeText(const std::string& text)
{
    platform().typeText(text);
}

void moveMouse(int x, int y)
{
    platform().moveMouse(x, y);
}

void click(int x, int y)
{
    moveMouse(x, y);
    sleepFor(Seconds(0.1));
    platform().click();
}

void resizeWindow(Window window, int width, int height)
{
    platform().resizeWindow(window, width, height);
}

// --- What a person sees ------------------------------------------------------------

namespace {

QImage loaded(bool taken, const std::filesystem::path& path)
{
    if (!taken) {
        return {};
    }
    QImage image(QString::fromStdString(path.string()));
    return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

QImage screenshotOfWindow(Window window, const std::filesystem::path& path)
{
    return loaded(platform().screenshotOfWindow(window, path), path);
}

QImage screenshotOfScreen(const std::filesystem::path& path)
{
    return loaded(platform().screenshot(std::nullopt, path), path);
}

std::string clipboardText()
{
    return platform().clipboardText();
}

std::vector<double> pictureTimes(Window window, const Geometry& area, Seconds duration)
{
    return platform().pictureTimes(window, area, duration);
}

int refreshRate()
{
    return platform().refreshRate();
}

bool setRefreshRate(int hertz)
{
    return platform().setRefreshRate(hertz);
}

} // namespace e2e
