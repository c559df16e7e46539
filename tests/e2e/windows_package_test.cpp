// What Windows users download, under Wine: the installer runs silently (/S), makes
// its Start-menu entry and an uninstaller, the installed program starts, and the
// uninstaller takes it all away again; the zip holds the program alone, with no DLL
// beside it, and the program in it starts.
#include <gtest/gtest.h>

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
