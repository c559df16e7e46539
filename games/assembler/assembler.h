#pragma once

// The games' assembler: CHIP-8 and SUPER-CHIP source, a statement a line, to the bytes
// of a ROM image that loads at 0x200. The syntax is in games/README.md.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumvexor::games {

// Where the program's first byte lands: the machine loads a ROM image there.
inline constexpr std::uint32_t LoadAddress = 0x200;
// The most a ROM image may hold: memory from 0x200 to 0x7FFF.
inline constexpr std::size_t LargestProgram = 0x8000 - LoadAddress;

// One fault, at a line of a file.
struct Fault {
    std::string file;
    int line = 0;
    std::string message;
};
// "file:line: message", as compilers write it ("file: message" for the whole file).
std::string faultLine(const Fault& fault);

struct Assembly {
    std::vector<std::uint8_t> bytes; // empty where there are faults
    std::vector<Fault> faults;       // in the order of the source
};

// Reads a file's text, or nothing where it cannot be read.
using ReadFile = std::function<std::optional<std::string>(const std::filesystem::path&)>;
// The disk's files.
std::optional<std::string> readFromDisk(const std::filesystem::path& path);

// Assembles the source file at `path`, with the files it includes, named relative to
// the file that includes them.
Assembly assemble(const std::filesystem::path& path, const ReadFile& read = readFromDisk);

} // namespace lumvexor::games
