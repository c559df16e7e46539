// The command line, the exit statuses and the messages, and the restart that
// reloads the ROM image by its path.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/tools/tool_runner.h"

namespace headless_tool_test {
namespace {

// The usage errors put this text on standard error, and --help puts it at the start of standard
// output.
constexpr const char* Usage = "usage: lumvexor-headless";

TEST(HeadlessCommandLine, UsageErrorsEndWithStatus2)
{
    const ScratchFolder scratch;
    // The ROM is a single 00E0 instruction; its path is used wherever a case needs a valid ROM
    // argument.
    const std::string rom = scratch.write("rom.ch8", romOf({0x00E0}));
    // Every case must fail with status 2. Among them are two ROM paths, a --seed of 4294967296
    // (2^32), a --speed without --frames, --frames together with --steps, and --benchmark with
    // --trace or --tones. Also failing are a --poke at 8000, one past the 32768 bytes that
    // --memory writes, and a --poke with a value over FF.
    const std::vector<std::vector<std::string>> cases = {
        {"--steps"},
        {"--steps", "x"},
        {"--steps", "-1"},
        {"--steps", "12x"},
        {"--steps", "+5"},
        {"--steps", "99999999999999999999999"},
        {"--seed", "abc"},
        {"--seed", "4294967296"},
        {"--seed"},
        {"--bogus"},
        {"-x"},
        {"--benchmark=1"},
        {rom, rom},
        {"--hold", "G@1-2"},
        {"--hold", "11@1-2"},
        {"--hold", "1@0-2"},
        {"--hold", "1@5-2"},
        {"--hold", "1@1"},
        {"--hold", "1-2"},
        {"--hold", "@1-2"},
        {"--hold", "1@a-b"},
        {"--hold"},
        {"--trace"},
        {"--tones"},
        {"--memory"},
        {"--screen"},
        {"--screen", scratch.file("screen.bmp")},
        {"--benchmark", "--trace", "-"},
        {"--benchmark", "--tones", scratch.file("tones.txt")},
        {"--trace", ""},
        {"--steps", "0x10"},
        {"--until-halt=1"},
        {"--frames"},
        {"--frames", "-3"},
        {"--frames", "3", "--steps", "5"},
        {"--speed", "30"},
        {"--frames", "3", "--speed", "0"},
        {"--frames", "3", "--speed", "10001"},
        {"--frames", "3", "--speed", "0x20"},
        {"--poke", "1FF"},
        {"--poke", "=1"},
        {"--poke", "1FF="},
        {"--poke", "8000=1"},
        {"--poke", "1FF=100"},
        {"--poke", "0x=1"},
        {"--poke", "-1=1"},
        {"--poke", "1G=1"},
        {"--poke"},
        {"--expect-screen"},
        {"--expect-screen", scratch.file("screen.bmp")},
    };
    for (std::vector<std::string> arguments : cases) {
        std::string shown;
        for (const std::string& word : arguments) {
            shown += word + " ";
        }
        SCOPED_TRACE(shown);
        arguments.push_back("--steps=10"); // never reached: the error comes first
        const ToolResult result = runTool(arguments);
        EXPECT_EQ(result.status, 2);
        // The usage text must reach standard error while standard output stays empty.
        EXPECT_NE(result.err.find(Usage), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
}

TEST(HeadlessCommandLine, HelpGoesToStandardOutput)
{
    const ToolResult result = runTool({"--help"});
    EXPECT_EQ(result.status, 0);
    // rfind with position 0 can match only at the very start, so this checks that the output
    // begins with Usage.
    EXPECT_EQ(result.out.rfind(Usage, 0), 0u) << result.out;
}

TEST(HeadlessCommandLine, OptionsTakeTheirValueAfterAnEqualsSignToo)
{
    const ScratchFolder scratch;
    const std::string rom = scratch.write("rom.ch8", {});
    // Only the first equals sign ends the option's name: --poke=0x200=0x00 gives --poke the value
    // 0x200=0x00.
    const ToolResult result =
        runTool({"--steps=210", "--trace=-", "--hold=5@1-2", "--poke=0x200=0x00", rom});
    ASSERT_EQ(result.status, 0) << result.err;
    // Steps 1 to 200 are the reset pause and leave no trace line, so 210 steps give the ten lines
    // of steps 201 to 210.
    EXPECT_EQ(parseTrace(result.out).size(), 10u);
}

TEST(HeadlessCommandLine, StepsCountPauseStepsAndDefaultTo100000)
{
    // An empty ROM image runs over zeros: every step after the reset pause is a line.
    const ScratchFolder scratch;
    const std::string rom = scratch.write("empty.ch8", {});
    struct Case {
        std::vector<std::string> steps;
        std::uint64_t lastStep; // 0: no line
        std::size_t lines;
    };
    // Lines are the steps after the 200-step pause: the default of 100000 gives 99800 lines, 250
    // gives 50, 201 gives one, and 200 or 0 give none.
    const std::vector<Case> cases = {
        {{}, 100000, 99800},
        {{"--steps", "250"}, 250, 50},
        {{"--steps", "0250"}, 250, 50}, // decimal still, not octal
        {{"--steps", "201"}, 201, 1},
        {{"--steps", "200"}, 0, 0},
        {{"--steps", "0"}, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.steps;
        arguments.insert(arguments.end(), {"--trace", scratch.file("trace.txt"), rom});
        // In the default case arguments[0] is "--trace", as no --steps comes first.
        SCOPED_TRACE(arguments[0]);
        const ToolResult result = runTool(arguments);
        ASSERT_EQ(result.status, 0) << result.err;
        const std::vector<TraceLine> lines = parseTrace(scratch.read("trace.txt"));
        ASSERT_EQ(lines.size(), c.lines);
        if (!lines.empty()) {
            EXPECT_EQ(lines.back().step, c.lastStep);
            // Step 201 is the first after the pause, whatever the step count.
            EXPECT_EQ(lines.front().step, 201u);
        }
    }
}

TEST(HeadlessCommandLine, AFileThatCannotBeWrittenEndsWithStatus1)
{
    const ScratchFolder scratch;
    const std::string rom = scratch.write("rom.ch8", romOf({0x00E0}));
    // The folder is never created, so no file named inside it can be opened for writing.
    const std::string nowhere = scratch.file("no-such-folder");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"--trace", nowhere + "/trace.txt"},
        {"--tones", nowhere + "/tones.txt"},
        {"--screen", nowhere + "/screen.txt"},
        {"--screen", nowhere + "/screen.png"},
        {"--memory", nowhere + "/memory.bin"},
    };
    for (const auto& [option, path] : cases) {
        SCOPED_TRACE(option + " " + path);
        // Each run must end with status 1 and name the path it could not write.
        const ToolResult result = runTool({"--steps", "300", option, path, rom});
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find("cannot write '" + path + "'"), std::string::npos) << result.err;
    }
}

TEST(HeadlessMessages, MegaChipGreetingsArePrintedAndTheRunGoesOn)
{
    const ScratchFolder scratch;
    // The two instructions before 00E0 print the two greetings; the 203 steps end on 00E0, so its
    // trace line shows that the run went on after them.
    const std::string rom = scratch.write("megachip.ch8", romOf({0x0011, 0x0010, 0x00E0}));
    const ToolResult result = runTool({"--steps", "203", "--trace", "-", rom});
    ASSERT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "VuzeZizezer: WHO activated megachip?! I don\u00B4t even..\n"
                          "VuzeZizezer: WHO deactivated megachip?!\n");
    const std::vector<TraceLine> lines = parseTrace(result.out);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].opcode, "00E0");
}

TEST(HeadlessRestart, 00FDReloadsTheRomImageFromItsPath)
{
    // The program overwrites its first instruction (6012 becomes 1212), then
    // restarts: after the reset pause the file's 6012 is back at 0x200.
    const ScratchFolder scratch;
    const std::vector<std::uint8_t> program = romOf({0x6012, 0xA200, 0xF055, 0x00FD});
    scratch.write("restart.ch8", program);
    // A relative path is reloaded relative to the folder the tool runs in.
    const ToolResult result =
        runTool({"--steps", "405", "--trace", "-", "--memory", "memory.bin", "restart.ch8"},
                scratch.path());
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::vector<TraceLine> lines = parseTrace(result.out);
    ASSERT_EQ(lines.size(), 5u);
    // Steps 201 to 204 run the four instructions; 00FD's line shows V0 as 0x12 in the first two
    // hex digits of the registers.
    EXPECT_EQ(lines[3].step, 204u);
    EXPECT_EQ(lines[3].opcode, "00FD");
    EXPECT_EQ(lines[3].v.substr(0, 2), "12");
    // After the restart a second 200-step pause follows, so the next line is step 405, the last
    // step that --steps 405 allows.
    EXPECT_EQ(lines[4].step, 204u + 200u + 1u);
    EXPECT_EQ(lines[4].pc, "0200");
    EXPECT_EQ(lines[4].opcode, "6012");
    // All 32 register digits are zero: the line shows the registers before 6012 sets V0.
    EXPECT_EQ(lines[4].v, std::string(32, '0'));
    EXPECT_EQ(lines[4].i, "0000");
    const std::string memory = scratch.read("memory.bin");
    // At 0x200 the dump holds the file's bytes, so the 1212 written before the restart is gone.
    ASSERT_EQ(memory.size(), 32768u);
    EXPECT_EQ(memory.substr(0x200, program.size()), std::string(program.begin(), program.end()));
}

} // namespace
} // namespace headless_tool_test
