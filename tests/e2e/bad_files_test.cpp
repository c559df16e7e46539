// Files that cannot be read, chosen through the real requester: a FIFO, and a ROM
// image removed before Reset game. Each is reported, and the emulator goes on.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/e2e/emulator.h"
#include "tests/e2e/picture.h"

namespace e2e {
namespace {

const char* const Caption = "Lumvexor issue detected";
const char* const Text = "The selected file does not exist anymore or is not accessable.";

void expectReported(const std::string& when)
{
    const auto text = messageBoxText(Caption);
    ASSERT_TRUE(text) << when << ": no message box titled \"" << Caption << "\"";
    EXPECT_NE(text->find(Text), std::string::npos) << when << ": the box reads " << *text;
    EXPECT_TRUE(dismissMessageBox(Caption)) << when << ": Enter did not dismiss the box";
}

class BadFiles : public Scenario {};

TEST_F(BadFiles, AFifoIsReportedAndTheEmulatorGoesOn)
{
    const std::filesystem::path fifo = cwd() / "pipe.ch8";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    Emulator& emulator = startEmulator();
    ASSERT_TRUE(emulator.waitForMainWindow());
    ASSERT_TRUE(emulator.openRom(fifo));
    expectReported("Open of a FIFO");
    EXPECT_TRUE(emulator.process().running());
    // Nothing loaded: black, without the splash.
    EXPECT_EQ(waitForPicture(emulator, "black", emptyCells(64, 32)), "");
    // Still answering its menus: Reset game tries the same path again.
    emulator.resetGame();
    expectReported("Reset game of a FIFO");
    EXPECT_TRUE(emulator.process().running());
    EXPECT_EQ(desktop().findWindows(exactTitle(MainWindowTitle)).size(), 1u);
}

class BadFilesAfterIbmLogo : public IbmLogoScenario {};

TEST_F(BadFilesAfterIbmLogo, AFileRemovedBeforeResetIsReportedAndTheEmulatorGoesOn)
{
    const std::filesystem::path rom = cwd() / "gone.ch8";
    std::filesystem::copy_file(ibmLogoRom(), rom);
    Emulator& emulator = startEmulator();
    ASSERT_TRUE(emulator.waitForMainWindow());
    ASSERT_TRUE(emulator.openRom(rom));
    ASSERT_EQ(waitForPicture(emulator, "logo", logo()), "");

    std::filesystem::remove(rom);
    emulator.resetGame();
    expectReported("Reset game of a removed file");
    EXPECT_TRUE(emulator.process().running());
    EXPECT_EQ(waitForPicture(emulator, "black", emptyCells(64, 32)), "");

    // And it still opens what it can read.
    EXPECT_EQ(openIbmLogo(emulator, "logo-again"), "");
}

} // namespace
} // namespace e2e
