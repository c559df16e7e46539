#include "core/decoding.h"

#include <algorithm>

namespace lumvexor {

namespace {

constexpr std::string_view HexDigits = "0123456789ABCDEF";

// The text of every byte, two upper-case hexadecimal characters: an instruction's
// text is two look-ups, built once at compile time.
using ByteText = std::array<char, 2>;
constexpr std::array<ByteText, 256> ByteTexts = [] {
    std::array<ByteText, 256> texts{};
    for (std::size_t byte = 0; byte < texts.size(); ++byte) {
        texts[byte] = {HexDigits[byte >> 4], HexDigits[byte & 0xF]};
    }
    return texts;
}();

// The text of every byte as a sprite row, eight "0" and "1" characters.
constexpr std::array<BinaryRowText, 256> BinaryRowTexts = [] {
    std::array<BinaryRowText, 256> texts{};
    for (std::size_t byte = 0; byte < texts.size(); ++byte) {
        for (std::size_t bit = 0; bit < 8; ++bit) {
            texts[byte][bit] = (byte & (0x80u >> bit)) != 0 ? '1' : '0';
        }
    }
    return texts;
}();

// The "1" characters of every sprite row's text, found once at compile time.
constexpr std::array<LitColumns, 256> LitColumnsOfRows = [] {
    std::array<LitColumns, 256> rows{};
    for (std::size_t byte = 0; byte < rows.size(); ++byte) {
        const BinaryRowText& text = BinaryRowTexts[byte];
        for (std::size_t column = 0; column < text.size(); ++column) {
            if (text[column] == '1') {
                rows[byte].columns[rows[byte].count++] = static_cast<std::uint8_t>(column);
            }
        }
    }
    return rows;
}();

// A row's pattern: the characters it compares, and in place of the others the
// operand letters X, Y and N, or "." for a character that is neither compared nor
// read.
struct RowPattern {
    std::string_view text;
    Row row;
};

// The instruction table, a row a line, in the order of the Row names.
constexpr RowPattern RowPatterns[] = {
    {"0010", Row::LowResGreeting},
    {"0011", Row::HighResGreeting},
    {"00BN", Row::ScrollUp},
    {"00CN", Row::ScrollDown},
    {"00E0", Row::ClearScreen},
    {"00EE", Row::Return},
    {"00FB", Row::ScrollRight},
    {"00FC", Row::ScrollLeft},
    {"00FD", Row::Restart},
    {"00FE", Row::LowRes},
    {"00FF", Row::HighRes},
    {"1NNN", Row::Jump},
    {"2NNN", Row::Call},
    {"3XNN", Row::SkipIfEqual},
    {"4XNN", Row::SkipIfNotEqual},
    {"5XY.", Row::SkipIfRegistersEqual}, // 5XY0; 5XY1 .. 5XYF act as 5XY0
    {"6XNN", Row::Load},
    {"7XNN", Row::Add},
    {"8XY0", Row::Copy},
    {"8XY1", Row::Or},
    {"8XY2", Row::And},
    {"8XY3", Row::Xor},
    {"8XY4", Row::AddWithCarry},
    {"8XY5", Row::Subtract},
    {"8XY6", Row::ShiftRight},
    {"8XY7", Row::SubtractReversed},
    {"8XYE", Row::ShiftLeft},
    {"9XY.", Row::SkipIfRegistersDiffer}, // 9XY0; 9XY1 .. 9XYF act as 9XY0
    {"ANNN", Row::SetIndex},
    {"BNNN", Row::JumpPlusV0},
    {"CXNN", Row::Random},
    {"DXYN", Row::Draw},
    {"EX9E", Row::SkipIfKeyDown},
    {"EXA1", Row::SkipIfKeyUp},
    {"FX07", Row::ReadDelayTimer},
    {"FX0A", Row::WaitForKey},
    {"FX15", Row::SetDelayTimer},
    {"FX18", Row::SetSoundTimer},
    {"FX1E", Row::AddToIndex},
    {"FX29", Row::SmallGlyph},
    {"FX30", Row::LargeGlyph},
    {"FX33", Row::DecimalDigits},
    {"FX55", Row::StoreRegisters},
    {"FX65", Row::LoadRegisters},
    {"FX75", Row::SaveRegisters},
    {"FX85", Row::RestoreRegisters},
};

// Whether the pattern compares this character: a hexadecimal digit, not a letter
// that stands for an operand.
constexpr bool compares(char patternCharacter)
{
    return (patternCharacter >= '0' && patternCharacter <= '9') ||
           (patternCharacter >= 'A' && patternCharacter <= 'F');
}

// Compared exactly and case-sensitively, c1 first.
constexpr bool matches(const RowPattern& pattern, const OpcodeText& op)
{
    for (std::size_t k = 0; k < op.size(); ++k) {
        if (compares(pattern.text[k]) && pattern.text[k] != op[k]) {
            return false;
        }
    }
    return true;
}

static_assert(std::all_of(std::begin(RowPatterns), std::end(RowPatterns),
                          [](const RowPattern& pattern) { return pattern.text.size() == 4; }),
              "a pattern has a character for each of c1 c2 c3 c4");

// Two patterns that some text would match both: at every character, one of them
// does not compare or both compare the same.
constexpr bool overlap(const RowPattern& a, const RowPattern& b)
{
    for (std::size_t k = 0; k < 4; ++k) {
        if (compares(a.text[k]) && compares(b.text[k]) && a.text[k] != b.text[k]) {
            return false;
        }
    }
    return true;
}

constexpr bool atMostOneRowMatchesAnyText()
{
    for (std::size_t a = 0; a < std::size(RowPatterns); ++a) {
        for (std::size_t b = a + 1; b < std::size(RowPatterns); ++b) {
            if (overlap(RowPatterns[a], RowPatterns[b])) {
                return false;
            }
        }
    }
    return true;
}
static_assert(atMostOneRowMatchesAnyText(), "two rows of the instruction table match the same text");

// The rows are listed by c1, which every pattern compares: the rows of each first
// character lie side by side, from FirstRowOf[c] up to FirstRowOf[c + 1]. A text is
// held against the rows of its own c1 only, so that decoding all 65536 texts at
// start-up stays quick.
constexpr std::array<std::size_t, 17> FirstRowOf = [] {
    std::array<std::size_t, 17> first{};
    std::size_t row = 0;
    for (std::size_t digit = 0; digit < HexDigits.size(); ++digit) {
        first[digit] = row;
        while (row < std::size(RowPatterns) && RowPatterns[row].text[0] == HexDigits[digit]) {
            ++row;
        }
    }
    first[HexDigits.size()] = row;
    return first;
}();
static_assert(FirstRowOf.back() == std::size(RowPatterns),
              "the rows are listed by their first character, a hexadecimal digit");

constexpr Row rowOf(const OpcodeText& op)
{
    const auto digit = static_cast<std::size_t>(parseHex({&op[0], 1}));
    for (std::size_t k = FirstRowOf[digit]; k < FirstRowOf[digit + 1]; ++k) {
        if (matches(RowPatterns[k], op)) {
            return RowPatterns[k].row;
        }
    }
    return Row::None;
}

} // namespace

OpcodeText opcodeText(std::uint8_t high, std::uint8_t low)
{
    const ByteText& first = ByteTexts[high];
    const ByteText& second = ByteTexts[low];
    return {first[0], first[1], second[0], second[1]};
}

BinaryRowText binaryRow(std::uint8_t byte)
{
    return BinaryRowTexts[byte];
}

const LitColumns& litColumns(std::uint8_t byte)
{
    return LitColumnsOfRows[byte];
}

DecodedInstruction decodeInstruction(const OpcodeText& op)
{
    return {.row = rowOf(op),
            .x = static_cast<std::uint8_t>(parseHex({&op[1], 1})),
            .y = static_cast<std::uint8_t>(parseHex({&op[2], 1})),
            .n = static_cast<std::uint8_t>(parseHex({&op[3], 1})),
            .nn = static_cast<std::uint8_t>(parseHex({&op[2], 2})),
            .nnn = static_cast<std::uint16_t>(parseHex({&op[1], 3}))};
}

} // namespace lumvexor
