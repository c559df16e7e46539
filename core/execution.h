#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/machine.h"

namespace lumvexor {

// An instruction as text: four upper-case hexadecimal characters c1 c2 c3 c4, the
// byte at PC and the byte after it. Kept in a fixed array: a step allocates nothing.
using OpcodeText = std::array<char, 4>;
// A sprite row as text of "0" and "1" characters, the most significant bit first.
using BinaryRowText = std::array<char, 8>;

OpcodeText opcodeText(std::uint8_t high, std::uint8_t low);
BinaryRowText binaryRow(std::uint8_t byte);

// What one character adds in parseHex: the text is upper-cased, then the code k
// of each character counts as k - 48 up to 60 and k - 55 above. A table of every
// character, built at compile time, so that an operand is a look-up per character.
inline constexpr std::array<std::uint32_t, 256> HexCharacterValues = [] {
    std::array<std::uint32_t, 256> values{};
    for (std::size_t index = 0; index < values.size(); ++index) {
        const auto character = static_cast<char>(index);
        const int code = (character >= 'a' && character <= 'z') ? character - 32 : character;
        values[index] = static_cast<std::uint32_t>(code <= 60 ? code - 48 : code - 55);
    }
    return values;
}();

// The value of one to three hexadecimal characters, upper- or lower-case.
constexpr std::int32_t parseHex(std::string_view text)
{
    std::uint32_t result = 0;
    for (char character : text) {
        result = result * 16 + HexCharacterValues[static_cast<unsigned char>(character)];
    }
    return static_cast<std::int32_t>(result);
}

// The text of the instruction at PC, from the bytes in memory now: what the next
// step that executes will decode.
OpcodeText instructionAtPC(const MachineState& state);

// One step of the machine: either the delay timer takes it, or the instruction at
// PC is fetched, decoded from its text, executed, and PC advances.
void executeStep(Machine& machine);

} // namespace lumvexor
