// The Help menu's two commands and File > Exit, by keys: Website... hands the maker's
// page to the system's browser (here a stand-in that writes down what it was given),
// About... tells who made the emulator, Exit ends it with status 0. And a message box
// in the middle of a step: the greeting of 0010 holds the machine until it is closed.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "tests/e2e/emulator.h"
#include "tests/e2e/picture.h"

namespace e2e {
namespace {

constexpr const char* Website = "https://www.quorvane.net/downloads/emulation/chip-8-emulator";

// A browser that writes its arguments to `written`, first on the PATH as xdg-open,
// which both Qt and Wine hand web addresses to on a desktop they do not know.
std::string browserStandIn(const std::filesystem::path& folder, const std::filesystem::path& written)
{
    const std::filesystem::path bin = folder / "bin";
    std::filesystem::create_directories(bin);
    const std::filesystem::path browser = bin / "xdg-open";
    std::ofstream(browser) << "#!/bin/sh\necho \"$@\" >> '" << written.string() << "'\n";
    ::chmod(browser.c_str(), 0755);
    const char* path = std::getenv("PATH");
    return "PATH=" + bin.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin");
}

std::string contents(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class Menus : public Scenario {};

TEST_F(Menus, WebsiteOpensThePageAboutSaysWhoExitEndsWithStatusZero)
{
    const std::filesystem::path opened = folder() / "opened.txt";
    Emulator& emulator = startEmulator({.environment = {browserStandIn(folder(), opened), "BROWSER", "DEFAULT_BROWSER"},
                                        .soundChannels = "stereo", .recordSound = false});
    ASSERT_TRUE(emulator.waitForMainWindow());

    emulator.menuByKeys("alt+h", {});
    const auto deadline = std::chrono::steady_clock::now() + Seconds(10);
    while (contents(opened).find(Website) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        sleepFor(Seconds(0.1));
    }
    EXPECT_NE(contents(opened).find(Website), std::string::npos)
        << "Help > Website... gave the browser: \"" << contents(opened) << "\"";
    EXPECT_TRUE(emulator.process().running());

    emulator.menuByKeys("alt+h", {"Down"});
    const auto about = messageBoxText("About Lumvexor");
    ASSERT_TRUE(about) << "Help > About...: no message box titled \"About Lumvexor\"";
    EXPECT_NE(about->find("Quorvane 2011-2016"), std::string::npos) << *about;
    EXPECT_NE(about->find("www.quorvane.net"), std::string::npos) << *about;
    EXPECT_TRUE(dismissMessageBox("About Lumvexor"));

    emulator.exitByKeys();
    ASSERT_TRUE(emulator.process().waitForExit(Seconds(5))) << "File > Exit did not end the emulator";
    EXPECT_EQ(*emulator.process().status(), 0) << "the wait status";
}

class Greeting : public Scenario {};

TEST_F(Greeting, TheBoxOf0010HoldsTheMachineInTheMiddleOfAStep)
{
    // The glyph of 1, a pause of about half a second, 0010 (64 x 32 again, which
    // clears the picture, and the greeting), then the glyph of 2, and a jump to itself.
    writeBytes(cwd() / "greeting.ch8", romOf({0x6A01, 0xFA29, 0x6005, 0x6105, 0xD015, 0x6B1E, 0xFB15, // 200
                                              0x0010, 0x6A02, 0xFA29, 0xD015, 0x1216}));                // 20E
    // The same up to the greeting, there a jump to itself: the picture it holds.
    writeBytes(folder() / "first.ch8", romOf({0x6A01, 0xFA29, 0x6005, 0x6105, 0xD015, 0x6B1E, 0xFB15, 0x120E}));
    const Cells one = cellsOf(machinePictureOfRom(folder() / "first.ch8", 1000));
    const Cells two = cellsOf(machinePictureOfRom(cwd() / "greeting.ch8", 1000));

    Emulator& emulator = startEmulator({.environment = {}, .soundChannels = "stereo", .recordSound = false});
    ASSERT_TRUE(emulator.waitForMainWindow());
    ASSERT_TRUE(emulator.openRom(cwd() / "greeting.ch8"));
    const auto text = messageBoxText("VuzeZizezer", Seconds(5));
    ASSERT_TRUE(text) << "no greeting titled \"VuzeZizezer\"";
    EXPECT_NE(text->find("WHO deactivated megachip?!"), std::string::npos) << *text;
    // The step that switched the mode has not ended: no frame since the glyph of 1.
    // The box is moved off the emulator's window, which it would hide in part.
    if (const auto box = desktop().waitForWindow(exactTitle("VuzeZizezer"), Seconds(1))) {
        desktop().moveWindow(*box, 0, 0);
    }
    sleepFor(Seconds(0.5));
    EXPECT_EQ(waitForPicture(emulator, "held", one, Seconds(0.5)), "") << "while the greeting is open";
    ASSERT_TRUE(dismissMessageBox("VuzeZizezer"));
    EXPECT_EQ(waitForPicture(emulator, "after", two), "") << "after the greeting";
    emulator.exitByKeys();
    ASSERT_TRUE(emulator.process().waitForExit(Seconds(5)));
    EXPECT_EQ(*emulator.process().status(), 0) << "the wait status";
}

} // namespace
} // namespace e2e
