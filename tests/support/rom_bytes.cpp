/*
 * Turns 16-bit instructions into byte pairs, high byte first, either as a ROM image vector or
 * written straight into machine memory, and writes byte vectors to files. E.g. 0x6201 becomes 62
 * 01.
 */
#include "tests/support/rom_bytes.h"

#include <fstream>

namespace lumvexor::test {

std::vector<std::uint8_t> romOf(std::initializer_list<std::uint16_t> instructions)
{
    std::vector<std::uint8_t> bytes;
    for (std::uint16_t instruction : instructions) {
        bytes.push_back(static_cast<std::uint8_t>(instruction >> 8));
        bytes.push_back(static_cast<std::uint8_t>(instruction & 0xFF));
    }
    return bytes;
}

void writeInstructions(MachineState& state, std::int32_t address, const std::vector<std::uint16_t>& instructions)
{
    for (std::uint16_t instruction : instructions) {
        writeByte(state, address, instruction >> 8);
        // Each byte's address goes through addressPlus rather than plain addition, so address
        // arithmetic stays the machine's own.
        writeByte(state, addressPlus(address, 1), instruction & 0xFF);
        address = addressPlus(address, 2);
    }
}

bool writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The failure check comes after close, so an error while flushing also counts as a failed
    // write.
    out.close();
    return !out.fail();
}

} // namespace lumvexor::test
