// The shell over the scripted toolkit: start-up, the loop's passes and slices, the
// menu commands, and the frames they present.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "core/machine_state.h"
#include "frontends/common/drawing.h"
#include "shell/shell.h"
#include "tests/core/test_machine.h"
#include "tests/scripted/scripted.h"

namespace lumvexor::test {
namespace {

// startUp reads this clock into nextTime. SetUp then moves the clock one past it, so the first
// pass of a fixture test may run a slice.
constexpr int StartClock = 5000;
// A lit machine pixel is drawn in this value; the frame checks compare presented pixels against
// it.
constexpr std::uint32_t White = 0xFFFFFF;

using namespace menu_item;
// The Game speed items "-4", "normal" and "+8".
constexpr int SpeedMinus4 = GameSpeeds[0].id, SpeedNormal = GameSpeeds[4].id, SpeedPlus8 = GameSpeeds[12].id;

// Each test gets a freshly reset script, a started shell and its own scratch folder for ROM
// images.
class ShellTest : public testing::Test {
protected:
    void SetUp() override
    {
        scripted::reset();
        scripted::setClock(StartClock);
        // A fatal failure here ends SetUp, and the test body is then not run.
        ASSERT_TRUE(startUp(*shell));
        scripted::setClock(StartClock + 1);
    }

    // The ASSERT inside this void helper returns from the helper only, so the calling test keeps
    // running after a failed pass.
    void passes(int count)
    {
        for (int k = 0; k < count; ++k) {
            ASSERT_EQ(runPass(*shell), Outcome::Continue);
        }
    }

    // Queues the item, then runs one pass, which handles it. The pass's outcome is returned so
    // that Exit can be told apart from Continue.
    Outcome menu(int id)
    {
        scripted::queueMenuEvent(id);
        return runPass(*shell);
    }

    // A ROM image in the test's own folder, opened through the menu.
    std::string openRom(const std::vector<std::uint8_t>& bytes, const std::string& name = "game.ch8")
    {
        const std::string path = dir.write(name, bytes);
        scripted::queueFileAnswer(path);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(menu(OpenRomImage), Outcome::Continue);
        return path;
    }

    // Joins caption and text with ": ", so one string per box can be compared against expected
    // lines.
    std::vector<std::string> messages() const
    {
        std::vector<std::string> texts;
        for (const scripted::MessageBox& box : scripted::messageBoxes()) {
            texts.push_back(box.caption + ": " + box.text);
        }
        return texts;
    }

    ScratchFolder dir;
    std::unique_ptr<Shell> shell = std::make_unique<Shell>();
};

TEST(ShellStartUp, RunsItsStepsInOrder)
{
    scripted::reset();
    scripted::setClock(777);
    auto shell = std::make_unique<Shell>();
    ASSERT_TRUE(startUp(*shell));

    // The scripted toolkit records each call as a string, and the whole list is compared, so both
    // the steps and their order are checked. The speed items run from -4 to normal with ids 16
    // down to 12, then +1 to +8 with ids 4 to 11.
    const std::vector<std::string> expected = {
        "startScreen", "startKeyboard", "startSound", "loadTone 17720",
        "openMainWindow Lumvexor - Quorvane 2011-2016 512x280 at 100,100", "createMenuBar",
        "menu &File", "menu &File > 1 Open ROM image...", "menu &File > separator", "menu &File > 17 Exit",
        "menu &Game", "menu &Game > 2 Start game", "menu &Game > 3 Reset game", "menu &Game > separator",
        "menu &Game > Game speed", "menu &Game > Game speed > 16 -4", "menu &Game > Game speed > 15 -3",
        "menu &Game > Game speed > 14 -2", "menu &Game > Game speed > 13 -1", "menu &Game > Game speed > 12 normal",
        "menu &Game > Game speed > 4 +1", "menu &Game > Game speed > 5 +2", "menu &Game > Game speed > 6 +3",
        "menu &Game > Game speed > 7 +4", "menu &Game > Game speed > 8 +5", "menu &Game > Game speed > 9 +6",
        "menu &Game > Game speed > 10 +7", "menu &Game > Game speed > 11 +8",
        "menu &Help", "menu &Help > 18 Website...", "menu &Help > 19 About...",
        "openScreen 512x280", "setFrameRate 30"};
    EXPECT_EQ(scripted::calls(), expected);

    // The sprites, in their order of creation.
    EXPECT_EQ(shell->sprites.background, 0);
    EXPECT_EQ(shell->sprites.smallSquare, 1);
    EXPECT_EQ(shell->sprites.largeSquare, 2);
    EXPECT_EQ(shell->sprites.splash, 3) << "the splash picture decodes";

    // nextTime starts at the clock read during start-up, 777 here, and no slice has run yet.
    EXPECT_EQ(shell->nextTime, 777);
    EXPECT_EQ(shell->sliceCount, 0);
    EXPECT_EQ(shell->machine.host.speed, 20);
    EXPECT_EQ(shell->machine.host.bootMode, 1);
    EXPECT_TRUE(shell->machine.host.romPath.empty());
    EXPECT_EQ(shell->machine.state.PC, 0x200);
    // A pause of 20.0 drains over 200 steps. That is 10 slices at normal speed (20 steps), 40 at
    // -4 (5 steps), or 140 then 60 at +8, as the later tests trace.
    EXPECT_EQ(shell->machine.state.delayTimer, 20.0);
    EXPECT_EQ(shell->machine.frameBuffer.columns, 64);
    EXPECT_EQ(readByte(shell->machine.state, 0x201), 0xFF);
    EXPECT_EQ(scripted::flips(), 0);
}

TEST(ShellStartUp, NoWindowEndsWithAFailureStatus)
{
    scripted::reset();
    scripted::setStartFailure("Lumvexor: no display to open a window on");
    testing::internal::CaptureStderr();
    // When services fail to start, the message goes to standard error with a newline and the
    // status is 1. Only startServices was called, so nothing is shut down.
    EXPECT_EQ(runEmulator(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Lumvexor: no display to open a window on\n");
    EXPECT_EQ(scripted::calls(), std::vector<std::string>{"startServices"});

    scripted::reset();
    // A window that does not open still ends with shutDownServices, since services had started.
    scripted::setWindowOpens(false);
    testing::internal::CaptureStderr();
    EXPECT_EQ(runEmulator(), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("window"), std::string::npos);
    EXPECT_EQ(scripted::calls().back(), "shutDownServices");
}

TEST(ShellStartUp, CloseRequestAndExitEndWithStatusZero)
{
    // The close box and the Exit item both end with status 0 after shutting services down, and
    // neither asks anything first.
    for (bool closeBox : {true, false}) {
        scripted::reset();
        scripted::setClock(10);
        if (closeBox) {
            scripted::queueEvent(toolkit::Event::CloseRequest);
        } else {
            scripted::queueMenuEvent(Exit);
        }
        EXPECT_EQ(runEmulator(), 0);
        EXPECT_EQ(scripted::calls().back(), "shutDownServices");
        EXPECT_TRUE(scripted::messageBoxes().empty()) << "nothing is asked";
    }
}

TEST_F(ShellTest, NoStepWithinTheFirstMillisecond)
{
    // Putting the clock back to nextTime means no time has passed, so each pass only flips a
    // frame.
    scripted::setClock(StartClock);
    passes(3);
    EXPECT_EQ(shell->sliceCount, 0);
    EXPECT_EQ(shell->machine.state.delayTimer, 20.0);
    EXPECT_EQ(scripted::flips(), 3) << "a frame is drawn all the same";
}

TEST_F(ShellTest, EverySliceRunsExactlySpeedSteps)
{
    openRom({0x12, 0x00}); // a program that never switches the display mode
    // Speeds -4, normal and +8 give 5, 20 and 140 steps. Four slices each show the count holds on
    // every slice, not only the first after the change.
    for (const auto& [item, speed] : {std::pair{SpeedMinus4, 5}, std::pair{SpeedNormal, 20}, std::pair{SpeedPlus8, 140}}) {
        ASSERT_EQ(menu(item), Outcome::Continue);
        for (int slice = 0; slice < 4; ++slice) {
            const int flips = scripted::flips();
            passes(1);
            EXPECT_EQ(shell->sliceCount, speed);
            EXPECT_EQ(scripted::flips(), flips + 1) << "one frame per slice";
        }
    }
}

TEST_F(ShellTest, TheResetPauseLastsTenSlicesAtNormalSpeed)
{
    // Ten slices of 20 steps drain the 20.0 pause, and PC does not move during it. The eleventh
    // pass runs the first instruction of the built-in program.
    passes(10);
    EXPECT_EQ(shell->machine.state.PC, 0x200);
    EXPECT_LE(shell->machine.state.delayTimer, 0.0);
    passes(1);
    EXPECT_EQ(shell->machine.frameBuffer.columns, 128) << "the built-in program's first instruction ran";
    EXPECT_EQ(shell->machine.host.speed, 75) << "and set the speed of the 128 x 64 display";
}

TEST_F(ShellTest, PendingItemsAreDrainedBeforeASlice)
{
    scripted::queueEvent(toolkit::Event::Other);
    scripted::queueEvent(toolkit::Event::Other);
    scripted::queueMenuEvent(SpeedPlus8);
    // Each of these three passes handles one pending item and neither steps nor flips a frame. The
    // fourth pass runs a slice at the +8 speed chosen by the queued item.
    passes(3);
    EXPECT_EQ(scripted::flips(), 0);
    EXPECT_EQ(shell->machine.state.delayTimer, 20.0) << "no step while anything is pending";
    passes(1);
    EXPECT_EQ(shell->sliceCount, 140);
}

TEST_F(ShellTest, OpenLoadsTheImageAndSetsNormalSpeed)
{
    ASSERT_EQ(menu(SpeedPlus8), Outcome::Continue);
    const int flips = scripted::flips();
    // Open was chosen after +8, and the test expects normal speed 20 afterwards.
    const std::string path = openRom({0x60, 0x07});

    ASSERT_EQ(scripted::fileRequests().size(), 1u);
    const scripted::FileRequest& request = scripted::fileRequests()[0];
    EXPECT_EQ(request.title, "Lumvexor, please select a rom to emulate...");
    EXPECT_EQ(request.startFolder, (std::filesystem::current_path() / "games/").string());
    EXPECT_EQ(request.filterName, "Chip8 ROM");

    EXPECT_EQ(shell->machine.host.romPath, path);
    EXPECT_EQ(shell->machine.host.bootMode, 0);
    EXPECT_EQ(shell->machine.host.speed, 20);
    EXPECT_EQ(readByte(shell->machine.state, 0x200), 0x60);
    EXPECT_EQ(shell->machine.state.delayTimer, 20.0) << "no step while the requester was open";
    // The pass that handled the Open item neither stepped nor flipped.
    EXPECT_EQ(scripted::flips(), flips) << "and no frame";
    // Ten slices of pause, then the eleventh runs the loaded program, which the test expects to
    // leave 7 in V0.
    passes(11);
    EXPECT_EQ(shell->machine.state.V[0], 7);
}

TEST_F(ShellTest, CancelledOpenKeepsTheProgramButForgetsThePath)
{
    openRom({0x70, 0x01, 0x12, 0x00}); // V0 counts up forever
    passes(12);
    const int counted = shell->machine.state.V[0];
    ASSERT_GT(counted, 0);

    // No file answer is queued, so the requester returns nothing: the path is cleared while memory
    // and registers stay as they were.
    ASSERT_EQ(menu(OpenRomImage), Outcome::Continue); // no answer: cancelled
    EXPECT_TRUE(shell->machine.host.romPath.empty());
    EXPECT_EQ(shell->machine.state.V[0], counted);
    passes(1);
    EXPECT_GT(shell->machine.state.V[0], counted) << "the old program keeps running";

    ASSERT_EQ(menu(StartGame), Outcome::Continue);
    ASSERT_EQ(menu(ResetGame), Outcome::Continue);
    // Both Start and Reset look at the empty path and only report, so the delay timer is not put
    // back to 20.0.
    EXPECT_EQ(messages(), (std::vector<std::string>{"Lumvexor: No game was loaded!", "Lumvexor: No game was loaded!"}));
    EXPECT_NE(shell->machine.state.delayTimer, 20.0) << "Reset did nothing";
}

TEST_F(ShellTest, StartAfterOpenChangesNothing)
{
    openRom({0x70, 0x01, 0x12, 0x00});
    passes(12);
    const MachineState before = shell->machine.state;
    ASSERT_EQ(menu(StartGame), Outcome::Continue);
    EXPECT_TRUE(scripted::messageBoxes().empty());
    // Start with a game already loaded leaves registers, PC and timer as they were.
    EXPECT_EQ(shell->machine.state.V, before.V);
    EXPECT_EQ(shell->machine.state.PC, before.PC);
    EXPECT_EQ(shell->machine.state.delayTimer, before.delayTimer);
}

TEST_F(ShellTest, ResetReloadsAndKeepsTheSpeed)
{
    openRom({0x70, 0x01, 0x12, 0x00});
    ASSERT_EQ(menu(SpeedPlus8), Outcome::Continue);
    passes(3);
    ASSERT_EQ(menu(ResetGame), Outcome::Continue);
    // Reset restores the pause and clears the registers, but the speed chosen before it, 140,
    // stays.
    EXPECT_EQ(shell->machine.state.delayTimer, 20.0);
    EXPECT_EQ(shell->machine.state.V[0], 0);
    EXPECT_EQ(shell->machine.host.speed, 140);
    passes(1);
    EXPECT_EQ(shell->sliceCount, 140);
}

TEST_F(ShellTest, ResetWhoseFileHasGoneReportsAndRunsOverZeros)
{
    const std::string path = openRom({0x00, 0xFF, 0x12, 0x02});
    passes(12);
    ASSERT_EQ(shell->machine.frameBuffer.columns, 128);
    // The path is still held but the file is gone, so the reload cannot read it.
    std::filesystem::remove(path);
    ASSERT_EQ(menu(ResetGame), Outcome::Continue);
    EXPECT_EQ(messages(), (std::vector<std::string>{
                              "Lumvexor issue detected: The selected file does not exist anymore or is not accessable."}));
    // The machine is still reset: PC goes back to 0x200 and the program area at 0x200 is zero.
    EXPECT_EQ(shell->machine.state.PC, 0x200);
    EXPECT_EQ(readByte(shell->machine.state, 0x200), 0);
    EXPECT_EQ(shell->machine.frameBuffer.columns, 128) << "the display mode stays";
    EXPECT_EQ(shell->machine.host.bootMode, 0);
}

TEST_F(ShellTest, ModeSwitchesReplaceTheMenuSpeedWithinTheSlice)
{
    // 00FF after the pause: the slice that runs it ends at 75 steps.
    openRom({0x00, 0xFF, 0x12, 0x02});
    ASSERT_EQ(menu(SpeedPlus8), Outcome::Continue);
    ASSERT_EQ(menu(ResetGame), Outcome::Continue);
    passes(1); // 140 pause steps
    EXPECT_EQ(shell->sliceCount, 140);
    passes(1); // 60 pause steps, then 00FF
    // 140 plus 60 steps drain the pause. The switch sets speed to 75, and the slice stops at 75
    // steps, counting those before the switch.
    EXPECT_EQ(shell->machine.host.speed, 75);
    EXPECT_EQ(shell->sliceCount, 75);
    passes(1);
    // The menu's 140 is gone: every later slice uses 75 until speed is written again.
    EXPECT_EQ(shell->sliceCount, 75) << "until the next write of speed";
}

TEST_F(ShellTest, WebsiteAndAbout)
{
    ASSERT_EQ(menu(Website), Outcome::Continue);
    ASSERT_EQ(scripted::webAddresses().size(), 1u);
    const std::string& address = scripted::webAddresses()[0];
    EXPECT_EQ(address.rfind("https://"), 0u);
    EXPECT_EQ(address.substr(address.size() - 36), "/downloads/emulation/chip-8-emulator");

    ASSERT_EQ(menu(About), Outcome::Continue);
    ASSERT_EQ(scripted::messageBoxes().size(), 1u);
    EXPECT_EQ(scripted::messageBoxes()[0].caption, "About Lumvexor");
    const std::string& text = scripted::messageBoxes()[0].text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << "two lines";
    EXPECT_NE(text.find("Quorvane"), std::string::npos);
    EXPECT_NE(text.substr(text.find('\n')).find("quorvane"), std::string::npos) << "the web address";
    EXPECT_EQ(menu(Exit), Outcome::Exit);
}

TEST_F(ShellTest, UnknownItemIdsDoNothing)
{
    for (int id : {0, 20, 99, -1}) {
        EXPECT_EQ(menu(id), Outcome::Continue);
    }
    EXPECT_EQ(shell->machine.host.speed, 20);
    EXPECT_TRUE(scripted::messageBoxes().empty());
}

// --- Frames -----------------------------------------------------------------------

struct Square {
    // Position and side length in frame pixels of the one white square expected.
    int left, top, size;
};

// True when exactly the square is white within the picture's top 512 x 256.
void expectOnlySquare(const toolkit::raster::Image& frame, Square square)
{
    // Only the top 256 rows are checked; rows 256 to 279 of the 280-high frame form the bottom
    // strip, which this check leaves alone.
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 512; ++x) {
            const bool inside = x >= square.left && x < square.left + square.size && y >= square.top &&
                                y < square.top + square.size;
            // ASSERT stops at the first wrong pixel, instead of reporting thousands of them.
            ASSERT_EQ(frame.at(x, y) == White, inside) << x << ", " << y;
        }
    }
}

TEST_F(ShellTest, FirstFlipPresentsAnUndrawnBuffer)
{
    passes(1);
    const toolkit::raster::Image& first = scripted::presented();
    ASSERT_EQ(first.width, 512);
    ASSERT_EQ(first.height, 280);
    // Nothing was drawn before the first flip, so every pixel of the 512 x 280 buffer is zero.
    EXPECT_TRUE(std::all_of(first.pixels.begin(), first.pixels.end(), [](std::uint32_t p) { return p == 0; }));
}

TEST_F(ShellTest, SquaresInBothModes)
{
    // A failed Open still ends the built-in program (bootMode 0), so no splash is drawn behind the
    // squares.
    scripted::queueFileAnswer("/nonexistent.ch8"); // leave the built-in program: no splash
    ASSERT_EQ(menu(OpenRomImage), Outcome::Continue);
    struct Case {
        DisplayMode mode;
        std::int32_t x, y;
        Square square;
    };
    // The 64 x 32 mode draws 8-pixel squares: (63, 31) lands at (504, 248). The 128 x 64 mode
    // draws 4-pixel squares: (127, 63) lands at (508, 252) and (1, 2) at (4, 8).
    for (const Case& c : {Case{DisplayMode::LowRes, 63, 31, {504, 248, 8}}, Case{DisplayMode::LowRes, 0, 0, {0, 0, 8}},
                          Case{DisplayMode::HighRes, 127, 63, {508, 252, 4}},
                          Case{DisplayMode::HighRes, 1, 2, {4, 8, 4}}}) {
        setDisplayMode(shell->machine.frameBuffer, c.mode);
        xorPixel(shell->machine.frameBuffer, c.x, c.y);
        drawFrame(shell->sprites, shell->machine);
        expectOnlySquare(toolkit::drawing::hiddenBuffer(), c.square);
    }
}

TEST_F(ShellTest, OnlyExactlyLitPixelsAreDrawn)
{
    // bootMode 0 keeps the splash out, so the background is black.
    shell->machine.host.bootMode = 0;
    setDisplayMode(shell->machine.frameBuffer, DisplayMode::LowRes);
    // These values differ from what xorPixel writes, and none of them may be drawn; only the pixel
    // at (5, 5) shows, as the 8-pixel square at (40, 40).
    shell->machine.frameBuffer.pixels[0] = 0xFFFFFE;
    shell->machine.frameBuffer.pixels[1] = 1;
    shell->machine.frameBuffer.pixels[2] = -1;
    xorPixel(shell->machine.frameBuffer, 5, 5);
    drawFrame(shell->sprites, shell->machine);
    expectOnlySquare(toolkit::drawing::hiddenBuffer(), {40, 40, 8});
}

TEST_F(ShellTest, SplashExactlyWhileTheBuiltInProgramIsLoaded)
{
    const std::optional<toolkit::raster::Image> splash = toolkit::raster::decodeBmp(SplashPicture);
    ASSERT_TRUE(splash);
    passes(2);
    const toolkit::raster::Image& withSplash = scripted::presented();
    // With the built-in program loaded and nothing lit, the whole presented frame, bottom strip
    // included, equals the decoded splash.
    EXPECT_EQ(withSplash.pixels, splash->pixels) << "nothing lit yet: the splash alone";

    // A failed Open ends the built-in program all the same.
    scripted::queueFileAnswer((dir.path() / "missing.ch8").string());
    ASSERT_EQ(menu(OpenRomImage), Outcome::Continue);
    ASSERT_EQ(shell->machine.host.bootMode, 0);
    passes(2);
    const toolkit::raster::Image& black = scripted::presented();
    EXPECT_TRUE(std::all_of(black.pixels.begin(), black.pixels.end(), [](std::uint32_t p) { return p == 0; }))
        << "black behind the pixels, and the bottom strip black";
}

TEST_F(ShellTest, LitPixelsOverTheSplashAndItsBottomStrip)
{
    const std::optional<toolkit::raster::Image> splash = toolkit::raster::decodeBmp(SplashPicture);
    ASSERT_TRUE(splash);
    setDisplayMode(shell->machine.frameBuffer, DisplayMode::HighRes);
    xorPixel(shell->machine.frameBuffer, 127, 63);
    drawFrame(shell->sprites, shell->machine);
    const toolkit::raster::Image& frame = toolkit::drawing::hiddenBuffer();
    for (int y = 0; y < 280; ++y) {
        for (int x = 0; x < 512; ++x) {
            // The lit high-res pixel (127, 63) becomes the 4 x 4 square at columns 508 to 511 and
            // rows 252 to 255. Every other pixel, the bottom strip included, must match the
            // splash.
            const bool square = x >= 508 && y >= 252 && y < 256;
            ASSERT_EQ(frame.at(x, y), square ? White : splash->at(x, y)) << x << ", " << y;
        }
    }
}

TEST_F(ShellTest, AModeSwitchChangesTheSquareAtTheNextFrame)
{
    // At 5 steps a slice, after the 40 slices of the pause: the first slice draws the
    // glyph row F0 at (0, 0) in the 64 x 32 mode, the next switches to 128 x 64 and
    // draws it again.
    openRom({0x60, 0x00, 0xF0, 0x29, 0xD0, 0x01, 0x00, 0x00, 0x00, 0x00,
             0x00, 0xFF, 0xD0, 0x01, 0x12, 0x0E});
    ASSERT_EQ(menu(SpeedMinus4), Outcome::Continue);
    // Forty slices drain the pause at 5 steps each, and the two slices after it are the ones the
    // comment above describes.
    passes(42);
    // Held by value, so it stays the frame of this pass whatever the next pass presents.
    const toolkit::raster::Image low = scripted::presented();
    passes(1);
    const toolkit::raster::Image& high = scripted::presented();
    // White up to column 32 at 8 pixels a square, and up to 16 at 4, both mean four lit pixels
    // from column 0. Row 4 already lies below the 4-pixel-high squares of pixel row 0.
    for (int x = 0; x < 48; ++x) {
        EXPECT_EQ(low.at(x, 7) == White, x < 32) << "8 x 8 squares at " << x;
        EXPECT_EQ(high.at(x, 3) == White, x < 16) << "4 x 4 squares at " << x;
        EXPECT_NE(high.at(x, 4), White);
    }
}

} // namespace
} // namespace lumvexor::test
