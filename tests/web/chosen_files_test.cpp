// The files the page hands over, kept under games/ in the module's file system: by
// their own name, and only when they were taken whole and fit the machine (an empty
// file fits, and loads nothing); otherwise
// their path names nothing, whatever that name held before.
#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "frontends/web/chosen_files.h"
#include "tests/support/scratch_folder.h"

namespace {

using toolkit::web::chosenFilePath;
using toolkit::web::keepChosenFile;

TEST(ChosenFiles, AFileIsKeptByItsOwnName)
{
    const std::filesystem::path games = "/games";
    const std::vector<std::pair<std::string, std::string>> names = {
        {"pong.ch8", "/games/pong.ch8"},
        {"roms/pong.ch8", "/games/pong.ch8"},      // an address's path
        {"C:\\roms\\pong.ch8", "/games/pong.ch8"}, // a name with backslashes
        {"ROM with spaces", "/games/ROM with spaces"},
        {"\xC3\xA9t\xC3\xA9.ch8", "/games/\xC3\xA9t\xC3\xA9.ch8"},
        {"", "/games/rom"},
        {".", "/games/rom"},
        {"..", "/games/rom"},
        {"roms/", "/games/rom"},
        {std::string("a\0b", 3), "/games/rom"},
    };
    for (const auto& [name, path] : names) {
        const std::u8string utf8 = chosenFilePath(games, name).u8string();
        EXPECT_EQ(std::string(utf8.begin(), utf8.end()), path) << "name " << name;
    }
}

TEST(ChosenFiles, OnlyAFileTakenWholeThatFitsIsKept)
{
    lumvexor::test::ScratchFolder scratch("lumvexor-chosen");
    const std::filesystem::path games = scratch.path() / "games";
    constexpr std::size_t Largest = 16;
    const std::vector<std::uint8_t> fits(Largest, 0x12);
    const std::vector<std::uint8_t> tooLarge(Largest + 1, 0x12);
    const std::vector<std::uint8_t> empty;
    const std::vector<std::uint8_t> small = {0x00, 0xE0, 0x12, 0x00};
    struct Case {
        const char* what;
        std::optional<std::span<const std::uint8_t>> bytes;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"a small file", std::span(small), true},
        {"a file as large as the machine takes", std::span(fits), true},
        {"a file one byte larger", std::span(tooLarge), false},
        {"an empty file", std::span(empty), true},
        {"a file that could not be read", std::nullopt, false},
    };
    std::filesystem::create_directories(games);
    for (const Case& c : cases) {
        // The name held a file before: a kept file replaces it, a refused one removes it.
        scratch.write("games/game.ch8", {0xAA, 0xBB});
        const std::string path = keepChosenFile(games, "game.ch8", c.bytes, Largest);
        EXPECT_EQ(path, (games / "game.ch8").string()) << c.what;
        if (c.kept) {
            const std::string held = lumvexor::test::readWholeFile(path);
            EXPECT_EQ(std::vector<std::uint8_t>(held.begin(), held.end()),
                      std::vector<std::uint8_t>(c.bytes->begin(), c.bytes->end()))
                << c.what;
        } else {
            EXPECT_FALSE(std::filesystem::exists(path)) << c.what;
        }
    }
}

TEST(ChosenFiles, TheFolderIsMadeWhenMissing)
{
    lumvexor::test::ScratchFolder scratch("lumvexor-chosen");
    const std::vector<std::uint8_t> bytes = {0x12, 0x00};
    const std::string path = keepChosenFile(scratch.path() / "games", "loop.ch8", std::span(bytes), 100);
    EXPECT_EQ(lumvexor::test::readWholeFile(path), std::string("\x12\x00", 2));
}

} // namespace
