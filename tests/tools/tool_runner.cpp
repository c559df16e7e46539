/*
 * Runs the headless tool as a child process and gathers what it leaves behind. runTool sends the
 * tool's output and error streams to files in a scratch folder, waits for it under a deadline, and
 * returns its exit status, peak memory and both streams. The other helpers build the memory
 * expected after a program loads, find test-suite ROMs, split output into lines, parse trace lines
 * and print doubles in full. Problems are reported with ADD_FAILURE or EXPECT, so a test goes on
 * after a failed start or a bad trace line.
 */
#include "tests/tools/tool_runner.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>

#include "core/machine_state.h"

// fexecve hands the runner's own environment to the tool.
extern char** environ;

namespace headless_tool_test {

namespace {

// In the child, between fork and exec: standard streams, folder, user, then the
// tool itself through a descriptor opened before the user was given up, so the
// user nobody needs no access to the folders on the tool's path.
[[noreturn]] void execTool(int toolFd, char* const* argv, int outFd, int errFd,
                           const std::filesystem::path& workingDirectory, bool asNobody)
{
    // Standard input reads from /dev/null, so the tool meets end of input at once. The dup2 copies
    // at 0, 1 and 2 do not carry O_CLOEXEC, so they outlive the exec.
    const int nullFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // The && chain stops at the first failing step. setgroups and setgid must come before setuid,
    // because after setuid the process may no longer change its groups.
    const bool ready =
        nullFd >= 0 && ::dup2(nullFd, 0) == 0 && ::dup2(outFd, 1) == 1 && ::dup2(errFd, 2) == 2 &&
        (workingDirectory.empty() || ::chdir(workingDirectory.c_str()) == 0) &&
        (!asNobody || (::setgroups(0, nullptr) == 0 && ::setgid(NobodyId) == 0 &&
                       ::setuid(NobodyId) == 0));
    if (ready) {
        ::fexecve(toolFd, argv, environ);
    }
    // This is reached when a step fails or fexecve returns. _exit skips the stdio buffers and exit
    // handlers copied from the test process; 127 is the shell's code for a command that could not
    // run.
    _exit(127);
}

} // namespace

ToolResult runTool(const std::vector<std::string>& arguments,
                   const std::filesystem::path& workingDirectory, bool asNobody)
{
    const ScratchFolder streams;
    const std::string outPath = streams.file("stdout");
    const std::string errPath = streams.file("stderr");

    // argv[0] is the tool's path. argv points into the strings of words, so words must not change
    // size while argv is in use.
    std::vector<std::string> words{LUMVEXOR_HEADLESS};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    ToolResult result;
    // The tool is opened before the fork, so the child runs it through this descriptor.
    const int toolFd = ::open(LUMVEXOR_HEADLESS, O_RDONLY | O_CLOEXEC);
    const int outFd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int errFd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // The fork happens only when all three descriptors opened; otherwise child is -1.
    const pid_t child = toolFd >= 0 && outFd >= 0 && errFd >= 0 ? ::fork() : -1;
    if (child == 0) {
        execTool(toolFd, argv.data(), outFd, errFd, workingDirectory, asNobody);
    }
    for (const int fd : {toolFd, outFd, errFd}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    if (child < 0) {
        ADD_FAILURE() << "cannot start " << LUMVEXOR_HEADLESS;
        return result;
    }
    // A run that hangs fails here instead of stopping the whole suite.
    int status = 0;
    rusage usage{};
    const auto deadline = std::chrono::steady_clock::now() + ToolTimeout;
    // wait4 with WNOHANG returns 0 while the child still runs, so the loop checks every 2 ms.
    while (::wait4(child, &status, WNOHANG, &usage) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::wait4(child, &status, 0, &usage);
            ADD_FAILURE() << "lumvexor-headless did not end within "
                          << ToolTimeout.count() << " s";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A death by signal maps to 128 plus the signal number, as shells report it. SIGKILL (9) gives
    // 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Linux reports ru_maxrss in kilobytes.
    result.maxResidentKiB = usage.ru_maxrss;
    result.out = readWholeFile(outPath);
    result.err = readWholeFile(errPath);
    return result;
}

std::string memoryAfterLoading(const std::vector<std::uint8_t>& program)
{
    // Memory starts as MemorySize zero bytes. A later copy overwrites an earlier one where they
    // overlap.
    std::string memory(lumvexor::MemorySize, '\0');
    std::copy(lumvexor::SmallFont.begin(), lumvexor::SmallFont.end(), memory.begin());
    std::copy(lumvexor::LargeFont.begin(), lumvexor::LargeFont.end(),
              memory.begin() + lumvexor::LargeFontStart);
    std::copy(program.begin(), program.end(), memory.begin() + lumvexor::ProgramStart);
    return memory;
}

std::optional<std::string> suiteRom(const std::string& name)
{
    const std::filesystem::path path =
        std::filesystem::path(LUMVEXOR_ROMS) / "chip8-test-suite" / name;
    if (!std::filesystem::is_regular_file(path)) {
        return std::nullopt;
    }
    return path.string();
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops each newline. Text "a\nb" gives two lines, and empty text gives none.
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<TraceLine> parseTrace(const std::string& text)
{
    std::vector<TraceLine> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::istringstream words(line);
        // The line splits at single spaces, so a double space makes an empty field and changes the
        // count.
        for (std::string word; std::getline(words, word, ' ');) {
            fields.push_back(word);
        }
        // A trace line has 8 fields, or 9 when a random byte follows. That ninth field is 'R' plus
        // two characters, so "R3F" gives random "3F".
        if (fields.size() != 8 && fields.size() != 9) {
            ADD_FAILURE() << "not a trace line: '" << line << "'";
            continue;
        }
        TraceLine parsed;
        // std::stoull throws when the step field is not a number.
        parsed.step = std::stoull(fields[0]);
        parsed.pc = fields[1];
        parsed.opcode = fields[2];
        parsed.v = fields[3];
        parsed.i = fields[4];
        parsed.sp = fields[5];
        parsed.delayTimer = fields[6];
        parsed.soundTimer = fields[7];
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
    // "%.17g" prints enough digits to tell any two doubles apart.
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// 0.1 is added negatively until the value is zero or below, so any rounding error piles up in the
// result. A start of zero or less is returned unchanged.
double delayAfterPause(double start)
{
    double delay = start;
    while (delay > 0.0) {
        delay += -0.1;
    }
    return delay;
}

} // namespace headless_tool_test
