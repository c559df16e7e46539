#pragma once

// Runs lumvexor-headless and reads back what it wrote: its exit status, standard
// output and standard error, and its files. Most tests run it in-process, through
// the runner's library with standard output and standard error of their own; those
// where the process matters (what its descriptors are, the user it runs as, the
// memory it takes, a signal) run the built program.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/rom_bytes.h"
#include "tests/support/scratch_folder.h"

namespace runner_test {

struct ToolResult {
    int status = -1; // the exit status; 128 + n when signal n ended it, -1 when it did not end
    std::string out;
    std::string err;
    long maxResidentKiB = 0; // the most memory it held at once (a process only)
};

using lumvexor::test::readWholeFile;
using lumvexor::test::romOf;
using lumvexor::test::ScratchFolder;

// A process that takes longer fails the test and is ended.
inline constexpr std::chrono::seconds ToolTimeout{120};

// The runner's library with these words after the program's name, in
// `workingDirectory` when one is given.
ToolResult runTool(const std::vector<std::string>& arguments, const std::filesystem::path& workingDirectory = {});

// The built program, standard input empty, as the user nobody when `asNobody`
// (which needs root).
ToolResult runToolProcess(const std::vector<std::string>& arguments,
                          const std::filesystem::path& workingDirectory = {}, bool asNobody = false);

// The built program through /bin/sh -c: `script` may redirect its descriptors; the
// program is "$0", the arguments follow.
ToolResult runToolInShell(const std::string& script, const std::vector<std::string>& arguments,
                          const std::filesystem::path& workingDirectory);

// The path of the built program.
std::string toolPath();

// Memory as a load sequence leaves it: the fonts, then `program` from 0x200.
std::string memoryAfterLoading(const std::vector<std::uint8_t>& program);

// A ROM of the test suite in the shared folder, when it is there.
std::optional<std::string> suiteRom(const std::string& name);

// The lines of a text, without their newlines.
std::vector<std::string> linesOf(const std::string& text);

// The names of the files in a folder, hidden ones included: a new file left beside
// an output shows here.
std::vector<std::string> namesIn(const std::filesystem::path& folder);

// One line of the trace, split into its fields.
struct TraceLine {
    std::uint64_t step = 0;
    std::string pc;
    std::string opcode;
    std::string v;
    std::string i;
    std::string sp;
    std::string delayTimer;
    std::string soundTimer;
    std::optional<std::string> random; // the two digits after R
};

// Every line of a trace; a line that does not have the trace's shape fails the test.
std::vector<TraceLine> parseTrace(const std::string& text);

// printf("%.17g") of a value, as the trace prints the delay timer.
std::string printed17g(double value);

// The delay timer as it stands when a pause that began at `start` is over: the
// steps lower it by the double nearest to 0.1 while it is above zero.
double delayAfterPause(double start);

// A dark 64 x 32 text picture.
std::vector<std::uint8_t> darkText();

} // namespace runner_test
