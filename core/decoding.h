#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace lumvexor {

// An instruction as text: four upper-case hexadecimal characters c1 c2 c3 c4, the
// byte at PC and the byte after it. Kept in a fixed array: decoding allocates nothing.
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

// The rows of the instruction table, named for what they do, in its order (their
// patterns are in decoding.cpp); None for a text that matches no row.
enum class Row : std::uint8_t {
    None, LowResGreeting, HighResGreeting, ScrollUp, ScrollDown, ClearScreen, Return,
    ScrollRight, ScrollLeft, Restart, LowRes, HighRes, Jump, Call, SkipIfEqual, SkipIfNotEqual,
    SkipIfRegistersEqual, Load, Add, Copy, Or, And, Xor, AddWithCarry, Subtract, ShiftRight,
    SubtractReversed, ShiftLeft, SkipIfRegistersDiffer, SetIndex, JumpPlusV0, Random, Draw,
    SkipIfKeyDown, SkipIfKeyUp, ReadDelayTimer, WaitForKey, SetDelayTimer, SetSoundTimer,
    AddToIndex, SmallGlyph, LargeGlyph, DecimalDigits, StoreRegisters, LoadRegisters,
    SaveRegisters, RestoreRegisters,
};

// What the step needs of an instruction: the row its text matches and the operand
// fields, each read back from its characters with parseHex. Eight bytes, so that a
// table of every instruction stays small.
struct DecodedInstruction {
    Row row = Row::None;
    std::uint8_t x = 0;    // c2: a register
    std::uint8_t y = 0;    // c3: a register
    std::uint8_t n = 0;    // c4
    std::uint8_t nn = 0;   // c3 c4
    std::uint16_t nnn = 0; // c2 c3 c4
};
static_assert(sizeof(DecodedInstruction) == 8);

// Decodes an instruction's text: its characters compared with the rows' patterns
// one by one, c1 first, then the operands read back from them.
DecodedInstruction decodeInstruction(const OpcodeText& op);

// The columns of a sprite row's "1" characters, from the left (column 0 is the
// first character): the pixels the row toggles, in the order it toggles them.
struct LitColumns {
    std::uint8_t count;
    std::array<std::uint8_t, 8> columns;
};
const LitColumns& litColumns(std::uint8_t byte);

} // namespace lumvexor
