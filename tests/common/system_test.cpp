// The services that every real frontend gives from the standard library: the current
// directory, random bytes and the clock.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "core/machine_services.h"
#include "frontends/common/random_bytes.h"
#include "shell/desktop_services.h"
#include "tests/support/scratch_folder.h"

namespace {

TEST(SystemServices, CurrentDirectoryEndsInTheSeparator)
{
    const std::filesystem::path before = std::filesystem::current_path();
    const lumvexor::test::ScratchFolder folder("lumvexor-cwd");
    std::filesystem::current_path(folder.path());
    const std::string shown = toolkit::currentDirectory();
    std::filesystem::current_path(before);

    EXPECT_EQ(shown, folder.path().string() + "/");
}

TEST(SystemServices, RandomBytesCoverEveryValueFrom0To255)
{
    std::array<int, 256> seen{};
    for (int draw = 0; draw < 20000; ++draw) {
        const int byte = toolkit::randomByte();
        ASSERT_GE(byte, 0);
        ASSERT_LE(byte, 255);
        ++seen[static_cast<std::size_t>(byte)];
    }
    // About 78 of each; a value that never came (odds below 1 in 10^30) means a
    // narrower range.
    for (int value = 0; value < 256; ++value) {
        EXPECT_GT(seen[static_cast<std::size_t>(value)], 0) << value;
    }
}

TEST(SystemServices, ClockCountsMillisecondsForward)
{
    const std::int64_t start = toolkit::milliseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(toolkit::milliseconds() - start, 20);
}

TEST(SystemServices, ASeedRepeatsTheBytesOfOneDrawEach)
{
    // The top eight bits of one std::mt19937 draw, as the runner and the tests' double
    // take them: the same bytes for a seed wherever they are drawn.
    toolkit::seedRandomBytes(1234);
    std::mt19937 same(1234);
    for (int draw = 0; draw < 100; ++draw) {
        ASSERT_EQ(toolkit::randomByte(), static_cast<int>(same() >> 24)) << draw;
    }
}

} // namespace
