// Leaving: Exit from the menu, the window's close box and Alt+F4 (the desktop's close
// request) each end the program at once, with exit code 0.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include "tests/e2e/emulator.h"

namespace e2e {
namespace {

// Waits at most 3 s for the emulator to end, then checks for a normal exit with code 0 and that no
// window with the main title is left; `how` labels every failure message.
void expectEndsAtOnceWithCodeZero(Emulator& emulator, const std::string& how)
{
    ASSERT_TRUE(emulator.process().waitForExit(Seconds(3))) << how << " did not end the emulator within 3 s";
    // Reading status() depends on the ASSERT above returning from this function when no exit was
    // seen.
    const int status = *emulator.process().status();
    // WTERMSIG is read only when the process was ended by a signal; otherwise 0 is printed.
    EXPECT_TRUE(WIFEXITED(status)) << how << ": ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    if (WIFEXITED(status)) {
        EXPECT_EQ(WEXITSTATUS(status), 0) << how;
    }
    EXPECT_TRUE(desktop().findWindows(exactTitle(MainWindowTitle)).empty()) << how << ": the window is still there";
}

class Leaving : public Scenario {};

TEST_F(Leaving, ExitFromTheMenu)
{
    // A desktop without a pointer skips the scenario instead of failing it.
    if (!desktop().hasMouse()) {
        GTEST_SKIP() << "this desktop has no mouse";
    }
    Emulator& emulator = startEmulator();
    ASSERT_TRUE(emulator.waitForMainWindow());
    ASSERT_TRUE(emulator.clickMenuItem(0, -1)) << "File, then its last item, Exit, by mouse";
    expectEndsAtOnceWithCodeZero(emulator, "Exit");
}

TEST_F(Leaving, TheWindowsCloseBox)
{
    if (!desktop().hasMouse()) {
        GTEST_SKIP() << "this desktop has no mouse";
    }
    Emulator& emulator = startEmulator();
    ASSERT_TRUE(emulator.waitForMainWindow());
    const auto where = emulator.geometry();
    const auto frame = desktop().frameExtents(emulator.window());
    ASSERT_TRUE(where && frame) << "the window manager put no frame around the window";
    // Element 2 of the frame extents is taken as the title bar's height; more than 8 pixels keeps
    // half of it clearly inside the bar.
    const int titleBar = (*frame)[2];
    ASSERT_GT(titleBar, 8);
    // The close button sits at the right end of the title bar.
    const int x = where->x + where->width + (*frame)[1] - titleBar / 2;
    // Half a bar above the top of the window's contents, the middle of the title bar.
    const int y = where->y - titleBar / 2;
    // Saved before the click, so a failure shows where the button really was.
    desktop().screenshotOfScreen(folder() / "frame.png");
    desktop().click(x, y);
    expectEndsAtOnceWithCodeZero(emulator, "the close box at (" + std::to_string(x) + ", " + std::to_string(y) + ")");
}

TEST_F(Leaving, AltF4)
{
    Emulator& emulator = startEmulator();
    ASSERT_TRUE(emulator.waitForMainWindow());
    // Alt+F4 goes to the focused window, so the emulator is brought to the front first.
    ASSERT_TRUE(emulator.activate());
    desktop().pressKeys("alt+F4");
    expectEndsAtOnceWithCodeZero(emulator, "Alt+F4");
}

} // namespace
} // namespace e2e
