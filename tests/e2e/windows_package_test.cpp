// What Windows users download, under Wine: the installer runs silently (/S), makes
// its Start-menu entry, which starts the program in its own folder, and an
// uninstaller, the installed program starts, and the uninstaller takes it all away
// again; the zip holds the program alone, with no DLL beside it, and the program in it
// starts. Both hold the games in games\ beside the program, and the README and the
// players' guide, none of whose links leads to a file the package lacks.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "tests/e2e/emulator.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// The one file of the Windows build whose name matches.
fs::path packageFile(const std::string& pattern)
{
    const std::regex name(pattern);
    for (const auto& entry : fs::directory_iterator(LUMVEXOR_E2E_WINDOWS_BUILD)) {
        if (std::regex_match(entry.path().filename().string(), name)) {
            return entry.path();
        }
    }
    return {};
}

// The Wine prefix of the run, where the installer puts everything.
fs::path winePrefix()
{
    for (const std::string& entry : desktop().environment()) {
        if (entry.rfind("WINEPREFIX=", 0) == 0) {
            return entry.substr(std::string("WINEPREFIX=").size());
        }
    }
    return {};
}

// Start-menu entries of that name anywhere in the prefix: the one for all users, or
// the one for the user who installed.
std::vector<fs::path> startMenuEntries(const std::string& name)
{
    std::vector<fs::path> found;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(winePrefix() / "drive_c", error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
        const std::string path = it->path().string();
        if (it->path().filename() == name && path.find("Start Menu") != std::string::npos) {
            found.push_back(it->path());
        }
    }
    return found;
}

// Starts a program as the emulator and waits for its main window; then Alt+F4
// must end it with status 0.
void expectStartsAndEnds(Emulator& emulator, const std::string& what)
{
    ASSERT_TRUE(emulator.waitForMainWindow(Seconds(15))) << what << ": no window titled \"" << MainWindowTitle << "\"";
    ASSERT_TRUE(emulator.activate());
    desktop().pressKeys("alt+F4");
    ASSERT_TRUE(emulator.process().waitForExit(Seconds(5))) << what << ": Alt+F4 did not end it";
    EXPECT_EQ(*emulator.process().status(), 0) << what << ": the wait status";
}

// What a player finds beside the program: the games, each the one the release build
// assembled; the README and the players' guide, whose links all lead to files beside
// them; none of the guides for developers, builders and the runner.
void expectPlayersFiles(const fs::path& folder)
{
    int games = 0;
    for (const auto& game : fs::directory_iterator(LUMVEXOR_E2E_GAMES)) {
        if (game.path().extension() != ".ch8") continue;
        ++games;
        const fs::path shipped = folder / "games" / game.path().filename();
        EXPECT_EQ(lumvexor::test::runProgram({"cmp", game.path().string(), shipped.string()}).exitCode, 0)
            << shipped << " is not the game the build assembled";
    }
    EXPECT_GE(games, 5) << "the games in " << LUMVEXOR_E2E_GAMES;
    EXPECT_TRUE(fs::exists(folder / "docs" / "playing.md"));
    for (const char* guide : {"house.md", "building.md", "testing-roms.md"}) {
        EXPECT_FALSE(fs::exists(folder / "docs" / guide)) << guide << " is shipped";
    }
    const auto links = lumvexor::test::runProgram({LUMVEXOR_E2E_CHECK_LINKS, folder.string(),
                                                   (folder / "README.md").string(),
                                                   (folder / "docs" / "playing.md").string()});
    EXPECT_EQ(links.exitCode, 0) << links.output;
}

// The text, where a shortcut (.lnk) holds it as one of its strings, as it holds its
// working folder: a count of UTF-16 characters, then the characters (Wine counts a
// terminating NUL too); empty where it does not.
std::string shortcutHolds(const fs::path& shortcut, const std::string& text)
{
    std::ifstream in(shortcut, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string wide;
    for (char c : text) {
        wide += c;
        wide += '\0';
    }
    for (auto at = bytes.find(wide); at != std::string::npos; at = bytes.find(wide, at + 1)) {
        if (at >= 2) {
            const auto count = static_cast<std::size_t>(static_cast<unsigned char>(bytes[at - 2]) |
                                                        static_cast<unsigned char>(bytes[at - 1]) << 8);
            if (count == text.size() || count == text.size() + 1) {
                return text;
            }
        }
    }
    return "";
}

template <typename Check>
bool waitUntil(Seconds timeout, Check check)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!check()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        sleepFor(Seconds(0.2));
    }
    return true;
}

class WindowsPackage : public Scenario {
protected:
    void SetUp() override
    {
        if (desktop().platform() != Platform::Windows) {
            GTEST_SKIP() << "the Windows packages are tried under Wine only";
        }
        Scenario::SetUp();
    }
};

TEST_F(WindowsPackage, TheInstallerInstallsSilentlyAndTheUninstallerRemovesIt)
{
    const fs::path installer = packageFile(R"(lumvexor-.*-windows-x64\.exe)");
    ASSERT_FALSE(installer.empty()) << "no installer in " << LUMVEXOR_E2E_WINDOWS_BUILD;
    const fs::path folder = winePrefix() / "drive_c" / "Program Files" / "Lumvexor";
    ASSERT_FALSE(fs::exists(folder)) << "installed before the installer ran";

    const CommandResult install = desktop().run({"wine", installer.string(), "/S"}, Seconds(120));
    ASSERT_EQ(install.exitCode, 0) << "the installer, silent";
    for (const char* file : {"lumvexor.exe", "README.md", "LICENSE", "Uninstall.exe"}) {
        EXPECT_TRUE(fs::exists(folder / file)) << folder / file;
    }
    EXPECT_EQ(startMenuEntries("Lumvexor.lnk").size(), 1u) << "the Start-menu entry";
    expectPlayersFiles(folder);
    // The entry starts the program in its folder, where games\ is.
    for (const fs::path& shortcut : startMenuEntries("Lumvexor.lnk")) {
        EXPECT_EQ(shortcutHolds(shortcut, "C:\\Program Files\\Lumvexor"), "C:\\Program Files\\Lumvexor")
            << shortcut << " names no working folder C:\\Program Files\\Lumvexor";
    }

    Emulator& installed = startEmulator({.environment = {}, .soundChannels = "stereo", .recordSound = false,
                                         .audioDevice = true,
                                         .command = {"wine", "C:\\Program Files\\Lumvexor\\lumvexor.exe"}});
    expectStartsAndEnds(installed, "the installed program");

    // The uninstaller copies itself away and goes on from there: what it leaves is
    // waited for.
    const CommandResult uninstall = desktop().run({"wine", (folder / "Uninstall.exe").string(), "/S"}, Seconds(60));
    EXPECT_EQ(uninstall.exitCode, 0) << "the uninstaller, silent";
    EXPECT_TRUE(waitUntil(Seconds(30), [&] { return !fs::exists(folder / "lumvexor.exe"); }))
        << "the program is still installed";
    EXPECT_TRUE(waitUntil(Seconds(10), [&] { return startMenuEntries("Lumvexor.lnk").empty(); }))
        << "the Start-menu entry is still there";
}

TEST_F(WindowsPackage, TheZipHoldsOneProgramWithNoDllAndItStarts)
{
    const fs::path zip = packageFile(R"(lumvexor-.*-windows-x64\.zip)");
    ASSERT_FALSE(zip.empty()) << "no zip in " << LUMVEXOR_E2E_WINDOWS_BUILD;
    const fs::path unpacked = folder() / "unpacked";
    fs::create_directories(unpacked);
    lumvexor::test::RunOptions options;
    options.folder = unpacked;
    ASSERT_EQ(lumvexor::test::runProgram({"cmake", "-E", "tar", "xf", zip.string()}, options).exitCode, 0)
        << "unpacking " << zip;

    std::vector<std::string> programs;
    fs::path program;
    for (const auto& entry : fs::recursive_directory_iterator(unpacked)) {
        const std::string extension = entry.path().extension().string();
        if (extension == ".exe" || extension == ".dll") {
            programs.push_back(entry.path().filename().string());
            program = entry.path();
        }
    }
    ASSERT_EQ(programs, std::vector<std::string>{"lumvexor.exe"}) << "the programs and libraries in the zip";
    for (const char* file : {"README.md", "LICENSE"}) {
        EXPECT_TRUE(fs::exists(program.parent_path() / file)) << file << " beside the program";
    }
    expectPlayersFiles(program.parent_path());
    // Linked statically: it asks for the system's own libraries only, none of the
    // compiler's.
    const CommandResult imports = lumvexor::test::runProgram({"x86_64-w64-mingw32-objdump", "-p", program.string()});
    ASSERT_EQ(imports.exitCode, 0);
    for (const char* library : {"libstdc++", "libgcc", "libwinpthread"}) {
        EXPECT_EQ(imports.output.find(library), std::string::npos) << program << " needs " << library;
    }

    Emulator& unzipped = startEmulator({.environment = {}, .soundChannels = "stereo", .recordSound = false,
                                        .audioDevice = true, .command = {"wine", program.string()}});
    expectStartsAndEnds(unzipped, "the program from the zip");
}

} // namespace
} // namespace e2e
