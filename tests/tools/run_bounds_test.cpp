// How long a run goes on: slices counted as the window counts them, and the halt
// that test programs end with, each reported through --state and the exit status.
#include <gtest/gtest.h>

#include "tests/tools/tool_runner.h"

namespace headless_tool_test {
namespace {

// The steps made and the PC reached, as --state reports them on standard output.
struct Ending {
    std::uint64_t steps;
    std::string pc;
};

Ending endingOf(const ToolResult& result)
{
    const std::vector<TraceLine> state = parseTrace(result.out);
    EXPECT_EQ(state.size(), 1u) << result.out;
    return state.empty() ? Ending{0, ""} : Ending{state[0].step, state[0].pc};
}

// 00FF at 200 makes the slice 75 steps long at once; the loop at 202 counts V0 up to
// 0x10 in 15 passes of three steps and a last one of two, and 00FE at 208 cuts the
// speed back to 20 as the slice's 49th step: the slice ends right there.
const std::vector<std::uint8_t> ModeSwitchingRom =
    romOf({0x00FF, 0x7001, 0x3010, 0x1202, 0x00FE, 0x120A});

struct FramesCase {
    const char* name;
    std::vector<std::uint8_t> rom;
    std::vector<std::string> arguments;
    Ending ending;
};

TEST(HeadlessFrames, SlicesAreSpeedStepsLongAndTheModeSwitchesChangeThemAtOnce)
{
    const std::vector<FramesCase> cases = {
        {"no frames", {}, {"--frames", "0"}, {0, "0200"}},
        // The reset pause takes ten slices at the normal speed; zeros execute nothing.
        {"normal speed", {}, {"--frames", "12"}, {240, "0250"}},
        {"a speed of its own", {}, {"--frames", "12", "--speed", "7"}, {84, "0200"}},
        {"the largest speed", {}, {"--frames", "1", "--speed", "10000"}, {10000, "4E90"}},
        // The switch to 128 x 64 in slice 11 makes it 75 steps long, and the next too.
        {"a switch up", romOf({0x00FF, 0x1202}), {"--frames", "11"}, {275, "0202"}},
        {"a switch up, one slice more", romOf({0x00FF, 0x1202}), {"--frames", "12"},
         {350, "0202"}},
        {"a switch down past the count", ModeSwitchingRom, {"--frames", "11"}, {249, "020A"}},
        {"a switch down, one slice more", ModeSwitchingRom, {"--frames", "12"}, {269, "020A"}},
        // 00FF as the first step of a slice at speed 1: the slice goes on to 75 steps.
        {"from speed 1", romOf({0x00FF, 0x1202}), {"--frames", "201", "--speed", "1"},
         {275, "0202"}},
    };
    const ScratchFolder scratch;
    for (const FramesCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--state", "-", scratch.write("frames.ch8", c.rom)});
        const ToolResult result = runTool(arguments);
        ASSERT_EQ(result.status, 0) << result.err;
        const Ending ending = endingOf(result);
        EXPECT_EQ(ending.steps, c.ending.steps);
        EXPECT_EQ(ending.pc, c.ending.pc);
    }
}

struct HaltCase {
    const char* name;
    std::vector<std::uint8_t> rom;
    std::vector<std::string> arguments;
    int status;
    Ending ending;
    std::string bound; // as the line of status 4 names it
};

TEST(HeadlessHalt, AJumpToItselfEndsTheRunAndABoundReachedFirstIsStatus4)
{
    const std::vector<HaltCase> cases = {
        {"a jump to itself", romOf({0x6005, 0x1202}), {}, 0, {202, "0202"}, ""},
        {"on the last step allowed", romOf({0x6005, 0x1202}), {"--steps", "202"}, 0,
         {202, "0202"}, ""},
        {"one step short", romOf({0x6005, 0x1202}), {"--steps", "201"}, 4, {201, "0202"},
         "201 steps"},
        // While the delay timer holds the machine, PC stands on the jump for 51 steps
        // without executing it.
        {"a pause on the jump", romOf({0x6005, 0xF015, 0x1204}), {}, 0, {203 + 51, "0204"}, ""},
        // A loop of two jumps never jumps to itself.
        {"a jump elsewhere", romOf({0x1204, 0x0000, 0x1200}), {"--steps", "1000"}, 4,
         {1000, "0200"}, "1000 steps"},
        {"within frames", romOf({0x6005, 0x1202}), {"--frames", "11"}, 0, {202, "0202"}, ""},
        {"frames run out", romOf({0x6005, 0x1202}), {"--frames", "10"}, 4, {200, "0200"},
         "10 frames (200 steps)"},
    };
    const ScratchFolder scratch;
    for (const HaltCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(),
                         {"--until-halt", "--state", "-", scratch.write("halt.ch8", c.rom)});
        const ToolResult result = runTool(arguments);
        EXPECT_EQ(result.status, c.status) << result.err;
        const Ending ending = endingOf(result);
        EXPECT_EQ(ending.steps, c.ending.steps);
        EXPECT_EQ(ending.pc, c.ending.pc);
        if (c.status == 4) {
            EXPECT_EQ(result.err, "lumvexor-headless: no halt within " + c.bound +
                                      ": the program never jumped to itself\n");
        } else {
            EXPECT_EQ(result.err, "");
        }
    }
}

TEST(HeadlessHalt, NoHaltWinsOverAPictureThatDiffers)
{
    // The picture stays dark while the reset pause lasts, and the file wants a lit one.
    const ScratchFolder scratch;
    const std::string rom = scratch.write("draw.ch8", romOf({0xD015, 0x1202}));
    ASSERT_EQ(runTool({"--until-halt", "--screen", scratch.file("drawn.txt"), rom}).status, 0);
    const ToolResult cut = runTool(
        {"--until-halt", "--steps", "200", "--expect-screen", scratch.file("drawn.txt"), rom});
    EXPECT_EQ(cut.status, 4);
    EXPECT_NE(cut.err.find("no halt within 200 steps"), std::string::npos) << cut.err;
    EXPECT_NE(cut.err.find("differs"), std::string::npos) << cut.err;

    const ToolResult whole =
        runTool({"--until-halt", "--expect-screen", scratch.file("drawn.txt"), rom});
    EXPECT_EQ(whole.status, 0) << whole.err;
}

} // namespace
} // namespace headless_tool_test
