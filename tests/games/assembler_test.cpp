// The games' assembler: every instruction form against the row and the operands the
// core decodes from its bytes, names defined before and after their use, data, and
// faults with their file and line.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/decoding.h"
#include "games/assembler/assembler.h"

namespace lumvexor::games {
namespace {

// Sources in memory, by name: main.asm first.
Assembly assembleFiles(const std::map<std::string, std::string>& files)
{
    // The assembler asks for each file by path, and the path is looked up by its generic_string,
    // so "lib/routine.asm" matches with '/' on any platform. A name absent from the map reads as
    // std::nullopt, which the fault cases show as "cannot read 'gone.asm'" for an include and
    // "main.asm: cannot be read" for the first file.
    return assemble("main.asm", [&](const std::filesystem::path& path) -> std::optional<std::string> {
        const auto file = files.find(path.generic_string());
        if (file == files.end()) return std::nullopt;
        return file->second;
    });
}

Assembly assembleText(const std::string& text) { return assembleFiles({{"main.asm", text}}); }

// Joins every fault's line with a newline, so an assembly without faults gives "" and a failing
// check prints all of its faults at once.
std::string faultsOf(const Assembly& assembly)
{
    std::string text;
    for (const Fault& fault : assembly.faults) text += faultLine(fault) + "\n";
    return text;
}

// One instruction's source, with the row and fields the core should decode from its two bytes; a
// field of -1 is skipped, so each form checks only the operands it has.
struct Form {
    const char* source;
    Row row;
    int x, y, n, nn, nnn; // -1: not compared
};

// Each form once, with operands that tell the fields apart.
const Form Forms[] = {
    {"cls", Row::ClearScreen, -1, -1, -1, -1, -1},
    {"ret", Row::Return, -1, -1, -1, -1, -1},
    {"scd 7", Row::ScrollDown, -1, -1, 7, -1, -1},
    {"scu 3", Row::ScrollUp, -1, -1, 3, -1, -1},
    {"scr", Row::ScrollRight, -1, -1, -1, -1, -1},
    {"scl", Row::ScrollLeft, -1, -1, -1, -1, -1},
    {"exit", Row::Restart, -1, -1, -1, -1, -1},
    {"low", Row::LowRes, -1, -1, -1, -1, -1},
    {"high", Row::HighRes, -1, -1, -1, -1, -1},
    {"jp 0x345", Row::Jump, -1, -1, -1, -1, 0x345},
    {"jp v0, 0x678", Row::JumpPlusV0, -1, -1, -1, -1, 0x678},
    {"call 0x9AB", Row::Call, -1, -1, -1, -1, 0x9AB},
    {"se v3, 0x42", Row::SkipIfEqual, 3, -1, -1, 0x42, -1},
    {"se v4, v5", Row::SkipIfRegistersEqual, 4, 5, -1, -1, -1},
    {"sne v6, 200", Row::SkipIfNotEqual, 6, -1, -1, 200, -1},
    {"sne v7, v8", Row::SkipIfRegistersDiffer, 7, 8, -1, -1, -1},
    {"ld v9, 0b1010", Row::Load, 9, -1, -1, 10, -1},
    {"ld vA, vB", Row::Copy, 10, 11, -1, -1, -1},
    {"ld i, 0xFED", Row::SetIndex, -1, -1, -1, -1, 0xFED},
    {"ld vC, dt", Row::ReadDelayTimer, 12, -1, -1, -1, -1},
    {"ld vD, k", Row::WaitForKey, 13, -1, -1, -1, -1},
    {"ld dt, vE", Row::SetDelayTimer, 14, -1, -1, -1, -1},
    {"ld st, vF", Row::SetSoundTimer, 15, -1, -1, -1, -1},
    {"ld f, v1", Row::SmallGlyph, 1, -1, -1, -1, -1},
    {"ld hf, v2", Row::LargeGlyph, 2, -1, -1, -1, -1},
    {"ld b, v3", Row::DecimalDigits, 3, -1, -1, -1, -1},
    {"ld [i], v4", Row::StoreRegisters, 4, -1, -1, -1, -1},
    {"ld v5, [i]", Row::LoadRegisters, 5, -1, -1, -1, -1},
    {"ld r, v6", Row::SaveRegisters, 6, -1, -1, -1, -1},
    {"ld v7, r", Row::RestoreRegisters, 7, -1, -1, -1, -1},
    {"add v8, 0x11", Row::Add, 8, -1, -1, 0x11, -1},
    {"add v9, -1", Row::Add, 9, -1, -1, 0xFF, -1},
    {"add vA, vB", Row::AddWithCarry, 10, 11, -1, -1, -1},
    {"add i, vC", Row::AddToIndex, 12, -1, -1, -1, -1},
    {"or v1, v2", Row::Or, 1, 2, -1, -1, -1},
    {"and v3, v4", Row::And, 3, 4, -1, -1, -1},
    {"xor v5, v6", Row::Xor, 5, 6, -1, -1, -1},
    {"sub v7, v8", Row::Subtract, 7, 8, -1, -1, -1},
    {"shr v9", Row::ShiftRight, 9, -1, -1, -1, -1},
    {"subn vA, vB", Row::SubtractReversed, 10, 11, -1, -1, -1},
    {"shl vC", Row::ShiftLeft, 12, -1, -1, -1, -1},
    {"rnd vD, 0x3F", Row::Random, 13, -1, -1, 0x3F, -1},
    {"drw vE, vF, 9", Row::Draw, 14, 15, 9, -1, -1},
    {"drw v1, v2, 0", Row::Draw, 1, 2, 0, -1, -1},
    {"skp v3", Row::SkipIfKeyDown, 3, -1, -1, -1, -1},
    {"sknp v4", Row::SkipIfKeyUp, 4, -1, -1, -1, -1},
};

TEST(Assembler, EveryInstructionFormIsTheRowTheCoreDecodesWithItsOperands)
{
    for (const Form& form : Forms) {
        const Assembly assembly = assembleText(form.source);
        // ASSERT ends the test at the first form that faults or is not exactly two bytes, before
        // bytes[0] and bytes[1] are read.
        ASSERT_EQ(faultsOf(assembly), "") << form.source;
        ASSERT_EQ(assembly.bytes.size(), 2u) << form.source;
        // The first byte is the opcode's high one, as 0xFA 0x65 for "ld vA, [i]" in the next test
        // shows, so the assembler is checked against the same decoding the core uses.
        const DecodedInstruction decoded = decodeInstruction(opcodeText(assembly.bytes[0], assembly.bytes[1]));
        EXPECT_EQ(decoded.row, form.row) << form.source;
        // "add v9, -1" expects nn 0xFF, the byte -1 wraps to, and "drw v1, v2, 0" checks an n of
        // 0, which is why -1 and not 0 marks a skipped field.
        if (form.x >= 0) {
            EXPECT_EQ(decoded.x, form.x) << form.source;
        }
        if (form.y >= 0) {
            EXPECT_EQ(decoded.y, form.y) << form.source;
        }
        if (form.n >= 0) {
            EXPECT_EQ(decoded.n, form.n) << form.source;
        }
        if (form.nn >= 0) {
            EXPECT_EQ(decoded.nn, form.nn) << form.source;
        }
        if (form.nnn >= 0) {
            EXPECT_EQ(decoded.nnn, form.nnn) << form.source;
        }
    }
}

TEST(Assembler, MnemonicsRegistersAndKeywordsTakeAnyCase)
{
    // "Drw V1, v2, 5" gives 0xD1 0x25: x is the first byte's low nibble, and y and n are the
    // second byte's nibbles.
    EXPECT_EQ(assembleText("LD VA, [I]\nDrw V1, v2, 5").bytes, (std::vector<std::uint8_t>{0xFA, 0x65, 0xD1, 0x25}));
}

TEST(Assembler, LabelsAndConstantsAreKnownBeforeAndAfterTheirDefinition)
{
    const Assembly assembly = assembleText(R"(
        start:              ; 0x200
            jp ahead        ; a label further on
            ld i, data + 1
        ahead: jp start     ; 0x204, and one behind
            ld v0, SIZE - 2
        SIZE = LENGTH + 1   ; constants of constants, in any order
        LENGTH = end - data
        data: db 1, 2, 3
        end:
    )");
    ASSERT_EQ(faultsOf(assembly), "");
    // Start is at 0x200 and each instruction takes two bytes, while constants take none, so ahead
    // is 0x204, data is 0x208 and end is 0x20B. Thus data + 1 gives 0xA209, LENGTH is 3 and SIZE
    // is 4, so SIZE - 2 gives 0x6002.
    EXPECT_EQ(assembly.bytes, (std::vector<std::uint8_t>{0x12, 0x04, 0xA2, 0x09, 0x12, 0x00, 0x60, 0x02, 1, 2, 3}));
}

TEST(Assembler, DataAsBytesWordsPixelRowsAndText)
{
    const Assembly assembly = assembleText(R"(
        db 0, 255, -1, 0x7F, 0b10000001
        dw 0x1234, here
        here: pixels "#......#"
        pixels "################"
        alphabet " ABC", 5
        text "CAB A"
    )");
    ASSERT_EQ(faultsOf(assembly), "");
    // db keeps -1 as 255, and dw puts the high byte first. Here lies 5 + 4 bytes after 0x200, at
    // 0x209. Each 8 characters of pixels make one byte, with '#' a 1 bit from the left. Alphabet
    // adds no bytes; text gives each character's index in " ABC" times 5: C is 15, A is 5, B is 10
    // and the space is 0.
    EXPECT_EQ(assembly.bytes, (std::vector<std::uint8_t>{0, 255, 255, 0x7F, 0x81, 0x12, 0x34, 0x02, 0x09, 0x81, 0xFF,
                                                         0xFF, 15, 5, 10, 0, 5}));
}

TEST(Assembler, AnIncludedFileIsReadInPlaceAndItsNamesAreShared)
{
    const Assembly assembly = assembleFiles({
        {"main.asm", "call routine\ninclude \"lib/routine.asm\"\nld v1, VALUE"},
        {"lib/routine.asm", "VALUE = 7\nroutine: ret\ninclude \"more.asm\""},
        {"lib/more.asm", "db 9"},
    });
    ASSERT_EQ(faultsOf(assembly), "");
    // Included bytes land where the include stands, so routine is 0x202 and call routine is
    // 0x2202. "more.asm" is found beside lib/routine.asm, and its 9 follows ret's 0x00EE.
    EXPECT_EQ(assembly.bytes, (std::vector<std::uint8_t>{0x22, 0x02, 0x00, 0xEE, 9, 0x61, 0x07}));
}

TEST(Assembler, FaultsNameTheFileAndTheLineAndNothingIsMade)
{
    const struct {
        std::map<std::string, std::string> files;
        std::string faults;
    } cases[] = {
        {{{"main.asm", "cls\nfly v1"}}, "main.asm:2: 'fly' is no instruction or directive\n"},
        {{{"main.asm", "jp nowhere"}}, "main.asm:1: 'nowhere' is not defined\n"},
        {{{"main.asm", "a: cls\n\na: cls"}}, "main.asm:3: 'a' is already defined at main.asm:1\n"},
        {{{"main.asm", "ld v1, 256"}}, "main.asm:1: the byte 256 is out of range: -128 to 255\n"},
        {{{"main.asm", "jp 0x1000"}}, "main.asm:1: the address 4096 is out of range: 0 to 4095\n"},
        {{{"main.asm", "drw v1, v2, 16"}}, "main.asm:1: the row count 16 is out of range: 0 to 15\n"},
        {{{"main.asm", "add v1, v2, v3"}},
         "main.asm:1: 'add' does not take these operands; it takes add vX, vY, add i, vX or add vX, value\n"},
        {{{"main.asm", "ld v1, 2 3"}}, "main.asm:1: '2 3' is no value: '+' or '-' expected between its terms\n"},
        {{{"main.asm", "ld v1, 0x1G"}}, "main.asm:1: '0x1G' is no number\n"},
        {{{"main.asm", "P = Q\nQ = P"}},
         "main.asm:1: 'Q' is defined through itself\nmain.asm:2: 'P' is defined through itself\n"},
        {{{"main.asm", "v3: cls"}}, "main.asm:1: 'v3' is a register or a keyword, not a name\n"},
        {{{"main.asm", "pixels \"#.#\""}}, "main.asm:1: a row of pixels is 8 or 16 characters, '#' lit and '.' dark\n"},
        {{{"main.asm", "text \"A\""}}, "main.asm:1: text needs an alphabet first\n"},
        {{{"main.asm", "alphabet \"AB\", 1\ntext \"ABC\""}}, "main.asm:2: the character 'C' is not in the alphabet\n"},
        {{{"main.asm", "db \"AB"}}, "main.asm:1: a string is not closed: a '\"' is missing\n"},
        {{{"main.asm", "cls\ninclude \"gone.asm\""}}, "main.asm:2: cannot read 'gone.asm'\n"},
        {{{"main.asm", "include \"b.asm\""}, {"b.asm", "cls\n\nret\njp 0x2000"}},
         "b.asm:4: the address 8192 is out of range: 0 to 4095\n"},
        {{{"main.asm", "include \"b.asm\""}, {"b.asm", "include \"main.asm\""}},
         "b.asm:1: 'main.asm' includes itself, through the files it includes\n"},
        {{{"other.asm", "cls"}}, "main.asm: cannot be read\n"},
    };
    // Every faulty case must also leave no bytes; "P = Q\nQ = P" shows that each name in a cycle
    // is reported on its own line.
    for (const auto& c : cases) {
        const Assembly assembly = assembleFiles(c.files);
        // c.files is a std::map, so begin() is the alphabetically first file: for the include
        // cases it is b.asm, whose text the failure shows.
        EXPECT_EQ(faultsOf(assembly), c.faults) << c.files.begin()->second;
        EXPECT_TRUE(assembly.bytes.empty()) << c.files.begin()->second;
    }
}

TEST(Assembler, AProgramLargerThanTheMemoryIsAFault)
{
    std::string text = "db 0";
    // One line is db with 100 zeros, so 100 bytes.
    for (int k = 1; k < 100; ++k) text += ", 0";
    std::string source;
    // With the 32256 bytes that the expected message names, 32256 / 100 is 322, so k runs from 0
    // to 322: 323 lines of 100 bytes make 32300, past the memory that ends at 512 + 32256 = 32768.
    for (std::size_t k = 0; k <= LargestProgram / 100; ++k) source += text + "\n";
    const Assembly assembly = assembleText(source);
    EXPECT_EQ(faultsOf(assembly), "main.asm: the program is 32300 bytes; the memory holds 32256 from 0x200\n");
}

} // namespace
} // namespace lumvexor::games
