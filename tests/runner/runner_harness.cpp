/*
 * Backs the runner tests with three ways to run lumvexor-headless and with helpers that read back
 * what it wrote. runTool calls the runner's library inside the test process, with two memory files
 * as standard output and standard error and with the process's working directory switched for the
 * call. runToolProcess and runToolInShell start the built program through runProgram and pass its
 * result through processResult, which turns a timeout or a failed start into a test failure. The
 * other functions build expected values or split the tool's text for comparison.
 */
#include "tests/runner/runner_harness.h"

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "core/machine_state.h"
#include "frontends/runner/program.h"

namespace runner_test {

using lumvexor::test::CommandResult;
using lumvexor::test::nobody;
using lumvexor::test::runProgram;
using lumvexor::test::RunOptions;

namespace {

// A file in memory that stands for one of the program's standard streams.
struct MemoryFile {
    int descriptor = ::memfd_create("runner-stream", MFD_CLOEXEC);
    ~MemoryFile() { ::close(descriptor); }

    // Reads with pread from offset 0 instead of read, because the runner's writes have moved the
    // descriptor's own offset to the end; the loop stops at end of file or on an error, keeping
    // what it had read.
    std::string read() const
    {
        std::string text;
        char buffer[1 << 16];
        for (off_t offset = 0;;) {
            const ssize_t got = ::pread(descriptor, buffer, sizeof buffer, offset);
            if (got <= 0) {
                return text;
            }
            text.append(buffer, static_cast<std::size_t>(got));
            offset += got;
        }
    }
};

// Runs in `folder` while it lives, then back where the test was.
struct InFolder {
    // The working directory belongs to the whole process, so while one lives every relative path
    // the runner opens resolves against folder; an empty folder leaves the directory alone, and
    // the destructor restores before either way.
    explicit InFolder(const std::filesystem::path& folder) : before(std::filesystem::current_path())
    {
        if (!folder.empty()) {
            std::filesystem::current_path(folder);
        }
    }
    ~InFolder() { std::filesystem::current_path(before); }
    std::filesystem::path before;
};

// A run that timed out or could not start is reported as a failure but its result is still
// returned, so the caller's own checks run as well.
ToolResult processResult(const CommandResult& run)
{
    if (run.timedOut) {
        ADD_FAILURE() << "lumvexor-headless did not end within " << ToolTimeout.count() << " s";
    } else if (run.exitCode < 0) {
        ADD_FAILURE() << "cannot start " << LUMVEXOR_HEADLESS;
    }
    return {.status = run.exitCode, .out = run.output, .err = run.errors, .maxResidentKiB = run.maxResidentKiB};
}

} // namespace

ToolResult runTool(const std::vector<std::string>& arguments, const std::filesystem::path& workingDirectory)
{
    const MemoryFile out;
    const MemoryFile err;
    const InFolder folder(workingDirectory);
    const int status = runner::runCommandLine(arguments, {out.descriptor, err.descriptor});
    // Both streams are read after the call returns and before the folder is restored;
    // maxResidentKiB stays 0, since only a process run measures it.
    return {.status = status, .out = out.read(), .err = err.read()};
}

ToolResult runToolProcess(const std::vector<std::string>& arguments, const std::filesystem::path& workingDirectory,
                          bool asNobody)
{
    std::vector<std::string> argv{LUMVEXOR_HEADLESS};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    RunOptions options;
    options.folder = workingDirectory;
    options.timeout = ToolTimeout;
    if (asNobody) {
        // Without a user named nobody nothing is run, and the default result, status -1, follows
        // the failure.
        options.user = nobody();
        if (!options.user) {
            ADD_FAILURE() << "there is no user nobody to run lumvexor-headless as";
            return {};
        }
    }
    return processResult(runProgram(argv, options));
}

ToolResult runToolInShell(const std::string& script, const std::vector<std::string>& arguments,
                          const std::filesystem::path& workingDirectory)
{
    // sh -c takes the word after the script as $0, so the program's path is $0 and the arguments
    // are $1 onward.
    std::vector<std::string> argv{"/bin/sh", "-c", script, LUMVEXOR_HEADLESS};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    RunOptions options;
    options.folder = workingDirectory;
    options.timeout = ToolTimeout;
    return processResult(runProgram(argv, options));
}

std::string toolPath()
{
    return LUMVEXOR_HEADLESS;
}

std::string memoryAfterLoading(const std::vector<std::uint8_t>& program)
{
    // Starts all zero, so every byte the fonts and the program do not cover is zero.
    std::string memory(lumvexor::MemorySize, '\0');
    std::copy(lumvexor::SmallFont.begin(), lumvexor::SmallFont.end(), memory.begin());
    std::copy(lumvexor::LargeFont.begin(), lumvexor::LargeFont.end(), memory.begin() + lumvexor::LargeFontStart);
    std::copy(program.begin(), program.end(), memory.begin() + lumvexor::ProgramStart);
    return memory;
}

std::optional<std::string> suiteRom(const std::string& name)
{
    const std::filesystem::path path = std::filesystem::path(LUMVEXOR_ROMS) / "chip8-test-suite" / name;
    // A missing ROM gives nullopt instead of a failure, so a test can skip when the shared folder
    // lacks it.
    if (!std::filesystem::is_regular_file(path)) {
        return std::nullopt;
    }
    return path.string();
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops each newline and makes no empty last line after a final newline: "a\n\nb\n"
    // gives "a", "" and "b".
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> namesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Sorted because a directory's iteration order is unspecified.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<TraceLine> parseTrace(const std::string& text)
{
    std::vector<TraceLine> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::istringstream words(line);
        // Splits on each single space, so two spaces in a row make an empty field and change the
        // count.
        for (std::string word; std::getline(words, word, ' ');) {
            fields.push_back(word);
        }
        // A line of the wrong shape is reported and skipped, so the result can hold fewer lines
        // than the text; stoull throws if the first field is not a number.
        if (fields.size() != 8 && fields.size() != 9) {
            ADD_FAILURE() << "not a trace line: '" << line << "'";
            continue;
        }
        TraceLine parsed;
        parsed.step = std::stoull(fields[0]);
        parsed.pc = fields[1];
        parsed.opcode = fields[2];
        parsed.v = fields[3];
        parsed.i = fields[4];
        parsed.sp = fields[5];
        parsed.delayTimer = fields[6];
        parsed.soundTimer = fields[7];
        // The ninth field must be R and two more characters; only those two are kept.
        if (fields.size() == 9) {
            EXPECT_EQ(fields[8].size(), 3u) << line;
            EXPECT_EQ(fields[8][0], 'R') << line;
            parsed.random = fields[8].substr(1);
        }
        lines.push_back(parsed);
    }
    return lines;
}

std::string printed17g(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

double delayAfterPause(double start)
{
    double delay = start;
    // Adds -0.1 until the value is no longer above zero, so it can end below zero: from 0.25 it
    // passes near 0.15 and 0.05 and stops near -0.05.
    while (delay > 0.0) {
        delay += -0.1;
    }
    return delay;
}

std::vector<std::uint8_t> darkText()
{
    std::string text;
    // 32 rows of 64 dots, each with its newline: 32 × 65 = 2080 bytes.
    for (int row = 0; row < 32; ++row) {
        text += std::string(64, '.') + "\n";
    }
    return {text.begin(), text.end()};
}

} // namespace runner_test
