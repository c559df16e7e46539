// The command line, the exit statuses and the messages, and the restart that
// reloads the ROM image by its path.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>

#include "tests/runner/runner_harness.h"

namespace runner_test {
namespace {

// Only the start of the help text is checked: HelpGoesToStandardOutput requires standard output to
// begin with these words, whatever follows them.
constexpr const char* Usage = "usage: lumvexor-headless";

// One argument list that the tool must refuse before anything runs, paired with the message it
// prints for that list.
struct UsageErrorCase {
    // The words handed to the tool; the test loop works on a copy and may append --steps=10 to it,
    // so the table itself is never changed.
    std::vector<std::string> arguments;
    std::string line; // the problem, without the leader
};

// "option '--steps': 'x' is not a number of steps".
std::string notA(const std::string& option, const std::string& value, const std::string& expected)
{
    // Builds the common message for a value an option cannot read. The leader "lumvexor-headless:
    // " and the second line pointing to --help are added by the test loop, not here. For example,
    // notA("--seed", "4294967296", "a seed from 0 to 4294967295") gives "option '--seed':
    // '4294967296' is not a seed from 0 to 4294967295".
    return "option '" + option + "': '" + value + "' is not " + expected;
}

TEST(RunnerCommandLine, AUsageErrorIsOneLineThenTheWayToHelp)
{
    const ScratchFolder scratch;
    const std::string rom = scratch.write("rom.ch8", romOf({0x00E0}));
    const std::string bmp = scratch.file("screen.bmp");
    // Each of these descriptions is shared by many cases below, so one wording here matches every
    // refusal of that option's value.
    const std::string hold = "KEY@FROM-TO (KEY 0-F or 10, FROM <= TO, moments from 1)";
    const std::string poke = "ADDR=BYTE (hexadecimal, ADDR 0-7FFF, BYTE 0-FF)";
    const std::string screen = "FILE.txt, FILE.png or -, then @ and a moment if any";
    const std::string expected = "FILE.txt or FILE.png, then @ and a moment if any";
    const std::string seconds = "a number of seconds above 0, such as 10 or 2.5";
    const std::string memory =
        "ADDR=HEXBYTES (ADDR 0-7FFF, two hexadecimal digits a byte, within memory), then @ and a moment if any";
    // Numbers are refused with a sign, a 0x prefix, trailing letters or more digits than fit;
    // options without values refuse "=value". The "--trace --steps=10" case shows that a word
    // starting with "--" is not taken as a file name. The moment cases rely on the --steps=10 that
    // the loop appends: a.txt@11 is refused because 11 comes after the last step, 10. Frame
    // moments such as 10f are refused unless --frames is given.
    const std::vector<UsageErrorCase> cases = {
        {{"--steps"}, "option '--steps' needs a value: N"},
        {{"--steps", "x"}, notA("--steps", "x", "a number of steps")},
        {{"--steps", "-1"}, notA("--steps", "-1", "a number of steps")},
        {{"--steps", "12x"}, notA("--steps", "12x", "a number of steps")},
        {{"--steps", "+5"}, notA("--steps", "+5", "a number of steps")},
        {{"--steps", "99999999999999999999999"},
         notA("--steps", "99999999999999999999999", "a number of steps")},
        {{"--steps", "0x10"}, notA("--steps", "0x10", "a number of steps")},
        {{"--seed", "abc"}, notA("--seed", "abc", "a seed from 0 to 4294967295")},
        {{"--seed", "4294967296"}, notA("--seed", "4294967296", "a seed from 0 to 4294967295")},
        {{"--seed"}, "option '--seed' needs a value: N"},
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--screeen", "x.txt"}, "unknown option '--screeen'; did you mean '--screen'?"},
        {{"-x"}, "unknown option '-x'"},
        {{"--benchmark=1"}, "option '--benchmark' takes no value"},
        {{"--until-halt=yes"}, "option '--until-halt' takes no value"},
        {{"--version=1"}, "option '--version' takes no value"},
        {{rom, rom}, "one ROM image at most: '" + rom + "', then '" + rom + "'"},
        {{"--hold", "G@1-2"}, notA("--hold", "G@1-2", hold)},
        {{"--hold", "11@1-2"}, notA("--hold", "11@1-2", hold)},
        {{"--hold", "1@0-2"}, notA("--hold", "1@0-2", hold)},
        {{"--hold", "1@5-2"}, notA("--hold", "1@5-2", hold)},
        {{"--hold", "1@1"}, notA("--hold", "1@1", hold)},
        {{"--hold", "1-2"}, notA("--hold", "1-2", hold)},
        {{"--hold", "@1-2"}, notA("--hold", "@1-2", hold)},
        {{"--hold", "1@a-b"}, notA("--hold", "1@a-b", hold)},
        {{"--hold", "1@2-3x"}, notA("--hold", "1@2-3x", hold)},
        {{"--hold", "1@3f-2f", "--frames", "9"}, notA("--hold", "1@3f-2f", hold)},
        {{"--hold", "1@0f-2f", "--frames", "9"}, notA("--hold", "1@0f-2f", hold)},
        {{"--hold"}, "option '--hold' needs a value: KEY@FROM-TO"},
        {{"--hold", "5@10f-20f"}, "option '--hold': the moment 10f counts slices and needs --frames"},
        {{"--hold", "5@300-20f"}, "option '--hold': the moment 20f counts slices and needs --frames"},
        {{"--screen", "a.txt@3f"}, "option '--screen': the moment 3f counts slices and needs --frames"},
        {{"--expect-screen", "a.txt@2f"},
         "option '--expect-screen': the moment 2f counts slices and needs --frames"},
        {{"--trace"}, "option '--trace' needs a value: FILE"},
        {{"--tones"}, "option '--tones' needs a value: FILE"},
        {{"--memory"}, "option '--memory' needs a value: FILE"},
        {{"--report"}, "option '--report' needs a value: FILE"},
        {{"--trace", "--steps=10"}, "option '--trace' needs a value: FILE"},
        {{"--trace", ""}, "option '--trace' needs a value: FILE, not an empty word"},
        {{"--screen"}, "option '--screen' needs a value: FILE[@WHEN]"},
        {{"--screen", bmp}, notA("--screen", bmp, screen)},
        {{"--screen", "a.txt@x"}, notA("--screen", "a.txt@x", screen)},
        {{"--screen", "a.txt@"}, notA("--screen", "a.txt@", screen)},
        {{"--benchmark", "--trace", "-"}, "--benchmark and --trace cannot be given together: a benchmark records nothing"},
        {{"--benchmark", "--tones", scratch.file("tones.txt")},
         "--benchmark and --tones cannot be given together: a benchmark records nothing"},
        {{"--frames"}, "option '--frames' needs a value: N"},
        {{"--frames", "-3"}, notA("--frames", "-3", "a number of frames")},
        {{"--frames", "3", "--steps", "5"},
         "--frames and --steps cannot be given together: each sets how long the run goes on"},
        {{"--speed", "30"}, "--speed needs --frames: it is the length of a slice"},
        {{"--frames", "3", "--speed", "0"}, notA("--speed", "0", "a speed from 1 to 10000")},
        {{"--frames", "3", "--speed", "10001"}, notA("--speed", "10001", "a speed from 1 to 10000")},
        {{"--frames", "3", "--speed", "0x20"}, notA("--speed", "0x20", "a speed from 1 to 10000")},
        {{"--poke", "1FF"}, notA("--poke", "1FF", poke)},
        {{"--poke", "=1"}, notA("--poke", "=1", poke)},
        {{"--poke", "1FF="}, notA("--poke", "1FF=", poke)},
        {{"--poke", "8000=1"}, notA("--poke", "8000=1", poke)},
        {{"--poke", "1FF=100"}, notA("--poke", "1FF=100", poke)},
        {{"--poke", "0x=1"}, notA("--poke", "0x=1", poke)},
        {{"--poke", "-1=1"}, notA("--poke", "-1=1", poke)},
        {{"--poke", "1G=1"}, notA("--poke", "1G=1", poke)},
        {{"--poke"}, "option '--poke' needs a value: ADDR=BYTE"},
        {{"--expect-screen"}, "option '--expect-screen' needs a value: FILE[@WHEN]"},
        {{"--expect-screen", bmp}, notA("--expect-screen", bmp, expected)},
        {{"--expect-screen", "-"}, notA("--expect-screen", "-", expected)},
        {{"--diff", "d.png"}, "--diff needs --expect-screen: it shows where a compared picture differs"},
        {{"--diff", "d.txt", "--expect-screen", "e.txt"},
         notA("--diff", "d.txt", "a file name ending in .png, or -")},
        {{"--trace", "-", "--tones", "-"}, "--trace - and --tones - both write standard output; one output at most may"},
        {{"--report", "-", "--screen", "-"}, "--screen - and --report - both write standard output; one output at most may"},
        // The ends and limits of a run.
        {{"--timeout", "0"}, notA("--timeout", "0", seconds)},
        {{"--timeout", "-1"}, notA("--timeout", "-1", seconds)},
        {{"--timeout", "1e3"}, notA("--timeout", "1e3", seconds)},
        {{"--timeout", "2."}, notA("--timeout", "2.", seconds)},
        {{"--timeout", ".5"}, notA("--timeout", ".5", seconds)},
        {{"--timeout"}, "option '--timeout' needs a value: SECONDS"},
        // A moment after the run's last step or slice, in the same unit, never comes.
        {{"--screen", "a.txt@11"}, "option '--screen': the moment 11 of 'a.txt' comes after the run's last step, 10"},
        {{"--expect-screen", "a.png@4f", "--frames", "3"},
         "option '--expect-screen': the moment 4f of 'a.png' comes after the run's last slice, 3"},
        {{"--expect-memory", "300=00@11"},
         "option '--expect-memory': the moment 11 of '300=00@11' comes after the run's last step, 10"},
        {{"--hold", "5@11-20"}, "option '--hold': 5@11-20 begins after the run's last step, 10: it never presses its key"},
        {{"--hold", "5@4f-5f", "--frames", "3"},
         "option '--hold': 5@4f-5f begins after the run's last slice, 3: it never presses its key"},
        // Expected results.
        {{"--update"}, "--update needs --expect-screen: it writes the expected pictures"},
        {{"--expect-state"}, "option '--expect-state' needs a value: FILE[@WHEN]"},
        {{"--expect-state", "-"}, notA("--expect-state", "-", "FILE, then @ and a moment if any")},
        {{"--expect-memory", "300=1"}, notA("--expect-memory", "300=1", memory)},
        {{"--expect-memory", "300="}, notA("--expect-memory", "300=", memory)},
        {{"--expect-memory", "8000=00"}, notA("--expect-memory", "8000=00", memory)},
        {{"--expect-memory", "7FFF=0000"}, notA("--expect-memory", "7FFF=0000", memory)},
        {{"--expect-memory", "300=4G"}, notA("--expect-memory", "300=4G", memory)},
        {{"--expect-memory", "300=42@x"}, notA("--expect-memory", "300=42@x", memory)},
        // What goes only beside --suite.
        {{"-j", "2"}, "option '--jobs' needs --suite"},
        {{"--junit", "j.xml"}, "option '--junit' needs --suite"},
        {{"--tap"}, "option '--tap' needs --suite"},
        {{"--suite", "s.txt", "--jobs", "0"}, notA("--jobs", "0", "a number of jobs from 1 to 256")},
        {{"--suite", "s.txt", "-j257"}, notA("--jobs", "257", "a number of jobs from 1 to 256")},
        {{"--suite", "s.txt", "--trace", "t.txt"},
         "option '--trace' goes on the tests' lines of the suite file, not beside --suite"},
        {{"--suite", "s.txt", "--benchmark"},
         "option '--benchmark' goes on the tests' lines of the suite file, not beside --suite"},
        {{"--suite", "s.txt", rom}, "with --suite, each test names its ROM image on its line: not '" + rom + "'"},
    };
    // The case is taken by value, so the push_back below changes only this copy.
    for (UsageErrorCase c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        // Nothing may run, and every run here would be short; a suite takes no bound.
        const bool bounded = std::none_of(c.arguments.begin(), c.arguments.end(), [](const std::string& word) {
            return word.starts_with("--frames") || word.starts_with("--suite");
        });
        if (bounded) {
            c.arguments.push_back("--steps=10");
        }
        const ToolResult result = runTool(c.arguments);
        // Status 2 marks a usage error. Standard error must hold exactly the problem line and then
        // the pointer to --help, and standard output must stay empty.
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, "lumvexor-headless: " + c.line +
                                  "\nlumvexor-headless: Try 'lumvexor-headless --help'.\n");
        EXPECT_EQ(result.out, "");
    }
}

TEST(RunnerCommandLine, HelpGoesToStandardOutput)
{
    // Both spellings are tried. The --steps before the flag and the unknown --bogus after it show
    // that asking for help ends with status 0 and the usage text, even when an unknown option
    // follows.
    for (const char* help : {"--help", "-h"}) {
        const ToolResult result = runTool({"--steps", "5", help, "--bogus"});
        EXPECT_EQ(result.status, 0);
        // rfind with a start position of 0 only matches at the very beginning, so this checks that
        // the output starts with the usage line.
        EXPECT_EQ(result.out.rfind(Usage, 0), 0u) << result.out;
        EXPECT_EQ(result.err, "");
    }
}

TEST(RunnerCommandLine, VersionIsTheProjectsOwn)
{
    const ToolResult result = runTool({"--version"});
    EXPECT_EQ(result.status, 0);
    // LUMVEXOR_VERSION must be a string literal defined when this test is compiled. It is joined
    // to the text around it by adjacent-literal concatenation.
    EXPECT_EQ(result.out, "lumvexor-headless " LUMVEXOR_VERSION "\n");
    EXPECT_EQ(result.err, "");
}

// Every file under `folder` with its bytes, links as their targets.
std::map<std::string, std::string> contentsOf(const std::filesystem::path& folder)
{
    // Keys are paths relative to `folder`, so two snapshots of the same folder can be compared
    // entry by entry.
    std::map<std::string, std::string> contents;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(folder).string();
        // Links are recorded by their target and are not followed, and folders only as "folder". A
        // write through link.ch8 would therefore show up as a change in game.ch8's bytes.
        contents[name] = entry.is_symlink() ? "-> " + std::filesystem::read_symlink(entry).string()
                         : entry.is_regular_file() ? readWholeFile(entry.path().string())
                                                   : "folder";
    }
    return contents;
}

struct ConflictCase {
    std::vector<std::string> arguments; // in a folder of ROM images, a link and a picture
    std::string line;
};

TEST(RunnerCommandLine, AnOutputThatWouldDestroyAnInputEndsWithStatus2AndWritesNothing)
{
    const ScratchFolder scratch;
    // game.ch8 is the ROM image that most cases name; the other three files carry other ROM
    // endings, and Game.SC8 also counts as a ROM image.
    scratch.write("game.ch8", romOf({0x6005, 0x1202}));
    for (const char* name : {"Game.SC8", "demo.c8", "demo.xo8"}) {
        scratch.write(name, romOf({0x00E0}));
    }
    // The link's target is relative and resolves inside the scratch folder, so link.ch8 leads to
    // game.ch8. That makes "--memory link.ch8 ./game.ch8" a write over the ROM image.
    std::filesystem::create_symlink("game.ch8", scratch.path() / "link.ch8");
    // 32 * 65 = 2080 bytes of '.', used as the expected picture that two cases name.
    scratch.write("expected.txt", std::vector<std::uint8_t>(32 * 65, '.'));
    // sub must exist so that paths such as sub/../expected.txt and sub/../out.txt resolve. This
    // shows that outputs are compared after their paths are resolved, not by their spelling.
    std::filesystem::create_directory(scratch.path() / "sub");
    const std::string never = "; inputs are never written";
    const std::vector<ConflictCase> cases = {
        // The forgotten "-": the built-in program runs, and the ROM image is an output.
        {{"--trace", "game.ch8"},
         "--trace game.ch8 would write over a ROM image, and no ROM image is named: "
         "did you mean '--trace - game.ch8'?"},
        {{"--memory", "game.ch8"},
         "--memory game.ch8 would write over a ROM image, and no ROM image is named: "
         "did you mean '--memory - game.ch8'?"},
        {{"--state", "Game.SC8"},
         "--state Game.SC8 would write over a ROM image, and no ROM image is named: "
         "did you mean '--state - Game.SC8'?"},
        {{"--tones", "demo.c8"},
         "--tones demo.c8 would write over a ROM image, and no ROM image is named: "
         "did you mean '--tones - demo.c8'?"},
        {{"--report", "demo.xo8"},
         "--report demo.xo8 would write over a ROM image, and no ROM image is named: "
         "did you mean '--report - demo.xo8'?"},
        // The ROM image and the expected pictures, by any name that leads to them.
        {{"--trace", "game.ch8", "game.ch8"}, "--trace game.ch8 would write over the ROM image game.ch8" + never},
        {{"--memory", "link.ch8", "./game.ch8"},
         "--memory link.ch8 would write over the ROM image ./game.ch8" + never},
        {{"--screen", "sub/../expected.txt", "--expect-screen", "expected.txt", "game.ch8"},
         "--screen sub/../expected.txt would write over the expected picture expected.txt" + never},
        {{"--report", "expected.txt", "--expect-screen", "expected.txt@0", "game.ch8"},
         "--report expected.txt would write over the expected picture expected.txt" + never},
        // Two outputs, also where neither exists yet.
        {{"--screen", "x.txt@5", "--screen", "x.txt@10", "game.ch8"},
         "--screen x.txt and --screen x.txt are one file; each output needs its own"},
        {{"--trace", "out.txt", "--tones", "sub/../out.txt", "game.ch8"},
         "--trace out.txt and --tones sub/../out.txt are one file; each output needs its own"},
    };
    // One snapshot is taken before all cases and checked after each one, so any file that was
    // created, changed or removed fails the case it happened in.
    const auto before = contentsOf(scratch.path());
    for (const ConflictCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        // The tool runs inside the scratch folder, so the bare names in the cases resolve there.
        const ToolResult result = runTool(c.arguments, scratch.path());
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, "lumvexor-headless: " + c.line +
                                  "\nlumvexor-headless: Try 'lumvexor-headless --help'.\n");
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(contentsOf(scratch.path()) == before) << "something was written";
    }

    // With a ROM image named, another file with a ROM image's ending is an output
    // like any other.
    const ToolResult written = runTool({"--steps", "0", "--memory", "demo.c8", "game.ch8"}, scratch.path());
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(scratch.read("demo.c8").size(), 32768u);
}

TEST(RunnerCommandLine, OptionsTakeTheirValueAfterAnEqualsSignToo)
{
    const ScratchFolder scratch;
    const std::string rom = scratch.write("rom.ch8", {});
    // The first 200 steps are the reset pause and are not traced, so --steps=210 gives exactly 10
    // lines, steps 201 to 210. The value of --poke=0x200=0x00 contains a second '=', so only the
    // first '=' separates the option from its value. Here --poke accepts a 0x prefix on both
    // sides, while "0x=1" was refused above.
    const ToolResult result =
        runTool({"--steps=210", "--trace=-", "--hold=5@1-2", "--poke=0x200=0x00", rom});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(parseTrace(result.out).size(), 10u);
}

TEST(RunnerCommandLine, StepsCountPauseStepsAndDefaultTo100000)
{
    // An empty ROM image runs over zeros: every step after the reset pause is a line.
    const ScratchFolder scratch;
    const std::string rom = scratch.write("empty.ch8", {});
    struct Case {
        std::vector<std::string> steps;
        // Checked only when lines are expected; cases with 0 lines never read it.
        std::uint64_t lastStep; // 0: no line
        std::size_t lines;
    };
    // The line count is the step bound minus the 200 pause steps when the bound is above 200: the
    // default 100000 gives 99800 lines, 250 gives 50 and 201 gives one. A bound of 200 or 0 ends
    // inside the pause and traces nothing.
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
        // The trace goes to a file, so the parsed lines are never mixed with anything else the
        // tool prints.
        arguments.insert(arguments.end(), {"--trace", scratch.file("trace.txt"), rom});
        SCOPED_TRACE(arguments[0]);
        const ToolResult result = runTool(arguments);
        ASSERT_EQ(result.status, 0) << result.err;
        const std::vector<TraceLine> lines = parseTrace(scratch.read("trace.txt"));
        ASSERT_EQ(lines.size(), c.lines);
        if (!lines.empty()) {
            EXPECT_EQ(lines.back().step, c.lastStep);
            // Every run that traces anything starts its trace at step 201, the first step after
            // the pause.
            EXPECT_EQ(lines.front().step, 201u);
        }
    }
}

TEST(RunnerCommandLine, AFileThatCannotBeWrittenEndsWithStatus1)
{
    const ScratchFolder scratch;
    const std::string rom = scratch.write("rom.ch8", romOf({0x00E0, 0x1202}));
    // The parent folder does not exist, so none of the files below can be created.
    const std::string nowhere = scratch.file("no-such-folder");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"--trace", nowhere + "/trace.txt"},
        {"--tones", nowhere + "/tones.txt"},
        {"--screen", nowhere + "/screen.txt"},
        {"--screen", nowhere + "/screen.png"},
        {"--memory", nowhere + "/memory.bin"},
        {"--state", nowhere + "/state.txt"},
        {"--report", nowhere + "/report.json"},
    };
    for (const auto& [option, path] : cases) {
        SCOPED_TRACE(option + " " + path);
        // The same ROM image is run 300 steps with each output in turn. The expected message ends
        // in the system's text for a missing path, and the status is 1 rather than the usage
        // status 2.
        const ToolResult result = runTool({"--steps", "300", option, path, rom});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "lumvexor-headless: cannot write '" + path + "': No such file or directory\n");
    }
}

TEST(RunnerMessages, MegaChipGreetingsArePrintedAndTheRunGoesOn)
{
    const ScratchFolder scratch;
    const std::string rom = scratch.write("megachip.ch8", romOf({0x0011, 0x0010, 0x00E0}));
    // 203 steps trace steps 201 to 203: three lines, one per instruction.
    const ToolResult result = runTool({"--steps", "203", "--trace", "-", rom});
    ASSERT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "lumvexor-headless: message box: VuzeZizezer: WHO activated megachip?! I don\u00B4t even..\n"
                          "lumvexor-headless: message box: VuzeZizezer: WHO deactivated megachip?!\n");
    const std::vector<TraceLine> lines = parseTrace(result.out);
    // The third line shows that the run went past the instructions that printed the two messages.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].opcode, "00E0");
}

TEST(RunnerRestart, 00FDReloadsTheRomImageFromItsPath)
{
    // The program overwrites its first instruction (6012 becomes 1212), then
    // restarts: after the reset pause the file's 6012 is back at 0x200.
    const ScratchFolder scratch;
    // The four instructions run at steps 201 to 204.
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
    // 00FD is the fourth instruction, at step 204, and V0 still holds 0x12 from the first
    // instruction.
    EXPECT_EQ(lines[3].step, 204u);
    EXPECT_EQ(lines[3].opcode, "00FD");
    EXPECT_EQ(lines[3].v.substr(0, 2), "12");
    // The restart brings another 200-step pause, so the next traced step is 204 + 200 + 1 = 405.
    // That is also the --steps bound, which is why there are exactly 5 lines.
    EXPECT_EQ(lines[4].step, 204u + 200u + 1u);
    EXPECT_EQ(lines[4].pc, "0200");
    EXPECT_EQ(lines[4].opcode, "6012");
    EXPECT_EQ(lines[4].v, std::string(32, '0'));
    EXPECT_EQ(lines[4].i, "0000");
    const std::string memory = scratch.read("memory.bin");
    ASSERT_EQ(memory.size(), 32768u);
    // The dump taken at the end has the file's bytes back at 0x200, in place of the overwritten
    // ones.
    EXPECT_EQ(memory.substr(0x200, program.size()), std::string(program.begin(), program.end()));
}

} // namespace
} // namespace runner_test
