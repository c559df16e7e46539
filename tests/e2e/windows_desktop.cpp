// The Windows desktop: the X11 desktop with Wine on it, in a Wine prefix that the run
// makes for itself (wineboot, once) and a Wine server that stays for the whole run.
// The emulator is the Windows build's lumvexor.exe, started by wine; its windows are
// X windows like any other, found, photographed and typed into as on X11. Keys are
// X key codes with the keyboard's auto-repeat off: Wine would pass each repeat on as
// the key let go and pressed again. Its sound goes through Wine's ALSA driver into
// ALSA's file plugin, set up by an .asoundrc in the emulator's own home folder; Wine's
// PulseAudio driver is off. A message box's text is read by a small Windows program
// of the tests', as Wine's boxes copy nothing to the clipboard.
#include <fstream>
#include <stdexcept>

#include "tests/e2e/x11_desktop.h"
#include "tests/support/scratch_folder.h"

#ifndef LUMVEXOR_E2E_WINDOWS_BUILD
#error "LUMVEXOR_E2E_WINDOWS_BUILD must name the folder of the Windows build"
#endif

namespace e2e {

namespace {

using lumvexor::test::ScratchFolder;

// No Mono and no Gecko (Wine would offer to download them), no menu entries made on
// the Linux desktop for what is installed, no PulseAudio.
constexpr const char* DllOverrides = "mscoree,mshtml=;winemenubuilder.exe=d;winepulse.drv=d";

class WindowsDesktop final : public X11Desktop {
public:
    explicit WindowsDesktop(const std::filesystem::path& log);
    ~WindowsDesktop() override;

    Platform platform() const override { return Platform::Windows; }
    std::string description() const override
    {
        return "Wine on X server " + display_ + " with openbox, prefix " + prefix_.path().string();
    }
    std::vector<std::string> variables() const override;

    std::vector<std::string> emulatorCommand() const override { return {"wine", program("lumvexor.exe")}; }
    std::string emulatorPath(const std::filesystem::path& path) const override;
    std::vector<std::string> soundOutput(const std::filesystem::path& folder, const std::filesystem::path& recording,
                                         const std::string& channels, bool device) const override;
    // ALSA's null device takes what Wine writes as fast as it comes: the recording's
    // clock is Wine's own.
    bool recordsInRealTime() const override { return false; }
    std::string messageBoxText(Window box, const std::string& caption) override;
    bool tellsKeysLetGoElsewhere() const override { return false; }

private:
    static std::string program(const std::string& name) { return LUMVEXOR_E2E_WINDOWS_BUILD "/" + name; }

    ScratchFolder prefix_{"lumvexor-wine"};
    Process server_;
};

WindowsDesktop::WindowsDesktop(const std::filesystem::path& log) : X11Desktop(log)
{
    requirePrograms({"wine", "wineboot", "wineserver"});
    if (std::string(LUMVEXOR_E2E_WINDOWS_BUILD).empty()) {
        throw std::runtime_error("LUMVEXOR_WINDOWS_BUILD names no Windows build: the release preset names "
                                 "build/windows");
    }
    for (const char* name : {"lumvexor.exe", "lumvexor-window-text.exe"}) {
        if (!std::filesystem::exists(program(name))) {
            throw std::runtime_error(program(name) + " is missing: the Windows tests run the Windows build "
                                     "(cmake --preset windows && cmake --build --preset windows)");
        }
    }
    turnAutoRepeatOff();
    const CommandResult boot = run({"wineboot", "--init"}, Seconds(180));
    if (boot.exitCode != 0) {
        throw std::runtime_error("wineboot could not make the Wine prefix " + prefix_.path().string() + "; see " +
                                 log_.string());
    }
    // One server for every program of the run, rather than one started for each, once
    // wineboot's has gone (wineboot does not take to a server that waits for it).
    run({"wineserver", "--wait"}, Seconds(30));
    server_ = Process::start({"wineserver", "--persistent", "--foreground"}, environment(), {}, log_);
}

WindowsDesktop::~WindowsDesktop()
{
    run({"wineserver", "--kill"});
    server_.stop();
}

std::vector<std::string> WindowsDesktop::variables() const
{
    std::vector<std::string> own = X11Desktop::variables();
    own.insert(own.end(), {"WINEPREFIX=" + prefix_.path().string(), "WINEDEBUG=-all",
                           std::string("WINEDLLOVERRIDES=") + DllOverrides});
    return own;
}

std::string WindowsDesktop::emulatorPath(const std::filesystem::path& path) const
{
    std::string windowsPath = "Z:" + std::filesystem::absolute(path).string();
    for (char& c : windowsPath) {
        c = c == '/' ? '\\' : c;
    }
    return windowsPath;
}

std::vector<std::string> WindowsDesktop::soundOutput(const std::filesystem::path& folder,
                                                     const std::filesystem::path& recording,
                                                     const std::string& channels, bool device) const
{
    const std::filesystem::path home = folder / "home";
    std::filesystem::create_directories(home);
    if (!device) {
        // No audio driver at all: Windows without a sound card.
        return {"HOME=" + home.string(), std::string("WINEDLLOVERRIDES=") + DllOverrides + ";winealsa.drv=d"};
    }
    // 16-bit samples in the channels asked for, at the rate Wine plays at; written as
    // a WAV file, and then to the null device.
    std::ofstream(home / ".asoundrc") << "pcm.!default {\n"
                                         "    type plug\n"
                                         "    slave {\n"
                                         "        pcm {\n"
                                         "            type file\n"
                                         "            slave.pcm \"null\"\n"
                                         "            file \""
                                      << (recording.empty() ? std::string("/dev/null") : recording.string())
                                      << "\"\n"
                                         "            format \"wav\"\n"
                                         "        }\n"
                                         "        format S16_LE\n"
                                         "        channels "
                                      << (channels == "mono" ? 1 : 2)
                                      << "\n"
                                         "    }\n"
                                         "}\n";
    return {"HOME=" + home.string()};
}

std::string WindowsDesktop::messageBoxText(Window, const std::string& caption)
{
    const CommandResult text = run({"wine", program("lumvexor-window-text.exe"), caption}, Seconds(10));
    return text.exitCode == 0 ? text.output : std::string();
}

} // namespace

std::unique_ptr<Desktop> startWindowsDesktop(const std::filesystem::path& log)
{
    return std::make_unique<WindowsDesktop>(log);
}

} // namespace e2e
