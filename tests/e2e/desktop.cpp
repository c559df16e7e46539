/*
 * Holds the single desktop of the test run and the Desktop methods that sit above each platform's
 * primitives. startDesktop creates the platform's desktop once and keeps it in a function-local
 * static; desktop() hands it out; stopDesktop destroys it. The shared methods build a program's
 * environment from the test's own plus the platform's variables(). They write the OpenAL Soft
 * configuration for sound, poll findWindows and activeWindow until a deadline, split key strings
 * into pressKey calls, and read screenshots back as RGB32 images. Each platform subclass supplies
 * the pure virtual primitives these methods call.
 */
#include "tests/e2e/desktop.h"

#include <cstring>
#include <fstream>
#include <stdexcept>

#include "tests/support/recorded_sound.h"

#ifndef LUMVEXOR_E2E_OTHER_WINDOW
#error "LUMVEXOR_E2E_OTHER_WINDOW must name the program that shows another window"
#endif
#ifndef LUMVEXOR_E2E_EMULATOR
#error "LUMVEXOR_E2E_EMULATOR must name the emulator executable"
#endif

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Function-local static, so it exists from first use; stopDesktop resets it, after which
// startDesktop can start a new one.
std::unique_ptr<Desktop>& started()
{
    static std::unique_ptr<Desktop> instance;
    return instance;
}

// A screenshot written to path, read back; null when none was taken.
QImage loaded(bool taken, const std::filesystem::path& path)
{
    if (!taken) {
        return {};
    }
    QImage image(QString::fromStdString(path.string()));
    // Converting to RGB32 gives callers a single pixel format; a file Qt cannot read stays a null
    // image.
    return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

// --- The desktop of the run ----------------------------------------------------------

void startDesktop(Platform platform, const std::filesystem::path& logFolder)
{
    // A second call does nothing, even with another platform or folder.
    if (started()) {
        return;
    }
    std::filesystem::create_directories(logFolder);
    const std::filesystem::path log = logFolder / "desktop.log";
    // Removes a log left by an earlier run before the platform starts writing to it.
    std::filesystem::remove(log);
    switch (platform) {
    case Platform::X11:
        started() = startX11Desktop(log);
        break;
    case Platform::Wayland:
        started() = startWaylandDesktop(log);
        break;
    case Platform::Windows:
        started() = startWindowsDesktop(log);
        break;
    }
}

void stopDesktop()
{
    started().reset();
}

Desktop& desktop()
{
    // Throws logic_error rather than handing out a null reference.
    if (!started()) {
        throw std::logic_error("the desktop was not started");
    }
    return *started();
}

// --- What both platforms share ---------------------------------------------------

void Desktop::requirePrograms(const std::vector<std::string>& programs)
{
    // Throws on the first missing program, naming it.
    for (const std::string& program : programs) {
        if (!onPath(program)) {
            throw std::runtime_error("the desktop tests need '" + program + "' on the PATH; scripts/setup installs it");
        }
    }
}

std::vector<std::string> Desktop::environment() const
{
    // Each prefix ends in '=', so only that exact name is dropped: "DISPLAY=:0" goes, while
    // "DISPLAYNAME=x" stays, since its first 8 characters are "DISPLAYN".
    static const char* const dropped[] = {
        "DISPLAY=", "WAYLAND_DISPLAY=", "XAUTHORITY=", "QT_QPA_PLATFORM=", "QT_QPA_PLATFORMTHEME=",
        "QT_STYLE_OVERRIDE=", "QT_SCALE_FACTOR=", "QT_SCREEN_SCALE_FACTORS=", "QT_AUTO_SCREEN_SCALE_FACTOR=",
        "QT_ENABLE_HIGHDPI_SCALING=", "QT_FONT_DPI=", "SESSION_MANAGER=", "ALSOFT_CONF=", "XDG_SESSION_TYPE=",
        "XDG_CURRENT_DESKTOP=", "DESKTOP_SESSION=", "SWAYSOCK=", "QT_WAYLAND_DISABLE_WINDOWDECORATION="};
    std::vector<std::string> env;
    for (const std::string& entry : inheritedEnvironment()) {
        bool keep = true;
        for (const char* prefix : dropped) {
            // An entry shorter than a prefix compares unequal and so is kept.
            keep = keep && entry.compare(0, std::strlen(prefix), prefix) != 0;
        }
        if (keep) {
            env.push_back(entry);
        }
    }
    const std::vector<std::string> own = variables();
    // The desktop's own variables are appended after the filtering, so the names dropped above
    // come back only with this desktop's values.
    env.insert(env.end(), own.begin(), own.end());
    return env;
}

std::vector<std::string> Desktop::emulatorCommand() const
{
    return {LUMVEXOR_E2E_EMULATOR};
}

// OpenAL Soft writes what it would play to a WAV file, in real time; its null output
// (no device) where there is to be none.
std::vector<std::string> Desktop::soundOutput(const std::filesystem::path& folder,
                                              const std::filesystem::path& recording, const std::string& channels,
                                              bool device) const
{
    const std::filesystem::path config = folder / "openal.conf";
    std::ofstream out(config);
    if (device) {
        // An empty recording path still gives a device, but its output goes to /dev/null.
        out << lumvexor::test::waveOutputConfiguration(recording.empty() ? "/dev/null" : recording, channels);
    } else {
        out << "[general]\ndrivers = none\n";
    }
    // One NAME=VALUE entry; the config file in folder is rewritten on each call.
    return {"ALSOFT_CONF=" + config.string()};
}

CommandResult Desktop::run(const std::vector<std::string>& argv, Seconds timeout) const
{
    lumvexor::test::RunOptions options;
    options.environment = environment();
    // Standard error of the program goes to the desktop's log; standard output comes back in the
    // result.
    options.errorLog = log_;
    options.timeout = timeout;
    return runProgram(argv, options);
}

Process Desktop::startOtherWindow(const std::string& title, const std::filesystem::path& folder)
{
    Process other =
        Process::start({LUMVEXOR_E2E_OTHER_WINDOW, title}, environment(), folder, folder / "other-window.log");
    // The anchored title must match whole. If no window appears within 5 s, it is neither moved
    // nor activated, and the process is still returned.
    if (const auto window = waitForWindow("^" + title + "$", Seconds(5))) {
        moveWindow(*window, 20, 20); // clear of the emulator's window, which is centred
        activate(*window);
    }
    return other;
}

// --- Windows ---------------------------------------------------------------------

std::optional<Window> Desktop::waitForWindow(const std::string& titlePattern, Seconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    // A do-while loop, so a zero timeout still looks once; later looks come every 50 ms.
    do {
        const std::vector<Window> windows = findWindows(titlePattern);
        if (!windows.empty()) {
            return windows.front();
        }
        sleepFor(Seconds(0.05));
    } while (Clock::now() < deadline);
    return std::nullopt;
}

bool Desktop::waitForNoWindow(const std::string& titlePattern, Seconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    do {
        // True as soon as one look finds no matching window, which may be the first look.
        if (findWindows(titlePattern).empty()) {
            return true;
        }
        sleepFor(Seconds(0.05));
    } while (Clock::now() < deadline);
    return false;
}

bool Desktop::activate(Window window, Seconds timeout)
{
    // The deadline is set before the request, so the wait includes the time the request itself
    // takes.
    const auto deadline = Clock::now() + timeout;
    requestActivation(window);
    while (Clock::now() < deadline) {
        if (activeWindow() == window) {
            // The extra 100 ms after activation is confirmed gives the program time to notice it
            // before keys follow.
            sleepFor(Seconds(0.1)); // let the program see its activation
            return true;
        }
        sleepFor(Seconds(0.05));
    }
    return false;
}

// --- Input -----------------------------------------------------------------------

void Desktop::pressKeys(const std::string& keys)
{
    std::size_t at = 0;
    bool first = true;
    while (at < keys.size()) {
        // find returns npos for the last key, which min turns into the string's end. Runs of
        // spaces give empty pieces, which are skipped.
        const std::size_t end = std::min(keys.find(' ', at), keys.size());
        if (end > at) {
            if (!first) {
                // 60 ms goes between keys, never before the first: "alt+f  Down" presses two keys
                // with one pause.
                sleepFor(Seconds(0.06));
            }
            pressKey(keys.substr(at, end - at));
            first = false;
        }
        at = end + 1;
    }
}

void Desktop::tapKey(const std::string& key, Seconds hold)
{
    keyDown(key);
    sleepFor(hold);
    keyUp(key);
    // Waiting after the release as well makes a default tap take 0.5 s in all.
    sleepFor(hold);
}

void Desktop::click(int x, int y)
{
    moveMouse(x, y);
    // 100 ms between moving and clicking.
    sleepFor(Seconds(0.1));
    clickButton();
}

// --- What a person sees ------------------------------------------------------------

std::string Desktop::messageBoxText(Window box, const std::string&)
{
    // The caption is unused here. The box is brought to the front, Ctrl+C is sent, and after 200
    // ms the clipboard is read.
    activate(box);
    pressKeys("ctrl+c");
    sleepFor(Seconds(0.2));
    return clipboardText();
}

QImage Desktop::screenshotOfWindow(Window window, const std::filesystem::path& path)
{
    return loaded(writeScreenshotOfWindow(window, path), path);
}

QImage Desktop::screenshotOfScreen(const std::filesystem::path& path)
{
    return loaded(writeScreenshot(std::nullopt, path), path);
}

} // namespace e2e
