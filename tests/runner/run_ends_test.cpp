// How long a run goes on: slices counted as the window counts them, the halt and
// the wait for a key that test programs end with, and the stop at what the machine
// cannot do, each reported through --state and the exit status.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "tests/runner/runner_harness.h"
#include "tests/support/hostile_files.h"

namespace runner_test {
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

TEST(RunnerFrames, SlicesAreSpeedStepsLongAndTheModeSwitchesChangeThemAtOnce)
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

TEST(RunnerHalt, AJumpToItselfOrAWaitForKeysThatNeverComeEndsTheRunAndABoundReachedFirstIsStatus4)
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
        // FX0A with no key down and no hold to come waits for good: the run ends there.
        {"a wait for a key", romOf({0xF10A, 0x1202}), {}, 0, {201, "0200"}, ""},
        {"a wait after the last hold", romOf({0xF10A, 0x1202}), {"--hold", "5@100-150"}, 0, {201, "0200"}, ""},
        {"a wait for a hold to come", romOf({0xF10A, 0x1202}), {"--hold", "5@250-260"}, 0, {251, "0202"}, ""},
        // Slice 13 is steps 241 to 260.
        {"a wait for a hold in frames", romOf({0xF10A, 0x1202}), {"--frames", "20", "--hold", "5@13f-13f"}, 0,
         {242, "0202"}, ""},
        {"a wait cut short", romOf({0xF10A, 0x1202}), {"--steps", "200"}, 4, {200, "0200"}, "200 steps"},
        // BNNN to its own address, NNN + V0, is a jump to itself; to another, not.
        {"a BNNN to itself", romOf({0x6002, 0xB200}), {}, 0, {202, "0202"}, ""},
        {"a BNNN elsewhere", romOf({0x6004, 0xB200, 0x1204}), {}, 0, {203, "0204"}, ""},
        {"a BNNN to itself through V0", romOf({0x6000, 0xB202}), {}, 0, {202, "0202"}, ""},
        // 00FD, the exit: the run ends there, the machine as it was before it.
        {"an exit", romOf({0x6005, 0x00FD, 0x1200}), {}, 0, {202, "0202"}, ""},
        {"an exit after a pause", romOf({0x6001, 0xF015, 0x00FD}), {}, 0, {203 + 11, "0204"}, ""},
        {"an exit cut short", romOf({0x6005, 0x00FD}), {"--steps", "201"}, 4, {201, "0202"}, "201 steps"},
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
                                      ": the program never jumped to itself, exited or waited for a key\n");
        } else {
            EXPECT_EQ(result.err, "");
        }
    }
}

TEST(RunnerHalt, NoHaltWinsOverAPictureThatDiffers)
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

struct StrictCase {
    const char* name;
    std::vector<std::uint8_t> rom;
    std::vector<std::string> arguments;
    int status;
    Ending ending;
    std::string err;
};

// A call to 0x204, which calls itself until the stack is full and then returns all
// the way back to 0x202, which jumps to itself; returns on an empty stack.
const std::vector<std::uint8_t> CallsRom = romOf({0x2204, 0x1202, 0x2204, 0x00EE});
const std::vector<std::uint8_t> ReturnsRom = romOf({0x00EE, 0x00EE, 0x1204});

TEST(RunnerStrict, TheFirstInstructionTheMachineCannotPerformEndsTheRunWithStatus5)
{
    const std::string none = " that are none of this machine's were skipped, the first ";
    const std::vector<StrictCase> cases = {
        // The 33 entries of the stack in use, the 34th call is not made (step 234).
        {"a call on a full stack", CallsRom, {"--strict", "--until-halt"}, 5, {234, "0206"},
         "step 234: 2204 at 0x0204 is a call on a full stack; --strict ends the run here\n"},
        {"a return on an empty stack", ReturnsRom, {"--strict"}, 5, {201, "0202"},
         "step 201: 00EE at 0x0200 is a return on an empty stack; --strict ends the run here\n"},
        {"a call skipped", CallsRom, {"--until-halt"}, 0, {268, "0202"},
         "warning: 1 call on a full stack was not made: 2204 at 0x0204\n"},
        {"returns skipped", ReturnsRom, {"--until-halt"}, 0, {203, "0204"},
         "warning: 2 returns on an empty stack were not made, the first 00EE at 0x0200\n"},
        {"an instruction of no row", romOf({0x6005, 0x0123, 0x1204}), {"--strict"}, 5, {202, "0204"},
         "step 202: 0123 at 0x0202 is no instruction of this machine; --strict ends the run here\n"},
        {"running on into zeros", romOf({0x6005}), {"--strict", "--frames", "20"}, 5, {202, "0204"},
         "step 202: 0000 at 0x0202 is no instruction of this machine; --strict ends the run here\n"},
        {"the halt first", romOf({0x6005, 0x1202, 0x0123}), {"--strict", "--until-halt"}, 0, {202, "0202"}, ""},
        // 5XYn acts as 5XY0: the XO-CHIP 5XY2 is an instruction here.
        {"5XY2", romOf({0x6101, 0x5012, 0x1204}), {"--strict", "--until-halt"}, 0, {203, "0204"}, ""},
        // Without --strict each is skipped, and counted at the end.
        {"three skipped", romOf({0x6005, 0x0123, 0x8128, 0xE0A2, 0x1208}), {"--until-halt"}, 0, {205, "0208"},
         "warning: 3 instructions" + none + "0123 at 0x0202\n"},
        {"one skipped", romOf({0xF0FF, 0x1202}), {"--until-halt"}, 0, {202, "0202"},
         "warning: 1 instruction that is none of this machine's was skipped: F0FF at 0x0200\n"},
    };
    const ScratchFolder scratch;
    for (const StrictCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--state", "-", scratch.write("strict.ch8", c.rom)});
        const ToolResult result = runTool(arguments);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, c.err.empty() ? "" : "lumvexor-headless: " + c.err);
        const Ending ending = endingOf(result);
        EXPECT_EQ(ending.steps, c.ending.steps);
        EXPECT_EQ(ending.pc, c.ending.pc);
    }
}

TEST(RunnerStrict, ARomImageLongerThanWhatLoadsIsRefusedBeforeTheFirstStep)
{
    const ScratchFolder scratch;
    const std::string rom = scratch.write("long.xo8", lumvexor::test::pattern(32257));
    const ToolResult result = runTool({"--strict", "--state", "-", "--memory", scratch.file("memory.bin"), rom});
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(result.err, "lumvexor-headless: " + rom +
                              " holds 32257 bytes, more than the 32256 that load; --strict refuses it\n");
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(std::filesystem::exists(scratch.file("memory.bin")));

    const std::string fits = scratch.write("fits.ch8", lumvexor::test::pattern(32256));
    const ToolResult whole = runTool({"--strict", "--steps", "0", fits});
    EXPECT_EQ(whole.status, 0) << whole.err;
}

} // namespace
} // namespace runner_test

namespace runner_test {
namespace {

using Json = nlohmann::json;

TEST(RunnerExit, 00FDEndsARunToTheHaltAsTheProgramLeftItAndRestartsOtherwise)
{
    // V0 = 5 and a sprite drawn, then the exit at 0x206.
    const ScratchFolder scratch;
    const std::string rom = scratch.write("exit.ch8", romOf({0x6005, 0xF029, 0xD015, 0x00FD}));
    const ToolResult exits =
        runTool({"--until-halt", "--trace", scratch.file("trace.txt"), "--screen", scratch.file("end.txt"),
                 "--report", "-", rom});
    ASSERT_EQ(exits.status, 0) << exits.err;
    const Json report = Json::parse(exits.out);
    EXPECT_EQ(report["why"], "the program exits at 0x0206");
    EXPECT_EQ(report["end"], Json({{"how", "exit"}, {"address", 0x206}}));
    EXPECT_EQ(report["steps"], 204);
    EXPECT_EQ(report["registers"]["PC"], 0x206);
    EXPECT_EQ(report["registers"]["V"][0], 5);
    // The exit's step has its line, the last.
    const std::vector<TraceLine> lines = parseTrace(scratch.read("trace.txt"));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines.back().opcode, "00FD");
    EXPECT_EQ(lines.back().step, 204u);
    // The picture is the program's, not a cleared one of a restart.
    EXPECT_NE(scratch.read("end.txt").find('#'), std::string::npos);

    // Without --until-halt, the program restarts: the pause and its first
    // instruction again.
    const ToolResult restarts = runTool({"--steps", "405", "--report", "-", rom});
    ASSERT_EQ(restarts.status, 0) << restarts.err;
    const Json again = Json::parse(restarts.out);
    EXPECT_EQ(again["registers"]["PC"], 0x202);
    EXPECT_EQ(again["registers"]["V"][0], 5);
}

TEST(RunnerTimeout, EndsTheRunByTheClockWithStatus6AndEveryOutputWritten)
{
    const ScratchFolder scratch;
    const std::string rom = scratch.write("loop.ch8", romOf({0x7001, 0x1200}));
    for (const std::vector<std::string>& bound :
         {std::vector<std::string>{"--steps", "1000000000000"}, std::vector<std::string>{"--frames", "1000000000"}}) {
        SCOPED_TRACE(bound[0]);
        std::vector<std::string> arguments = bound;
        arguments.insert(arguments.end(), {"--timeout", "0.2", "--until-halt", "--screen", scratch.file("end.txt"),
                                           "--memory", scratch.file("memory.bin"), "--state", scratch.file("state.txt"),
                                           "--report", scratch.file("report.json"), rom});
        const ToolResult result = runTool(arguments);
        EXPECT_EQ(result.status, 6);
        const Json report = Json::parse(scratch.read("report.json"));
        EXPECT_EQ(report["status"], 6);
        EXPECT_EQ(report["end"]["how"], "timeout");
        const std::uint64_t steps = report["steps"];
        EXPECT_GT(steps, 200u);
        EXPECT_EQ(result.err.rfind("lumvexor-headless: --timeout 0.2 ended the run after " + std::to_string(steps) +
                                       " steps",
                                   0),
                  0u)
            << result.err;
        EXPECT_EQ(parseTrace(scratch.read("state.txt")).front().step, steps);
        EXPECT_EQ(scratch.read("memory.bin").size(), 32768u);
        EXPECT_EQ(linesOf(scratch.read("end.txt")).size(), 32u);
    }
}

struct NeverPressedCase {
    std::vector<std::string> arguments;
    std::string line;
    std::uint64_t steps; // where the run ends
};

TEST(RunnerKeys, AHoldWhoseEndComesBeforeItsStartInAnotherUnitEndsTheRunWhereThatShows)
{
    // Slices of 20 steps: slice 10 ends with step 200, slice 25 begins with step 481.
    const ScratchFolder scratch;
    const std::string rom = scratch.write("wait.ch8", romOf({0xF00A, 0x1202}));
    const std::vector<NeverPressedCase> cases = {
        {{"--frames", "30", "--hold", "5@300-10f"},
         "--hold 5@300-10f: slice 10 ended with step 200, before step 300: the key is never pressed", 200},
        {{"--frames", "30", "--hold", "5@25f-300"},
         "--hold 5@25f-300: step 300 came in slice 16, before slice 25 began: the key is never pressed", 300},
    };
    for (const NeverPressedCase& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--report", "-", rom});
        const ToolResult result = runTool(arguments);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, "lumvexor-headless: " + c.line + "\nlumvexor-headless: Try 'lumvexor-headless --help'.\n");
        const Json report = Json::parse(result.out);
        EXPECT_EQ(report["end"]["how"], "hold");
        EXPECT_EQ(report["steps"], c.steps);
    }
    // The same ends the right way round press the key.
    const ToolResult pressed = runTool({"--frames", "30", "--until-halt", "--hold", "5@10f-300", "--state", "-", rom});
    EXPECT_EQ(pressed.status, 0) << pressed.err;
    EXPECT_EQ(endingOf(pressed).pc, "0202");
}

} // namespace
} // namespace runner_test
