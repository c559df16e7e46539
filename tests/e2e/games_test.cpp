// The games as a player who installed the package meets them: the program installed
// under a prefix of its own, started as its desktop entry starts it (in the folder
// that the entry's Path= names, read from the installed entry), File > Open ROM
// image... opens on the games, and a game named in the requester shows its title.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/e2e/emulator.h"
#include "tests/support/process.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

class InstalledGames : public Scenario {
protected:
    void SetUp() override
    {
        if (desktop().platform() != Platform::X11) {
            GTEST_SKIP() << "the installed games are tried on the X11 desktop";
        }
        Scenario::SetUp();
    }
};

// The value of a key of the installed entry's group, or empty.
std::string entryValue(const fs::path& entry, const std::string& key)
{
    std::ifstream in(entry);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key + "=", 0) == 0) {
            return line.substr(key.size() + 1);
        }
    }
    return "";
}

TEST_F(InstalledGames, TheInstalledEntryStartsTheEmulatorWhereTheRequesterOpensOnTheGames)
{
    const fs::path prefix = folder() / "installed";
    lumvexor::test::RunOptions options;
    options.timeout = Seconds(60);
    const auto install =
        lumvexor::test::runProgram({"cmake", "--install", LUMVEXOR_E2E_BUILD, "--prefix", prefix.string()}, options);
    ASSERT_EQ(install.exitCode, 0) << install.output;

    const fs::path entry = prefix / "share" / "applications" / (std::string(LUMVEXOR_E2E_APP_ID) + ".desktop");
    const fs::path working = entryValue(entry, "Path");
    ASSERT_FALSE(working.empty()) << entry << " has no Path=";
    ASSERT_TRUE(fs::exists(working / "games" / "paddles.ch8")) << working << " holds no games/paddles.ch8";
    EXPECT_EQ(entryValue(entry, "Exec"), "lumvexor");

    // The title of Paddles, as the machine draws it and then waits for V.
    const Cells title = cellsOf(machinePictureOfRom(working / "games" / "paddles.ch8", 20000));
    Emulator& emulator = startEmulatorIn(working, {.environment = {}, .soundChannels = "stereo",
                                                   .recordSound = false, .audioDevice = true,
                                                   .command = {(prefix / "games" / "lumvexor").string()}});
    ASSERT_TRUE(emulator.waitForMainWindow());
    emulator.openRomByKeys();
    ASSERT_TRUE(waitForRequester()) << "Alt+F, Enter: no requester";
    ASSERT_TRUE(chooseInRequester("paddles.ch8")) << "the requester did not close on Enter";
    EXPECT_EQ(waitForPicture(emulator, "paddles-title", title, Seconds(5)), "") << "the title of Paddles";
}

} // namespace
} // namespace e2e
