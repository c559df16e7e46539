// The Wayland desktop: sway, a wlroots compositor, on its headless back end, with
// every window floating and undecorated; windows found and activated through its
// IPC (swaymsg), keys sent by a virtual keyboard of our own, screenshots by grim,
// the clipboard read by wl-paste, pictures counted in its protocol log. There is no
// mouse.
//
// sway will not run as root: when the tests run as root, the compositor runs as the
// user nobody, in a runtime folder of its own (mode 0700) that holds its sockets;
// the programs on the desktop reach it by the socket's path.
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fstream>
#include <map>
#include <regex>
#include <stdexcept>
#include <utility>

#include "tests/e2e/desktop.h"
#include "tests/support/scratch_folder.h"

#ifndef LUMVEXOR_E2E_VIRTUAL_KEYBOARD
#error "LUMVEXOR_E2E_VIRTUAL_KEYBOARD must name the virtual keyboard program"
#endif

namespace e2e {

namespace {

using lumvexor::test::ScratchFolder;

using Clock = std::chrono::steady_clock;

// Floating windows keep the size they ask for and are centred, as on a desktop with
// a stacking window manager; no borders, so a window's area is its client area.
// Alt+F4 asks the focused window to close, as most desktops do.
constexpr const char* Configuration = R"(output HEADLESS-1 resolution 1280x1024 position 0 0
default_border none
default_floating_border none
for_window [app_id=".*"] floating enable
for_window [title=".*"] floating enable
focus_follows_mouse no
focus_on_window_activation focus
xwayland disable
bindsym Mod1+F4 kill
)";

// A window of the compositor's tree.
struct View {
    Window id = 0;
    std::string title;
    std::string appId;
    pid_t pid = 0;
    bool focused = false;
    Geometry area;
};

void collectViews(const QJsonObject& node, std::vector<View>& views)
{
    const int pid = node.value("pid").toInt(0);
    if (pid > 0) {
        const QJsonObject rect = node.value("rect").toObject();
        const QJsonObject inner = node.value("window_rect").toObject();
        views.push_back({static_cast<Window>(node.value("id").toInteger()), node.value("name").toString().toStdString(),
                         node.value("app_id").toString().toStdString(), pid, node.value("focused").toBool(),
                         Geometry{rect.value("x").toInt() + inner.value("x").toInt(),
                                  rect.value("y").toInt() + inner.value("y").toInt(), inner.value("width").toInt(),
                                  inner.value("height").toInt()}});
    }
    for (const char* children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue child : node.value(children).toArray()) {
            collectViews(child.toObject(), views);
        }
    }
}

class WaylandDesktop final : public Desktop {
public:
    explicit WaylandDesktop(const std::filesystem::path& log);
    ~WaylandDesktop() override;

    Platform platform() const override { return Platform::Wayland; }
    std::string description() const override { return "sway on its headless back end, at " + socket_.string(); }
    std::vector<std::string> variables() const override
    {
        return {"WAYLAND_DISPLAY=" + socket_.string(), "QT_QPA_PLATFORM=wayland",
                "XDG_RUNTIME_DIR=" + clientRuntime_.path().string(), "SWAYSOCK=" + ipcSocket_.string()};
    }
    bool hasMouse() const override { return false; }

    std::vector<Window> findWindows(const std::string& titlePattern) override
    {
        const std::regex pattern(titlePattern, std::regex::extended);
        std::vector<Window> found;
        for (const View& view : views()) {
            if (std::regex_search(view.title, pattern)) {
                found.push_back(view.id);
            }
        }
        return found;
    }
    std::vector<Window> windowsOfProcess(pid_t pid) override
    {
        std::vector<Window> found;
        for (const View& view : views()) {
            if (view.pid == pid) {
                found.push_back(view.id);
            }
        }
        return found;
    }
    std::string windowTitle(Window window) override
    {
        const auto view = find(window);
        return view ? view->title : std::string();
    }
    std::string windowClass(Window window) override
    {
        const auto view = find(window);
        return view ? view->appId : std::string();
    }
    std::optional<Geometry> windowGeometry(Window window) override
    {
        const auto view = find(window);
        return view ? std::optional<Geometry>(view->area) : std::nullopt;
    }
    std::optional<std::array<int, 4>> frameExtents(Window) override { return std::nullopt; }
    std::string windowProperty(Window, const std::string&, const std::string&) override { return {}; }
    Window activeWindow() override
    {
        for (const View& view : views()) {
            if (view.focused) {
                return view.id;
            }
        }
        return 0;
    }
    void requestActivation(Window window) override { command("[con_id=" + std::to_string(window) + "] focus"); }

    void pressKey(const std::string& combination) override { type("key " + combination); }
    void keyDown(const std::string& key) override { type("down " + key); }
    void keyUp(const std::string& key) override { type("up " + key); }
    void typeText(const std::string& text) override { type("type " + text); }
    void moveMouse(int, int) override { throw std::logic_error("the Wayland desktop has no mouse"); }
    void clickButton() override { throw std::logic_error("the Wayland desktop has no mouse"); }
    void resizeWindow(Window window, int width, int height) override
    {
        command("[con_id=" + std::to_string(window) + "] resize set width " + std::to_string(width) + " px height " +
                std::to_string(height) + " px");
    }
    void moveWindow(Window window, int x, int y) override
    {
        command("[con_id=" + std::to_string(window) + "] move position " + std::to_string(x) + " px " +
                std::to_string(y) + " px");
    }

    bool writeScreenshot(const std::optional<Geometry>& area, const std::filesystem::path& path) override
    {
        std::vector<std::string> argv = {"grim"};
        if (area) {
            argv.insert(argv.end(), {"-g", std::to_string(area->x) + "," + std::to_string(area->y) + " " +
                                               std::to_string(area->width) + "x" + std::to_string(area->height)});
        }
        argv.push_back(path.string());
        return run(argv).exitCode == 0;
    }
    bool writeScreenshotOfWindow(Window window, const std::filesystem::path& path) override
    {
        const auto area = windowGeometry(window);
        return area && writeScreenshot(area, path);
    }
    std::string clipboardText() override
    {
        const CommandResult result = run({"wl-paste", "--no-newline"}, Seconds(3));
        return result.exitCode == 0 ? result.output : std::string();
    }

    std::vector<double> pictureTimes(Window window, const Geometry& area, Seconds duration) override;
    int refreshRate() override { return refreshRate_; }
    bool setRefreshRate(int hertz) override;

private:
    void command(const std::string& text) { run({"swaymsg", text}); }
    std::vector<View> views() const;
    std::optional<View> find(Window window) const
    {
        for (const View& view : views()) {
            if (view.id == window) {
                return view;
            }
        }
        return std::nullopt;
    }
    // One command to the virtual keyboard; returns once the compositor has it.
    void type(const std::string& line)
    {
        keyboard_.send(line);
        const auto answer = keyboard_.readLine(Seconds(30));
        if (answer != "ok") {
            throw std::runtime_error("the virtual keyboard did not take '" + line +
                                     "': " + answer.value_or("no answer"));
        }
    }

    std::filesystem::path protocolLog_; // every request the compositor receives
    int refreshRate_ = 60;
    // Removed with what they hold when the desktop goes (also when it fails to
    // start). The compositor's, with its sockets, in /tmp whatever TMPDIR says: the
    // user nobody must be able to reach it.
    ScratchFolder runtime_{"lumvexor-compositor", "/tmp"};
    ScratchFolder clientRuntime_{"lumvexor-desktop-programs"}; // the programs' on the desktop
    std::filesystem::path socket_;
    std::filesystem::path ipcSocket_;
    Process compositor_;
    Process keyboard_;
};

WaylandDesktop::WaylandDesktop(const std::filesystem::path& log) : Desktop(log)
{
    requirePrograms({"sway", "swaymsg", "grim", "wl-paste"});
    const std::filesystem::path& runtime = runtime_.path();
    ipcSocket_ = runtime / "sway-ipc.sock";
    std::ofstream(runtime / "config") << Configuration;

    Process::Options options;
    if (::geteuid() == 0) {
        options.user = nobody();
        if (!options.user) {
            throw std::runtime_error("sway will not run as root, and there is no user nobody to run it as");
        }
        for (const auto& path : {runtime, runtime / "config"}) {
            if (::chown(path.c_str(), options.user->uid, options.user->gid) != 0) {
                throw std::runtime_error("the compositor's folder cannot be given to nobody");
            }
        }
    }
    // libwayland writes every request the compositor receives, with the time it came,
    // to the compositor's log: what the pacing scenarios count pictures by.
    const char* path = std::getenv("PATH");
    protocolLog_ = log_.parent_path() / "compositor.log";
    compositor_ = Process::start({"sway", "--config", (runtime / "config").string()},
                                 {"PATH=" + std::string(path ? path : "/usr/bin:/bin"), "HOME=" + runtime.string(),
                                  "XDG_RUNTIME_DIR=" + runtime.string(), "XDG_CONFIG_HOME=" + runtime.string(),
                                  "SWAYSOCK=" + ipcSocket_.string(), "WLR_BACKENDS=headless",
                                  "WLR_HEADLESS_OUTPUTS=1", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman",
                                  "WAYLAND_DEBUG=server"},
                                 runtime, protocolLog_, options);

    // Ready once its display socket is there and its IPC answers.
    const auto deadline = Clock::now() + Seconds(15);
    while (Clock::now() < deadline && compositor_.running()) {
        for (const auto& entry : std::filesystem::directory_iterator(runtime)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("wayland-") && !name.ends_with(".lock")) {
                socket_ = entry.path();
            }
        }
        if (!socket_.empty() && run({"swaymsg", "-t", "get_version"}).exitCode == 0) {
            break;
        }
        sleepFor(Seconds(0.05));
    }
    if (socket_.empty() || !compositor_.running()) {
        throw std::runtime_error("the compositor did not start; see " + protocolLog_.string());
    }

    // Started once for the whole run, so that the seat has its keyboard before any
    // program starts: a program learns of a keyboard only when it connects or when
    // the seat gains one, and then misses the keys that made the seat gain it.
    Process::Options talk;
    talk.talk = true;
    keyboard_ = Process::start({LUMVEXOR_E2E_VIRTUAL_KEYBOARD}, environment(), {}, log_, talk);
    if (keyboard_.readLine(Seconds(10)) != "ready") {
        throw std::runtime_error("the virtual keyboard did not start; see " + log_.string());
    }
}

WaylandDesktop::~WaylandDesktop()
{
    keyboard_.stop(); // lets go of every key it holds
    compositor_.stop();
}

std::vector<View> WaylandDesktop::views() const
{
    const CommandResult tree = run({"swaymsg", "--raw", "-t", "get_tree"});
    std::vector<View> result;
    if (tree.exitCode == 0) {
        collectViews(QJsonDocument::fromJson(QByteArray::fromStdString(tree.output)).object(), result);
    }
    return result;
}

bool WaylandDesktop::setRefreshRate(int hertz)
{
    command("output HEADLESS-1 mode --custom " + std::to_string(Desktop::Width) + "x" +
            std::to_string(Desktop::Height) + "@" + std::to_string(hertz) + "Hz");
    const CommandResult outputs = run({"swaymsg", "--raw", "-t", "get_outputs"});
    for (const QJsonValue output : QJsonDocument::fromJson(QByteArray::fromStdString(outputs.output)).array()) {
        const int milliHertz = output.toObject().value("current_mode").toObject().value("refresh").toInt();
        if (milliHertz == hertz * 1000) {
            refreshRate_ = hertz;
            return true;
        }
    }
    return false;
}

// The protocol log's lines, as libwayland writes them: the time in milliseconds (a
// 32-bit count of microseconds, so it wraps every 71 minutes), then the request:
//   [3819768.551] wl_surface@9.attach(wl_buffer@31, 0, 0)
//   [3819768.561] wl_surface@9.commit()
// A commit carries a new picture when an attach of a buffer (not nil) came before it;
// a picture is the whole surface. The busiest surface is the window's: nothing else
// draws while a scenario counts.
std::vector<double> WaylandDesktop::pictureTimes(Window, const Geometry&, Seconds duration)
{
    const std::uintmax_t from = std::filesystem::file_size(protocolLog_);
    sleepFor(duration);
    std::ifstream log(protocolLog_);
    log.seekg(static_cast<std::streamoff>(from));
    static const std::regex request(R"(^\[\s*(\d+)\.(\d+)\]\s+wl_surface@(\d+)\.(attach|commit)\((.*)\))");
    constexpr double Wrap = 4294967.296; // milliseconds
    std::map<std::string, bool> attached;
    std::map<std::string, std::vector<double>> pictures;
    double previous = 0;
    double unwrapped = 0;
    std::string line;
    std::smatch match;
    while (std::getline(log, line)) {
        if (!std::regex_search(line, match, request)) {
            continue;
        }
        double at = std::stod(match[1].str()) + std::stod(match[2].str()) / 1000 + unwrapped;
        if (at < previous - Wrap / 2) {
            unwrapped += Wrap;
            at += Wrap;
        }
        previous = at;
        const std::string surface = match[3].str();
        if (match[4] == "attach") {
            attached[surface] = !match[5].str().starts_with("nil");
        } else if (std::exchange(attached[surface], false)) {
            pictures[surface].push_back(at / 1000);
        }
    }
    std::vector<double> busiest;
    for (auto& [surface, times] : pictures) {
        if (times.size() > busiest.size()) {
            busiest = std::move(times);
        }
    }
    return busiest;
}

} // namespace

std::unique_ptr<Desktop> startWaylandDesktop(const std::filesystem::path& log)
{
    return std::make_unique<WaylandDesktop>(log);
}

} // namespace e2e
