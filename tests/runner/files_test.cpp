// What the runner leaves on disk: outputs put in place whole through links, made or
// not, FIFOs and devices written in place, nothing of an earlier run left to
// mislead, and every problem with a file found before the first step.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/runner/runner_harness.h"

namespace runner_test {
namespace {

using Json = nlohmann::json;

// Draws the glyph of 7 at (5, 3) and jumps to itself.
std::vector<std::uint8_t> sevenRom()
{
    return romOf({0x6005, 0x6103, 0x6207, 0xF229, 0xD015, 0x120A});
}

TEST(RunnerFiles, OutputsArePutInPlaceWholeWithNothingLeftBesideThem)
{
    const ScratchFolder scratch;
    scratch.write("seven.ch8", sevenRom());
    // An earlier trace that only its owner and group may read keeps its mode; the
    // state goes through a link to a file not yet made, the memory through a link to
    // an existing one.
    scratch.write("trace.txt", {'o', 'l', 'd'});
    std::filesystem::permissions(scratch.file("trace.txt"), std::filesystem::perms(0640));
    std::filesystem::create_symlink("state-target.txt", scratch.path() / "state.txt");
    scratch.write("memory-target.bin", {'o', 'l', 'd'});
    std::filesystem::create_symlink("memory-target.bin", scratch.path() / "memory.bin");
    const ToolResult result =
        runTool({"--until-halt", "--trace", "trace.txt", "--state", "state.txt", "--memory", "memory.bin", "--screen",
                 "seven.png", "--report", "report.json", "seven.ch8"},
                scratch.path());
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(namesIn(scratch.path()),
              (std::vector<std::string>{"memory-target.bin", "memory.bin", "report.json", "seven.ch8", "seven.png",
                                        "state-target.txt", "state.txt", "trace.txt"}));
    EXPECT_EQ(parseTrace(scratch.read("trace.txt")).size(), 6u);
    EXPECT_EQ(std::filesystem::status(scratch.file("trace.txt")).permissions(), std::filesystem::perms(0640));
    EXPECT_TRUE(std::filesystem::is_symlink(scratch.file("state.txt")));
    EXPECT_EQ(parseTrace(scratch.read("state-target.txt")).size(), 1u);
    EXPECT_TRUE(std::filesystem::is_symlink(scratch.file("memory.bin")));
    EXPECT_EQ(scratch.read("memory-target.bin"), memoryAfterLoading(sevenRom()));
    EXPECT_EQ(Json::parse(scratch.read("report.json"))["status"], 0);
}

struct OneFileCase {
    const char* name;
    std::vector<std::string> arguments; // in a folder with a.txt, a hard link to it and links
    std::string line;
};

TEST(RunnerFiles, TwoNamesOfOneFileAreOneOutputMadeOrNot)
{
    const ScratchFolder scratch;
    scratch.write("seven.ch8", sevenRom());
    scratch.write("a.txt", {'a'});
    std::filesystem::create_hard_link(scratch.file("a.txt"), scratch.path() / "hard.txt");
    std::filesystem::create_symlink("later.txt", scratch.path() / "to-later.txt");
    std::filesystem::create_symlink("to-later.txt", scratch.path() / "to-to-later.txt");
    std::filesystem::create_directory(scratch.path() / "sub");
    std::filesystem::create_symlink("../later.txt", scratch.path() / "sub" / "up.txt");
    const std::string one = " are one file; each output needs its own";
    const std::vector<OneFileCase> cases = {
        {"a hard link", {"--trace", "a.txt", "--state", "hard.txt"}, "--trace a.txt and --state hard.txt" + one},
        {"a link to a file not yet made", {"--trace", "later.txt", "--state", "to-later.txt"},
         "--trace later.txt and --state to-later.txt" + one},
        {"a link to a link to it", {"--memory", "to-to-later.txt", "--trace", "later.txt"},
         "--trace later.txt and --memory to-to-later.txt" + one},
        {"a link in another folder", {"--tones", "sub/up.txt", "--report", "later.txt"},
         "--tones sub/up.txt and --report later.txt" + one},
    };
    for (const OneFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back("seven.ch8");
        const ToolResult result = runTool(arguments, scratch.path());
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, "lumvexor-headless: " + c.line + "\nlumvexor-headless: Try 'lumvexor-headless --help'.\n");
        EXPECT_FALSE(std::filesystem::exists(scratch.file("later.txt")));
        EXPECT_EQ(scratch.read("a.txt"), "a");
    }
}

// A character device that discards what it is given: one of our own where we may
// make one (as root), else the system's.
std::string nullDevice(const ScratchFolder& scratch)
{
    const std::string own = scratch.file("null");
    if (::mknod(own.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0) {
        return own;
    }
    return "/dev/null";
}

TEST(RunnerFiles, AFifoAndADeviceAreWrittenInPlaceAndStayWhatTheyAre)
{
    const ScratchFolder scratch;
    const std::string rom = scratch.write("seven.ch8", sevenRom());
    const std::string device = nullDevice(scratch);
    const std::string fifo = scratch.file("trace.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string read;
    std::thread reader([&] {
        std::ifstream in(fifo, std::ios::binary);
        read.assign(std::istreambuf_iterator<char>(in), {});
    });
    // Two names of one memory device are no conflict: nothing written there is read.
    const ToolResult result =
        runTool({"--until-halt", "--trace", fifo, "--memory", device, "--report", device, rom});
    reader.join();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(parseTrace(read).size(), 6u);
    struct stat status {};
    ASSERT_EQ(::stat(fifo.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    ASSERT_EQ(::stat(device.c_str(), &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));
    EXPECT_EQ(status.st_rdev, ::makedev(1, 3));
    EXPECT_EQ(namesIn(scratch.path()).size(), device == "/dev/null" ? 2u : 3u) << "nothing was made beside them";
}

struct StaleCase {
    const char* name;
    std::vector<std::string> arguments; // in a folder of files from an earlier run
    int status;
    std::vector<std::string> gone;      // files of the earlier run that this one removes
    std::vector<std::string> unchanged; // files that stay as they were
};

TEST(RunnerFiles, NothingOfAnEarlierRunStaysToMislead)
{
    const std::vector<StaleCase> cases = {
        // A passing run leaves no difference picture of a failing one.
        {"a passing run", {"--until-halt", "--expect-screen", "seven.txt", "--diff", "diff.png", "seven.ch8"}, 0,
         {"diff.png"}, {"seven.txt"}},
        // A picture whose moment never came is no picture at all.
        {"a moment never reached",
         {"--frames", "11", "--screen", "late.txt@400", "--screen", "early.txt@10f", "seven.ch8"}, 3, {"late.txt"},
         {}},
        // A run that cannot start writes its report and leaves no output of before.
        {"a ROM image that is not there",
         {"--trace", "trace.txt", "--screen", "late.txt", "--diff", "diff.png", "--expect-screen", "seven.txt",
          "--report", "report.json", "missing.ch8"},
         1, {"trace.txt", "late.txt", "diff.png"}, {"seven.txt"}},
        // A command line that cannot be read writes the report alone.
        {"a usage error", {"--report", "report.json", "--trace", "trace.txt", "--bogus", "seven.ch8"}, 2, {},
         {"trace.txt", "late.txt", "diff.png"}},
    };
    for (const StaleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ScratchFolder scratch;
        scratch.write("seven.ch8", sevenRom());
        ASSERT_EQ(runTool({"--until-halt", "--screen", "seven.txt", "seven.ch8"}, scratch.path()).status, 0);
        for (const char* old : {"diff.png", "late.txt", "trace.txt", "report.json"}) {
            scratch.write(old, {'o', 'l', 'd'});
        }
        const std::string expected = scratch.read("seven.txt");
        const ToolResult result = runTool(c.arguments, scratch.path());
        EXPECT_EQ(result.status, c.status) << result.err;
        for (const std::string& name : c.gone) {
            EXPECT_FALSE(std::filesystem::exists(scratch.file(name))) << name;
        }
        for (const std::string& name : c.unchanged) {
            EXPECT_NE(scratch.read(name), "") << name;
            EXPECT_TRUE(scratch.read(name) == "old" || scratch.read(name) == expected) << name;
        }
        // The report is this run's whenever the run names one.
        const Json report = Json::parse(scratch.read("report.json"), nullptr, false);
        if (std::find(c.arguments.begin(), c.arguments.end(), "--report") != c.arguments.end()) {
            ASSERT_TRUE(report.is_object()) << scratch.read("report.json");
            EXPECT_EQ(report["status"], c.status);
            EXPECT_FALSE(report["why"].get<std::string>().empty());
        }
        for (const std::string& name : namesIn(scratch.path())) {
            EXPECT_NE(name.front(), '.') << "left beside its output: " << name;
        }
    }
}

struct ReportOfUsageErrorCase {
    const char* name;
    std::vector<std::string> arguments;
    bool written;
};

TEST(RunnerFiles, TheReportOfACommandLineThatCannotBeReadIsWrittenOnlyWhereNoOtherWordNamesIt)
{
    const ScratchFolder scratch;
    scratch.write("game.ch8", sevenRom());
    scratch.write("expected.txt", darkText());
    const std::vector<ReportOfUsageErrorCase> cases = {
        {"a file of its own", {"--report", "report.json", "--bogus", "game.ch8"}, true},
        {"after an equals sign", {"--report=report.json", "--steps", "x"}, true},
        {"the ROM image", {"--report", "game.ch8", "--bogus", "game.ch8"}, false},
        {"an expected picture", {"--report", "expected.txt", "--expect-screen=expected.txt", "--bogus"}, false},
        {"the forgotten -", {"--report", "game.ch8", "--bogus"}, false},
        {"standard output", {"--report", "-", "--bogus"}, false},
    };
    for (const ReportOfUsageErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(scratch.file("report.json"));
        const std::string rom = scratch.read("game.ch8");
        const std::string picture = scratch.read("expected.txt");
        const ToolResult result = runTool(c.arguments, scratch.path());
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(scratch.read("game.ch8"), rom);
        EXPECT_EQ(scratch.read("expected.txt"), picture);
        EXPECT_EQ(std::filesystem::exists(scratch.file("report.json")), c.written);
        if (c.written) {
            const Json report = Json::parse(scratch.read("report.json"));
            EXPECT_EQ(report["status"], 2);
            EXPECT_EQ(report["why"], linesOf(result.err).front().substr(std::string("lumvexor-headless: ").size()));
            EXPECT_EQ(report["end"], nullptr);
        }
    }
}

struct CheckedBeforeCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string line;
};

TEST(RunnerFiles, AProblemThatIsThereAtTheStartEndsALongRunBeforeItsFirstStep)
{
    const ScratchFolder scratch;
    scratch.write("seven.ch8", sevenRom());
    scratch.write("expected.txt", darkText());
    scratch.write("broken.png", {'n', 'o'});
    scratch.write("state.txt", {'P', 'C', '=', 'x'});
    const std::vector<CheckedBeforeCase> cases = {
        {"a missing expected picture", {"--expect-screen", "missing.txt"}, "missing.txt: No such file or directory"},
        {"an expected picture that is none", {"--expect-screen", "broken.png@500"}, "broken.png: not a PNG image"},
        {"a missing expected state", {"--expect-state", "missing.state"}, "missing.state: No such file or directory"},
        {"an expected state that is none", {"--expect-state", "state.txt"},
         "state.txt: word 1 'PC=x': PC is a hexadecimal address"},
        {"a missing output folder", {"--screen", "nowhere/x.png@900"},
         "cannot write 'nowhere/x.png': No such file or directory"},
        {"an output that is a folder", {"--trace", "."}, "cannot write '.': Is a directory"},
    };
    for (const CheckedBeforeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Ten billion steps would take a minute: the run must not begin.
        std::vector<std::string> arguments = {"--steps", "10000000000", "--expect-screen", "expected.txt@0",
                                              "--report", "report.json"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        arguments.push_back("seven.ch8");
        const ToolResult result = runTool(arguments, scratch.path());
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "lumvexor-headless: " + c.line + "\n");
        const Json report = Json::parse(scratch.read("report.json"));
        EXPECT_EQ(report["steps"], 0);
        EXPECT_EQ(report["end"], nullptr);
        EXPECT_EQ(report["why"], c.line);
    }
}

} // namespace
} // namespace runner_test
