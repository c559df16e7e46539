// Whatever file is named as the ROM image, the run loads it or ends at once with
// status 1 and a line that names the file and the system's reason; it never hangs
// and never writes its outputs after a failed load. A file longer than what loads
// is loaded with a warning.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/runner/runner_harness.h"
#include "tests/support/hostile_files.h"

namespace runner_test {
namespace {

using lumvexor::test::HostileFile;
using lumvexor::test::pattern;

// Why the system cannot read each kind of file that does not open.
std::string reasonFor(const std::string& kind)
{
    if (kind == "folder") {
        return "Is a directory";
    }
    if (kind == "FIFO" || kind == "character device") {
        return "not a regular file";
    }
    if (kind == "loop of links") {
        return "Too many levels of symbolic links";
    }
    return "No such file or directory"; // a missing or empty name, a dangling link
}

void expectNotLoaded(const ToolResult& result, const ScratchFolder& scratch, const std::string& line)
{
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "lumvexor-headless: " + line + "\n");
    EXPECT_EQ(result.out, "") << "no trace";
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "memory.bin"));
}

TEST(RunnerHostileFiles, EachKindLoadsOrEndsTheRunWithItsReason)
{
    const ScratchFolder roms;
    for (const HostileFile& file : lumvexor::test::makeHostileFiles(roms.path())) {
        SCOPED_TRACE(file.kind);
        const ScratchFolder scratch;
        const ToolResult result = runTool(
            {"--steps", "0", "--trace", "-", "--memory", scratch.file("memory.bin"), "--", file.path});
        const std::string shown = file.path.empty() ? "''" : file.path;
        if (!file.opens) {
            expectNotLoaded(result, scratch, shown + ": " + reasonFor(file.kind));
            continue;
        }
        EXPECT_EQ(result.status, 0) << result.err;
        if (file.cutOff) {
            const std::uintmax_t size = std::filesystem::file_size(file.path);
            EXPECT_EQ(result.err, "lumvexor-headless: warning: " + shown + " holds " + std::to_string(size) +
                                      " bytes, more than the 32256 that load: the rest is left out\n");
        } else if (file.loadedBytes == 0) {
            EXPECT_EQ(result.err, "lumvexor-headless: warning: " + shown + " is empty: the machine runs over zeros\n");
        } else {
            EXPECT_EQ(result.err, "");
        }
        EXPECT_EQ(scratch.read("memory.bin"), memoryAfterLoading(pattern(file.loadedBytes)));
    }
}

// Root reads a file whatever its permissions say, so as root the run is made as
// the user nobody.
TEST(RunnerHostileFiles, AnUnreadableFileEndsTheRunWithItsReason)
{
    const ScratchFolder roms;
    const std::string path = roms.write("locked.ch8", pattern(10));
    std::filesystem::permissions(path, std::filesystem::perms::none);
    const ScratchFolder scratch;
    std::filesystem::permissions(scratch.path(), std::filesystem::perms::all);
    const ToolResult result = runToolProcess(
        {"--steps", "0", "--trace", "-", "--memory", scratch.file("memory.bin"), path}, {}, ::geteuid() == 0);
    expectNotLoaded(result, scratch, path + ": Permission denied");
}

} // namespace
} // namespace runner_test
