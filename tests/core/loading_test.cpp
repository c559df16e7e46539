// The load sequence, the memory map and loading ROM image files.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

#include "tests/core/test_machine.h"
#include "tests/support/hostile_files.h"
#include "tests/support/process.h"

namespace lumvexor::test {
namespace {

// A file that cannot be opened must produce exactly one message box, whose caption and text are
// compared with these strings character for character.
constexpr const char* UnopenableCaption = "Lumvexor issue detected";
constexpr const char* UnopenableText =
    "The selected file does not exist anymore or is not accessable.";

// Reads every byte from `from` up to MemorySize through readByte; a start at or beyond MemorySize
// returns true.
bool programAreaIsZeroFrom(const MachineState& state, std::int32_t from)
{
    for (std::int32_t address = from; address < MemorySize; ++address) {
        if (readByte(state, address) != 0) {
            return false;
        }
    }
    return true;
}

TEST(LoadSequence, StartUpLeavesFontsBootProgramAndResetRegisters)
{
    TestMachine t;
    t.startUp();
    // Pairs of address and expected byte spot-check the layout. The small font sits at 0x000 and
    // the large font at 0x050, ending before 0x0F0. The boot program runs from 0x200 with its last
    // byte at 0x322, and nothing follows it.
    const std::pair<std::int32_t, int> bytes[] = {
        {0x000, 0xF0}, {0x050, 0x7E}, {0x0EF, 0xC0}, {0x0F0, 0}, {0x200, 0x00}, {0x201, 0xFF},
        {0x322, BootProgram.back()}, {0x323, 0}};
    for (const auto& [address, value] : bytes) {
        EXPECT_EQ(readByte(t.state, address), value) << "address " << address;
    }
    EXPECT_EQ(t.state.PC, 0x200);
    // Reset sets the delay timer to 20 as a pause; loadProgram zeroes it so tests can step at
    // once.
    EXPECT_EQ(t.state.delayTimer, 20.0);
    EXPECT_EQ(t.state.SP, 0);
    EXPECT_EQ(t.host.bootMode, 1);
    EXPECT_EQ(t.frameBuffer.columns, 64);
    EXPECT_EQ(t.frameBuffer.modeWidth, 256);
    EXPECT_EQ(t.litPixels(), 0);
    EXPECT_TRUE(programAreaIsZeroFrom(t.state, 0x323));
    EXPECT_TRUE(std::equal(SmallFont.begin(), SmallFont.end(), t.state.memory.begin()));
    EXPECT_TRUE(std::equal(LargeFont.begin(), LargeFont.end(), t.state.memory.begin() + 0x50));
}

TEST(Memory, BytesReadUnsignedAndWritesKeepTheLowEightBits)
{
    TestMachine t;
    // Pairs of value written and byte read back: 0x1FF reads 0xFF, 256 reads 0 and -1 reads 0xFF.
    // So only the low eight bits are kept and reads are unsigned.
    const std::pair<std::int32_t, int> writes[] = {{0x1FF, 0xFF}, {256, 0}, {0x80, 0x80}, {-1, 0xFF}};
    for (const auto& [value, stored] : writes) {
        writeByte(t.state, 0x300, value);
        EXPECT_EQ(readByte(t.state, 0x300), stored) << "value " << value;
    }
}

TEST(Memory, AddressesOutsideMemoryAreReducedModulo32768)
{
    TestMachine t;
    // {address given, address meant}
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {0x8000, 0x0000}, {0x8205, 0x0205}, {0x7FFF, 0x7FFF}, {-1, 0x7FFF},
        {0x7FFFFFFF, 0x7FFF}, {static_cast<std::int32_t>(0x80000003u), 0x0003}};
    // Addresses keep their low 15 bits: 0x8205 becomes 0x0205, -1 becomes 0x7FFF and 0x80000003
    // becomes 0x0003. Each case zeroes its byte afterwards so the next case starts clean.
    for (const auto& [given, meant] : cases) {
        writeByte(t.state, given, 0xA5);
        EXPECT_EQ(t.state.memory[static_cast<std::size_t>(meant)], 0xA5) << "address " << given;
        EXPECT_EQ(readByte(t.state, given), 0xA5);
        t.state.memory[static_cast<std::size_t>(meant)] = 0;
    }
}

// resetMachine clears the registers, stack, sound timer and pixels, and sets PC and the delay
// timer. It leaves memory and the HighRes mode of 128 columns untouched.
TEST(LoadSequence, ResetAloneKeepsMemoryAndDisplayMode)
{
    TestMachine t;
    setDisplayMode(t.frameBuffer, DisplayMode::HighRes);
    xorPixel(t.frameBuffer, 3, 3);
    t.state.memory[0x400] = 0x42;
    t.state.delayTimer = 3.7;
    t.state.V[5] = 9;
    t.state.SP = 4;
    t.state.soundTimer = 8;
    resetMachine(t.state, t.frameBuffer);
    EXPECT_EQ(t.state.memory[0x400], 0x42);
    EXPECT_EQ(t.frameBuffer.columns, 128);
    EXPECT_EQ(t.litPixels(), 0);
    EXPECT_EQ(t.state.delayTimer, 20.0);
    EXPECT_EQ(t.state.V[5], 0);
    EXPECT_EQ(t.state.SP, 0);
    EXPECT_EQ(t.state.soundTimer, 0);
    EXPECT_EQ(t.state.PC, 0x200);
}

TEST(LoadSequence, NextLoadRestoresFontsAndClearsTheRegisterStore)
{
    ScratchFolder dir;
    TestMachine t;
    t.host.romPath = dir.write("rom.ch8", {0x12, 0x00});
    // Overwrite the glyph of 0, then save all sixteen registers.
    t.loadProgram({0x6000, 0xA000, 0xF055, 0x6707, 0xFF75});
    t.step(5);
    ASSERT_EQ(readByte(t.state, 0x000), 0x00);
    ASSERT_EQ(readByte(t.state, 0xF7), 0x07);
    // A following load must rewrite the font and zero 0xF0 through 0x1FF.
    loadRomImageSequence(t);
    EXPECT_TRUE(std::equal(SmallFont.begin(), SmallFont.end(), t.state.memory.begin()));
    for (std::int32_t address = 0xF0; address < 0x200; ++address) {
        EXPECT_EQ(readByte(t.state, address), 0) << "address " << address;
    }
}

TEST(LoadRomImage, FilesOfEveryKind)
{
    ScratchFolder dir;
    // Each file gets a fresh, started machine in HighRes with one lit pixel. This shows a
    // successful load switching back to 64 columns, and every load clearing the pixel.
    for (const HostileFile& file : makeHostileFiles(dir.path())) {
        SCOPED_TRACE(file.kind);
        TestMachine t;
        t.startUp();
        setDisplayMode(t.frameBuffer, DisplayMode::HighRes);
        xorPixel(t.frameBuffer, 1, 1);
        t.host.romPath = file.path;
        loadRomImageSequence(t);

        // Boot mode ends and PC returns to 0x200 whether or not the file opened.
        EXPECT_EQ(t.host.bootMode, 0);
        EXPECT_EQ(t.state.PC, 0x200);
        EXPECT_EQ(t.litPixels(), 0);
        if (file.opens) {
            EXPECT_TRUE(scripted::messageBoxes().empty());
            EXPECT_EQ(t.frameBuffer.columns, 64);
        } else {
            ASSERT_EQ(scripted::messageBoxes().size(), 1u);
            EXPECT_EQ(scripted::messageBoxes()[0].caption, UnopenableCaption);
            EXPECT_EQ(scripted::messageBoxes()[0].text, UnopenableText);
            EXPECT_EQ(t.frameBuffer.columns, 128) << "a failed load keeps the display mode";
        }
        EXPECT_EQ(t.state.shortfalls.romImageUnopened, !file.opens);
        EXPECT_EQ(t.state.shortfalls.romImageCutOff, file.cutOff);
        // The loaded bytes must match pattern(loadedBytes) at 0x200 and every byte after them must
        // be zero, so nothing beyond the reported length is written.
        const std::vector<std::uint8_t> expected = pattern(file.loadedBytes);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), t.state.memory.begin() + 0x200));
        EXPECT_TRUE(programAreaIsZeroFrom(t.state, 0x200 + static_cast<std::int32_t>(file.loadedBytes)));
        EXPECT_TRUE(std::equal(SmallFont.begin(), SmallFont.end(), t.state.memory.begin()));
    }
}

// Root reads a file whatever its permissions say, so as root the load runs in a
// child process that has given up root for the user nobody.
TEST(LoadRomImage, UnreadableFileIsReported)
{
    ScratchFolder dir;
    const std::string path = dir.write("locked.ch8", pattern(10));
    // Removing every permission bit means a process that is not root cannot open the file.
    std::filesystem::permissions(path, std::filesystem::perms::none);
    // The lambda builds its own machine so it can run unchanged in the child. It succeeds only if
    // a single box with the unopenable text appeared and 0x200 stayed zero.
    const auto loadIsReported = [&path] {
        TestMachine t;
        loadRomImage(t.state, t.frameBuffer, t.host, path);
        return scripted::messageBoxes().size() == 1 && scripted::messageBoxes()[0].text == UnopenableText &&
               readByte(t.state, 0x200) == 0;
    };
    if (geteuid() != 0) {
        EXPECT_TRUE(loadIsReported());
        return;
    }
    const std::optional<User> user = nobody();
    ASSERT_TRUE(user) << "there is no user nobody to load as";
    EXPECT_TRUE(checkAsUser(*user, loadIsReported));
}

// The bytes this process has read through system calls so far.
std::uint64_t bytesReadSoFar()
{
    // /proc/self/io holds "name: value" pairs. The loop reads a name and then its number, and
    // returns the number after "rchar:". If the file is absent or has no rchar, it returns 0.
    std::ifstream io("/proc/self/io");
    for (std::string field; io >> field;) {
        std::uint64_t value = 0;
        io >> value;
        if (field == "rchar:") {
            return value;
        }
    }
    return 0;
}

TEST(LoadRomImage, HugeSparseFileLoadsOnlyWhatFitsAndReadsNoMore)
{
    ScratchFolder dir;
    const std::string path = dir.write("huge.ch8", pattern(64));
    // Growing the file to 1 GiB adds holes that read as zeros, so memory past the 64 data bytes
    // stays zero.
    std::filesystem::resize_file(path, std::uintmax_t{1} << 30); // 1 GiB, all but 64 bytes holes
    TestMachine t;
    const std::uint64_t before = bytesReadSoFar();
    loadRomImage(t.state, t.frameBuffer, t.host, path);
    const std::uint64_t read = bytesReadSoFar() - before;
    EXPECT_TRUE(scripted::messageBoxes().empty());
    const std::vector<std::uint8_t> expected = pattern(64);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), t.state.memory.begin() + 0x200));
    EXPECT_TRUE(programAreaIsZeroFrom(t.state, 0x200 + 64));
    // The skip comes after the content checks, so those still run on systems without read
    // counting.
    if (before == 0) {
        GTEST_SKIP() << "this system does not count the bytes a process reads";
    }
    // What fits, and at most one buffer more.
    EXPECT_GE(read, static_cast<std::uint64_t>(MaxRomImageSize));
    EXPECT_LE(read, static_cast<std::uint64_t>(MaxRomImageSize) + 8192) << read << " bytes read";
}

TEST(LoadRomImage, FailedLoadStillEndsBootMode)
{
    TestMachine t;
    t.startUp();
    ASSERT_EQ(t.host.bootMode, 1);
    // The load fails because the directory does not exist, yet boot mode must still be cleared.
    loadRomImage(t.state, t.frameBuffer, t.host, "/nonexistent/rom.ch8");
    EXPECT_EQ(t.host.bootMode, 0);
}

} // namespace
} // namespace lumvexor::test
