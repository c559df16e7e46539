// What only the program as a process shows: its standard output by another name, a
// full disk under its standard output, and a signal that stops it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <set>

#include "tests/runner/runner_harness.h"

namespace runner_test {
namespace {

using Json = nlohmann::json;

// Draws the glyph of 7 at (5, 3) and jumps to itself; the 0123 is skipped with a
// warning line at the end.
std::vector<std::uint8_t> sevenRom()
{
    return romOf({0x6005, 0x6103, 0x6207, 0xF229, 0xD015, 0x0123, 0x120C});
}

struct StandardOutputName {
    const char* name;
    std::string script; // how the program's standard output is made, "$0" "$@" the program
    std::string report; // the name --report is given
};

TEST(RunnerProcess, StandardOutputByAnyNameIsTheDashAndNeverCutOff)
{
    const ScratchFolder scratch;
    scratch.write("seven.ch8", sevenRom());
    scratch.write("both.txt", {});
    std::filesystem::create_hard_link(scratch.file("both.txt"), scratch.path() / "hard.txt");
    std::filesystem::create_symlink("both.txt", scratch.path() / "link.txt");
    const std::string toFile = "exec \"$0\" \"$@\" > both.txt";
    const std::string toPipe = "exec \"$0\" \"$@\"";
    const std::vector<StandardOutputName> names = {
        {"/dev/stdout to a file", toFile, "/dev/stdout"},
        {"/dev/fd/1", toFile, "/dev/fd/1"},
        {"/proc/self/fd/1", toFile, "/proc/self/fd/1"},
        {"the file it was sent to", toFile, "both.txt"},
        {"a link to that file", toFile, "link.txt"},
        {"a hard link to that file", toFile, "hard.txt"},
        {"/dev/stdout to a pipe", toPipe, "/dev/stdout"},
    };
    for (const StandardOutputName& c : names) {
        SCOPED_TRACE(c.name);
        // Both on standard output: the run would lose one of them.
        const ToolResult both =
            runToolInShell(c.script, {"--until-halt", "--screen", "-", "--report", c.report, "seven.ch8"}, scratch.path());
        EXPECT_EQ(both.status, 2);
        EXPECT_EQ(linesOf(both.err).front(), "lumvexor-headless: --screen - and --report " + c.report +
                                                 " both write standard output; one output at most may");
        EXPECT_EQ(both.out + scratch.read("both.txt"), "");

        // Alone, it is written through the descriptor: the benchmark's line before it
        // stays, where opening the file again would have cut it off.
        const ToolResult alone =
            runToolInShell(c.script, {"--benchmark", "--steps", "300", "--report", c.report, "seven.ch8"}, scratch.path());
        EXPECT_EQ(alone.status, 0) << alone.err;
        const std::string written = alone.out + scratch.read("both.txt");
        const std::size_t brace = written.find('{');
        ASSERT_NE(brace, std::string::npos) << written;
        EXPECT_NE(written.find(" steps/s\n"), std::string::npos) << written;
        EXPECT_EQ(Json::parse(written.substr(brace))["steps"], 300);
        EXPECT_EQ(namesIn(scratch.path()),
                  (std::vector<std::string>{"both.txt", "hard.txt", "link.txt", "seven.ch8"}));
        scratch.write("both.txt", {});
    }

    // Standard error by another name: the report after the lines already there.
    const ToolResult error = runToolInShell("exec \"$0\" \"$@\" 2> errors.txt",
                                            {"--until-halt", "--report", "/dev/stderr", "seven.ch8"}, scratch.path());
    EXPECT_EQ(error.status, 0);
    const std::string errors = scratch.read("errors.txt");
    EXPECT_EQ(errors.rfind("lumvexor-headless: warning: 1 instruction", 0), 0u) << errors;
    EXPECT_EQ(Json::parse(errors.substr(errors.find('{')))["status"], 0);
}

struct FullDiskCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string redirect; // of the program's standard output
    std::string line;
};

TEST(RunnerProcess, AFullDiskIsStatus1WhateverWasWritten)
{
    const ScratchFolder scratch;
    scratch.write("seven.ch8", sevenRom());
    const std::string full = "No space left on device";
    const std::vector<FullDiskCase> cases = {
        {"the usage text", {"--help"}, "> /dev/full", "cannot write standard output: " + full},
        {"the version", {"--version"}, "> /dev/full", "cannot write standard output: " + full},
        {"the trace on standard output", {"--until-halt", "--trace", "-", "seven.ch8"}, "> /dev/full",
         "cannot write standard output: " + full},
        {"the benchmark's line", {"--benchmark", "--steps", "10", "seven.ch8"}, "> /dev/full",
         "cannot write standard output: " + full},
        {"a report on the device", {"--until-halt", "--report", "/dev/full", "seven.ch8"}, "",
         "cannot write '/dev/full': " + full},
        {"a suite's lines", {"--suite", "suite.txt"}, "> /dev/full", "cannot write standard output: " + full},
    };
    scratch.write("suite.txt", {'s', ' ', 's', 'e', 'v', 'e', 'n', '.', 'c', 'h', '8', '\n'});
    for (const FullDiskCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolResult result = runToolInShell("exec \"$0\" \"$@\" " + c.redirect, c.arguments, scratch.path());
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find("lumvexor-headless: " + c.line + "\n"), std::string::npos) << result.err;
    }
}

TEST(RunnerProcess, AFileThatFillsUpAsItIsWrittenIsPutInPlaceNeverHalf)
{
    // Files may grow to 4 KiB only (ulimit -f counts blocks of 512 bytes), and the
    // signal that would end the program is ignored: a write past it fails as on a
    // full disk. The trace of 100000 steps is far longer; the report is not.
    const ScratchFolder scratch;
    scratch.write("loop.ch8", romOf({0x7001, 0x1200}));
    scratch.write("trace.txt", {'o', 'l', 'd'});
    const ToolResult result =
        runToolInShell("ulimit -f 8; trap '' XFSZ; exec \"$0\" \"$@\"",
                       {"--trace", "trace.txt", "--report", "report.json", "loop.ch8"}, scratch.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "lumvexor-headless: cannot write 'trace.txt': File too large\n");
    EXPECT_EQ(namesIn(scratch.path()), (std::vector<std::string>{"loop.ch8", "report.json"}));
    const Json report = Json::parse(scratch.read("report.json"));
    EXPECT_EQ(report["status"], 1);
    EXPECT_EQ(report["why"], "cannot write 'trace.txt': File too large");
}

TEST(RunnerProcess, ASignalStopsTheRunAndPutsNoOutputInPlace)
{
    const ScratchFolder scratch;
    const std::string rom = scratch.write("loop.ch8", romOf({0x7001, 0x1200}));
    for (const char* name : {"trace.txt", "memory.bin", "report.json"}) {
        scratch.write(name, {'o', 'l', 'd'});
    }
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        lumvexor::test::Process run = lumvexor::test::Process::start(
            {toolPath(), "--steps", "100000000000", "--trace", "trace.txt", "--memory", "memory.bin", "--report",
             "report.json", rom},
            lumvexor::test::inheritedEnvironment(), scratch.path(), {});
        // Until the run is under way: its new trace beside the old one has lines.
        bool writing = false;
        for (int wait = 0; wait < 2000 && !writing; ++wait) {
            for (const std::string& name : namesIn(scratch.path())) {
                writing = writing || (name.starts_with(".trace.txt.") &&
                                      std::filesystem::file_size(scratch.path() / name) > 0);
            }
            lumvexor::test::sleepFor(lumvexor::test::Seconds(0.005));
        }
        ASSERT_TRUE(writing) << "the run never began";
        ASSERT_EQ(::kill(run.pid(), signal), 0);
        ASSERT_TRUE(run.waitForExit(lumvexor::test::Seconds(10)));
        ASSERT_TRUE(run.status());
        EXPECT_TRUE(WIFSIGNALED(*run.status()));
        EXPECT_EQ(WTERMSIG(*run.status()), signal);
        EXPECT_EQ(namesIn(scratch.path()),
                  (std::vector<std::string>{"loop.ch8", "memory.bin", "report.json", "trace.txt"}));
        for (const char* name : {"trace.txt", "memory.bin", "report.json"}) {
            EXPECT_EQ(scratch.read(name), "old") << name;
        }
    }
}

TEST(RunnerProcess, ASignalInASuiteCountsOnlyTheTestsThatFinishedAndPutsNothingInPlaceAfterIt)
{
    // Two at a time: quick passes, then slow1 and slow2 run (each longer than the test
    // waits) and later waits for a free thread.
    const ScratchFolder scratch;
    scratch.write("seven.ch8", sevenRom());
    scratch.write("loop.ch8", romOf({0x7001, 0x1200}));
    const std::string slow = " --steps 100000000000 --trace ";
    const std::string suite = "quick --until-halt --screen quick.txt --report quick.json seven.ch8\n"
                              "slow1" + slow + "slow1.txt --report slow1.json loop.ch8\n"
                              "slow2" + slow + "slow2.txt --report slow2.json loop.ch8\n"
                              "later --until-halt --report later.json seven.ch8\n";
    scratch.write("suite.txt", {suite.begin(), suite.end()});
    for (const char* name : {"slow1.json", "slow2.json", "later.json", "junit.xml"}) {
        scratch.write(name, {'o', 'l', 'd'});
    }
    lumvexor::test::Process run = lumvexor::test::Process::start(
        {toolPath(), "--suite", "suite.txt", "-j", "2", "--junit", "junit.xml"}, lumvexor::test::inheritedEnvironment(),
        scratch.path(), {}, {.talk = true, .user = std::nullopt});
    const auto passed = run.readLine(lumvexor::test::Seconds(60));
    ASSERT_TRUE(passed);
    EXPECT_TRUE(passed->starts_with("PASS quick (")) << *passed;
    // Until both slow tests write their traces beside their names.
    std::set<std::string> writing;
    for (int wait = 0; wait < 2000 && writing.size() < 2; ++wait) {
        for (const std::string& name : namesIn(scratch.path())) {
            if ((name.starts_with(".slow1.txt.") || name.starts_with(".slow2.txt.")) &&
                std::filesystem::file_size(scratch.path() / name) > 0) {
                writing.insert(name.substr(0, 6));
            }
        }
        lumvexor::test::sleepFor(lumvexor::test::Seconds(0.005));
    }
    ASSERT_EQ(writing.size(), 2u) << "the slow tests never began";
    ASSERT_EQ(::kill(run.pid(), SIGINT), 0);
    const auto count = run.readLine(lumvexor::test::Seconds(10));
    ASSERT_TRUE(run.waitForExit(lumvexor::test::Seconds(10)));
    ASSERT_TRUE(run.status());
    EXPECT_TRUE(WIFSIGNALED(*run.status()));
    EXPECT_EQ(WTERMSIG(*run.status()), SIGINT);
    EXPECT_EQ(count, "1 passed, 0 failed; SIGINT stopped the suite before 'slow1', 'slow2' and 'later' finished");
    // The passed test's outputs in place, nothing of the others, nothing left beside them.
    EXPECT_EQ(namesIn(scratch.path()),
              (std::vector<std::string>{"junit.xml", "later.json", "loop.ch8", "quick.json", "quick.txt", "seven.ch8",
                                        "slow1.json", "slow2.json", "suite.txt"}));
    EXPECT_EQ(Json::parse(scratch.read("quick.json"))["status"], 0);
    for (const char* name : {"slow1.json", "slow2.json", "later.json"}) {
        EXPECT_EQ(scratch.read(name), "old") << name;
    }
    const std::string junit = scratch.read("junit.xml");
    for (const std::string test : {"slow1", "slow2", "later"}) {
        EXPECT_NE(junit.find("<testcase name=\"" + test + "\""), std::string::npos) << junit;
    }
    EXPECT_NE(junit.find("tests=\"4\" failures=\"0\" errors=\"3\""), std::string::npos) << junit;
    EXPECT_NE(junit.find("message=\"SIGINT stopped the suite before the test finished\" type=\"SIGINT\""),
              std::string::npos)
        << junit;
}

// Root writes every file whatever its permissions say, so as root the run is made
// as the user nobody.
TEST(RunnerProcess, AnOutputThatMayNotBeWrittenIsLeftAsItWas)
{
    const ScratchFolder scratch;
    std::filesystem::permissions(scratch.path(), std::filesystem::perms::all);
    const std::string rom = scratch.write("seven.ch8", sevenRom());
    const std::string locked = scratch.write("locked.txt", {'o', 'l', 'd'});
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                             std::filesystem::perms::others_read);
    const ToolResult result =
        runToolProcess({"--until-halt", "--trace", locked, "--memory", scratch.file("memory.bin"), rom}, {},
                       ::geteuid() == 0);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "lumvexor-headless: cannot write '" + locked + "': Permission denied\n");
    EXPECT_EQ(scratch.read("locked.txt"), "old");
    EXPECT_EQ(namesIn(scratch.path()), (std::vector<std::string>{"locked.txt", "seven.ch8"}));
}

} // namespace
} // namespace runner_test
