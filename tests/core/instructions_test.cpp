// Every row of the instruction table, one case a line of the table below.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "tests/core/test_machine.h"

namespace lumvexor::test {
namespace {

using Registers = std::vector<std::pair<int, int>>;                 // {register, value}
using Bytes = std::vector<std::pair<std::int32_t, int>>;            // {address, value}
using Pixels = std::vector<std::pair<std::int32_t, std::int32_t>>;  // {x, y}

// One row of the table: a program written from 0x200, the state to set before it runs, and what to
// expect after it runs. Expectations left at their defaults mean unchanged (V, I, pixels) or the
// plain end state (PC 0x202, SP 0). Designated initializers let each case name only what differs.
struct InstructionCase {
    const char* name;
    std::vector<std::uint16_t> program; // from 0x200; one step each unless steps says more
    // Before (the case's program, then these):
    Registers V = {};
    std::int32_t I = 0;
    Bytes memory = {};
    // Each listed pixel is toggled with xorPixel, so listing a pixel twice would leave it dark.
    Pixels lit = {};
    // Runs after all other setup, so it can override V, memory or the picture, or write code at
    // addresses the program field cannot reach.
    std::function<void(TestMachine&)> arrange = {};
    // After:
    Registers expectV = {};
    // The default is one two-byte instruction run, with no jump or skip.
    std::int32_t expectPC = 0x202;
    std::optional<std::int32_t> expectI = {};
    std::int32_t expectSP = 0;
    Bytes expectMemory = {};
    std::optional<Pixels> expectLit = {}; // the whole set of lit pixels
    // Runs last, for what the fields cannot express: stack contents, shortfall records, ranges of
    // memory.
    std::function<void(const TestMachine&)> check = {};
    int steps = 1;
};

// Scans x in the outer loop and y in the inner loop, so the list comes out in (x, y) order. That
// matches sorted() of the expected list, and the equality below depends on this order.
Pixels litPixelsOf(const FrameBuffer& fb)
{
    Pixels lit;
    for (std::int32_t x = 0; x < fb.columns; ++x) {
        for (std::int32_t y = 0; y < fb.rows; ++y) {
            if (pixelAt(fb, x, y) == PixelLit) {
                lit.emplace_back(x, y);
            }
        }
    }
    return lit;
}

Pixels sorted(Pixels pixels)
{
    std::sort(pixels.begin(), pixels.end());
    return pixels;
}

// Every pixel of a width x height rectangle; block(62, 0, 2, 5) gives columns 62 and 63 of rows 0
// to 4, ten pixels.
Pixels block(std::int32_t x0, std::int32_t y0, std::int32_t width, std::int32_t height)
{
    Pixels pixels;
    for (std::int32_t x = x0; x < x0 + width; ++x) {
        for (std::int32_t y = y0; y < y0 + height; ++y) {
            pixels.emplace_back(x, y);
        }
    }
    return pixels;
}

// One instruction of a kind the machine could not perform, recorded where it stood.
void expectSkipped(const SkippedInstructions& skipped, std::int32_t address, std::uint16_t instruction)
{
    // A count of exactly 1 also proves that no other step of the case was recorded as the same
    // kind of shortfall.
    EXPECT_EQ(skipped.count, 1u);
    EXPECT_EQ(skipped.firstAddress, address);
    EXPECT_EQ(skipped.firstInstruction, instruction);
}

// Count consecutive bytes of one value; filled(0x400, 5, 0xFF) sets 0x400 to 0x404.
Bytes filled(std::int32_t from, int count, int value)
{
    Bytes bytes;
    for (int k = 0; k < count; ++k) {
        bytes.emplace_back(from + k, value);
    }
    return bytes;
}

// Register and memory rows, traced. 7XNN: 250 + 10 = 260 keeps 4, and VF is untouched. 8XY4: 200 +
// 100 = 300 keeps 44 with VF 1. 8XY5: 3 - 5 gives 254 with VF 0 for the borrow. BNNN: 0xFFF + 0xFF
// = 0x10FE, not reduced. FX1E: 4090 + 10 = 4100 passes 4095, so VF is 1. FX29: 20 * 5 = 100. FX33
// of 255 stores 2, 5, 5. In 8F14, 8F06 and 8F0E the result replaces the flag in VF.
const std::vector<InstructionCase>& instructionCases()
{
    // Display rows in the 64 x 32 picture. 00B3 moves (2, 5) to (2, 2), and (4, 1) leaves the top
    // and is lost. 00C2 moves (0, 31) to row 33, which is lost. 00FB moves (61, 0) to column 65
    // and loses it. 00FC moves (2, 0) to column -2 and loses it. A count of 0 leaves the picture
    // unchanged. The table is static, built once and shared by the tests.
    static const std::vector<InstructionCase> cases = {
        // Display and flow.
        {.name = "00E0 clears", .program = {0x00E0}, .lit = {{1, 1}, {63, 31}}, .expectLit = Pixels{}},
        {.name = "00B3 scrolls up 3", .program = {0x00B3}, .lit = {{2, 5}, {4, 1}}, .expectLit = Pixels{{2, 2}}},
        {.name = "00B0 leaves the picture", .program = {0x00B0}, .lit = {{2, 5}}, .expectLit = Pixels{{2, 5}}},
        {.name = "00C2 scrolls down 2", .program = {0x00C2}, .lit = {{2, 5}, {0, 31}}, .expectLit = Pixels{{2, 7}}},
        {.name = "00C0 leaves the picture", .program = {0x00C0}, .lit = {{2, 5}}, .expectLit = Pixels{{2, 5}}},
        {.name = "00FB scrolls right 4", .program = {0x00FB}, .lit = {{2, 5}, {61, 0}}, .expectLit = Pixels{{6, 5}}},
        {.name = "00FC scrolls left 4", .program = {0x00FC}, .lit = {{6, 5}, {2, 0}}, .expectLit = Pixels{{2, 5}}},
        {.name = "1NNN jumps", .program = {0x1ABC}, .expectPC = 0xABC},
        {.name = "2NNN stores its own address", .program = {0x2300}, .expectPC = 0x300, .expectSP = 1,
         .check = [](const TestMachine& t) { EXPECT_EQ(t.state.stack[0], 0x200); }},
        {.name = "2NNN then 00EE resumes after the call", .program = {},
         .arrange = [](TestMachine& t) {
             // The call at 0x200 and the return at 0x300 are written byte by byte, since the
             // program field only fills addresses from 0x200 on. Two steps bring PC back to 0x202
             // and SP back to 0.
             writeByte(t.state, 0x200, 0x23); writeByte(t.state, 0x201, 0x00);
             writeByte(t.state, 0x300, 0x00); writeByte(t.state, 0x301, 0xEE);
         },
         .expectPC = 0x202, .expectSP = 0, .steps = 2},
        {.name = "2NNN on a full stack is not performed, only counted",
         .program = {0x6001, 0x2300},
         .arrange = [](TestMachine& t) { t.state.SP = StackDepth; t.state.stack.fill(0x777); },
         .expectV = {{0, 1}}, .expectPC = 0x204, .expectSP = StackDepth,
         .check = [](const TestMachine& t) {
             // The call on a full stack leaves every entry at 0x777 and SP at StackDepth, PC moves
             // on to 0x204, and the call is recorded at 0x202 with its opcode.
             for (std::int32_t entry : t.state.stack) EXPECT_EQ(entry, 0x777);
             expectSkipped(t.state.shortfalls.callsOnFullStack, 0x202, 0x2300);
             EXPECT_EQ(t.state.shortfalls.returnsOnEmptyStack.count, 0u);
         },
         .steps = 2},
        {.name = "00EE on an empty stack is not performed, only counted", .program = {0x00EE},
         .check = [](const TestMachine& t) {
             // A return with nothing on the stack only moves PC to 0x202, and only the empty-stack
             // record counts it.
             expectSkipped(t.state.shortfalls.returnsOnEmptyStack, 0x200, 0x00EE);
             EXPECT_EQ(t.state.shortfalls.callsOnFullStack.count, 0u);
         }},
        {.name = "33 nested calls fill the stack", .program = {},
         .arrange = [](TestMachine& t) {
             // Each of the 34 words from 0x200 calls the address just after it. Whether the last
             // call is made or skipped, PC ends at 0x244, so SP equal to StackDepth is what shows
             // the stack is full.
             for (std::int32_t a = 0x200; a < 0x200 + 2 * 34; a += 2) {
                 // High byte 0x20 | (target >> 8), low byte target & 0xFF; a target of 0x240 gives
                 // 22 40.
                 writeByte(t.state, a, 0x20 | ((a + 2) >> 8)); writeByte(t.state, a + 1, (a + 2) & 0xFF);
             }
         },
         .expectPC = 0x200 + 2 * 34, .expectSP = StackDepth, .steps = 34},
        {.name = "BNNN adds V0 unreduced", .program = {0xBFFF}, .V = {{0, 0xFF}}, .expectPC = 0x10FE},
        {.name = "ANNN sets I", .program = {0xA123}, .expectI = 0x123},
        // Skips.
        {.name = "3XNN equal skips", .program = {0x3A42}, .V = {{0xA, 0x42}}, .expectPC = 0x204},
        {.name = "3XNN unequal", .program = {0x3A42}, .V = {{0xA, 0x41}}},
        {.name = "4XNN unequal skips", .program = {0x4A42}, .V = {{0xA, 0x41}}, .expectPC = 0x204},
        {.name = "4XNN equal", .program = {0x4A42}, .V = {{0xA, 0x42}}},
        {.name = "5XY0 equal skips", .program = {0x5120}, .V = {{1, 9}, {2, 9}}, .expectPC = 0x204},
        {.name = "5XY7 acts as 5XY0", .program = {0x5127}, .V = {{1, 9}, {2, 9}}, .expectPC = 0x204},
        {.name = "5XY0 unequal", .program = {0x5120}, .V = {{1, 9}, {2, 8}}},
        {.name = "9XY0 unequal skips", .program = {0x9120}, .V = {{1, 9}, {2, 8}}, .expectPC = 0x204},
        {.name = "9XYF acts as 9XY0", .program = {0x912F}, .V = {{1, 9}, {2, 8}}, .expectPC = 0x204},
        {.name = "9XY0 equal", .program = {0x9120}, .V = {{1, 9}, {2, 9}}},
        // Registers.
        {.name = "6XNN", .program = {0x6E99}, .expectV = {{0xE, 0x99}}},
        {.name = "7XNN wraps, VF kept", .program = {0x730A}, .V = {{3, 250}, {0xF, 7}},
         .expectV = {{3, 4}, {0xF, 7}}},
        {.name = "8XY0", .program = {0x8120}, .V = {{2, 0x5A}, {0xF, 7}}, .expectV = {{1, 0x5A}, {0xF, 7}}},
        {.name = "8XY1", .program = {0x8121}, .V = {{1, 0x0C}, {2, 0x0A}, {0xF, 7}},
         .expectV = {{1, 0x0E}, {0xF, 7}}},
        {.name = "8XY2", .program = {0x8122}, .V = {{1, 0x0C}, {2, 0x0A}, {0xF, 7}},
         .expectV = {{1, 0x08}, {0xF, 7}}},
        {.name = "8XY3", .program = {0x8123}, .V = {{1, 0x0C}, {2, 0x0A}, {0xF, 7}},
         .expectV = {{1, 0x06}, {0xF, 7}}},
        {.name = "8XY4 carry", .program = {0x8124}, .V = {{1, 200}, {2, 100}}, .expectV = {{1, 44}, {0xF, 1}}},
        {.name = "8XY4 no carry", .program = {0x8124}, .V = {{1, 200}, {2, 55}, {0xF, 9}},
         .expectV = {{1, 255}, {0xF, 0}}},
        {.name = "8F14 result replaces the flag", .program = {0x8F14}, .V = {{0xF, 200}, {1, 100}},
         .expectV = {{0xF, 44}}},
        {.name = "81F4 reads VF before", .program = {0x81F4}, .V = {{1, 10}, {0xF, 20}},
         .expectV = {{1, 30}, {0xF, 0}}},
        {.name = "8XY5 equal", .program = {0x8125}, .V = {{1, 9}, {2, 9}}, .expectV = {{1, 0}, {0xF, 1}}},
        {.name = "8XY5 borrow", .program = {0x8125}, .V = {{1, 3}, {2, 5}}, .expectV = {{1, 254}, {0xF, 0}}},
        {.name = "8XY6", .program = {0x8126}, .V = {{1, 0x81}, {2, 0x33}}, .expectV = {{1, 0x40}, {2, 0x33}, {0xF, 1}}},
        {.name = "8F06 leaves the old VF shifted", .program = {0x8F06}, .V = {{0xF, 0x06}},
         .expectV = {{0xF, 0x03}}},
        {.name = "8XY7", .program = {0x8127}, .V = {{1, 5}, {2, 3}}, .expectV = {{1, 254}, {0xF, 0}}},
        {.name = "8XY7 no borrow", .program = {0x8127}, .V = {{1, 3}, {2, 5}}, .expectV = {{1, 2}, {0xF, 1}}},
        {.name = "8XYE", .program = {0x812E}, .V = {{1, 0x81}, {2, 0x33}}, .expectV = {{1, 0x02}, {2, 0x33}, {0xF, 1}}},
        {.name = "8FYE result replaces the flag", .program = {0x8F0E}, .V = {{0xF, 0x81}}, .expectV = {{0xF, 0x02}}},
        {.name = "CXNN with 0", .program = {0xC500}, .V = {{5, 0x77}}, .expectV = {{5, 0}}},
        // Index register and memory.
        {.name = "FX1E past 4095", .program = {0xF31E}, .V = {{3, 10}}, .I = 4090, .expectV = {{0xF, 1}},
         .expectI = 4100},
        {.name = "FX1E below 4096", .program = {0xF31E}, .V = {{3, 10}, {0xF, 1}}, .I = 4000,
         .expectV = {{0xF, 0}}, .expectI = 4010},
        {.name = "FX29 is not reduced to a digit", .program = {0xF329}, .V = {{3, 20}}, .expectI = 100},
        {.name = "FX30", .program = {0xF330}, .V = {{3, 3}}, .expectI = 110},
        {.name = "FX33 of 7", .program = {0xF433}, .V = {{4, 7}}, .I = 0x400,
         .expectI = 0x400, .expectMemory = {{0x400, 0}, {0x401, 0}, {0x402, 7}}},
        {.name = "FX33 of 255", .program = {0xF433}, .V = {{4, 255}}, .I = 0x400,
         .expectMemory = {{0x400, 2}, {0x401, 5}, {0x402, 5}}},
        {.name = "FX33 of 40", .program = {0xF433}, .V = {{4, 40}}, .I = 0x400,
         .expectMemory = {{0x400, 0}, {0x401, 4}, {0x402, 0}}},
        {.name = "FX55 stores V0..VX", .program = {0xF355}, .V = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}},
         .I = 0x500, .expectI = 0x500,
         .expectMemory = {{0x500, 1}, {0x501, 2}, {0x502, 3}, {0x503, 4}, {0x504, 0}}},
        {.name = "FX55 wraps past the end of memory", .program = {0xF355}, .V = {{0, 1}, {1, 2}, {2, 3}, {3, 4}},
         .I = 0x7FFE, .expectMemory = {{0x7FFE, 1}, {0x7FFF, 2}, {0x0000, 3}, {0x0001, 4}}},
        {.name = "FX65 loads V0..VX", .program = {0xF265}, .V = {{3, 0x33}}, .I = 0x500,
         .memory = {{0x500, 9}, {0x501, 8}, {0x502, 7}, {0x503, 6}},
         .expectV = {{0, 9}, {1, 8}, {2, 7}, {3, 0x33}}, .expectI = 0x500},
        {.name = "FX75 then FX85 keep all sixteen",
         .program = {0xFF75, 0x6000, 0x6F00, 0x6A00, 0xFF85},
         .arrange = [](TestMachine& t) { for (int r = 0; r < 16; ++r) t.state.V[r] = static_cast<std::uint8_t>(0x10 + r); },
         .expectPC = 0x20A,
         .check = [](const TestMachine& t) {
             // Between FX75 and FX85, V0, VF and VA are zeroed, so only a restore of all sixteen
             // brings back 0x10 + r in every register.
             for (int r = 0; r < 16; ++r) {
                 EXPECT_EQ(t.state.V[r], 0x10 + r);
                 // FX75 puts the sixteen registers at bytes 240 to 255, the same place the FX85
                 // row below reads from.
                 EXPECT_EQ(readByte(t.state, 240 + r), 0x10 + r);
             }
         },
         .steps = 5},
        {.name = "FX85 restores V0..VX only", .program = {0xF185}, .V = {{2, 0x22}},
         .memory = {{0xF0, 0xAA}, {0xF1, 0xBB}, {0xF2, 0xCC}}, .expectV = {{0, 0xAA}, {1, 0xBB}, {2, 0x22}}},
        // Sprites. The small font's 0 lies at 0: F0 90 90 90 F0.
        {.name = "DXYN draws a glyph", .program = {0xD125}, .V = {{1, 10}, {2, 4}}, .I = 0,
         .expectV = {{0xF, 0}},
         .expectLit = Pixels{{10, 4}, {10, 5}, {10, 6}, {10, 7}, {10, 8}, {11, 4}, {11, 8}, {12, 4}, {12, 8},
                             {13, 4}, {13, 5}, {13, 6}, {13, 7}, {13, 8}}},
        {.name = "D015 wraps over the right edge", .program = {0xD015}, .V = {{0, 62}, {1, 0}}, .I = 0x400,
         .memory = filled(0x400, 5, 0xFF),
         .expectLit = [] {
             // D015 at x 62 with rows of 0xFF: columns 62 and 63, then wrapped to columns 0 to 5,
             // two plus six makes eight columns over five rows.
             Pixels p = block(62, 0, 2, 5);
             for (auto q : block(0, 0, 6, 5)) p.push_back(q);
             // Other sprite rows, traced. DXYN with V0 255 and V1 200 lands at (63, 8): 255 mod 64
             // and 200 mod 32. In DF12, VF is 9 before the step, yet row 0 lands at x 0 and turns
             // (0, 0) off; that collision sets VF to 1, so row 1 lands at x 1. In HighRes, DXY0 at
             // (120, 60) puts the corners at x 120 and 7 (135 mod 128) and at y 60 and 11 (75 mod
             // 64); each row is two bytes, so row 15 starts at 0x41E.
             return p;
         }()},
        {.name = "DXYN wraps a register value past the picture", .program = {0xD011},
         .V = {{0, 255}, {1, 200}}, .I = 0x400, .memory = {{0x400, 0x80}}, .expectLit = Pixels{{63, 8}}},
        {.name = "DXYN collision on the first row only", .program = {0xD012}, .V = {{0, 0}, {1, 0}}, .I = 0x400,
         .memory = {{0x400, 0x80}, {0x401, 0x40}}, .lit = {{0, 0}}, .expectV = {{0xF, 1}},
         .expectLit = Pixels{{1, 1}}},
        {.name = "DXYN without collision clears VF", .program = {0xD011}, .V = {{0xF, 1}}, .I = 0x400,
         .memory = {{0x400, 0x80}}, .lit = {{5, 5}}, .expectV = {{0xF, 0}}, .expectLit = Pixels{{0, 0}, {5, 5}}},
        {.name = "DF12: x follows VF as the draw changes it", .program = {0xDF12}, .V = {{0xF, 9}, {1, 0}},
         .I = 0x400, .memory = {{0x400, 0x80}, {0x401, 0x80}}, .lit = {{0, 0}}, .expectV = {{0xF, 1}},
         .expectLit = Pixels{{1, 1}}},
        {.name = "D0F1: y follows VF as the draw changes it", .program = {0xD0F1}, .V = {{0, 0}, {0xF, 9}},
         .I = 0x400, .memory = {{0x400, 0xC0}}, .lit = {{0, 0}}, .expectV = {{0xF, 1}},
         .expectLit = Pixels{{1, 1}}},
        {.name = "DXY0 draws 16 x 16 in LowRes", .program = {0xD120}, .V = {{1, 8}, {2, 8}}, .I = 0x400,
         .memory = filled(0x400, 32, 0xFF), .expectLit = block(8, 8, 16, 16)},
        {.name = "DXY0 draws 16 x 16 in HighRes", .program = {0xD120}, .V = {{1, 120}, {2, 60}}, .I = 0x400,
         .memory = {{0x400, 0x80}, {0x401, 0x01}, {0x41E, 0x80}, {0x41F, 0x01}},
         .arrange = [](TestMachine& t) { setDisplayMode(t.frameBuffer, DisplayMode::HighRes); },
         .expectLit = Pixels{{120, 60}, {7, 60}, {120, 11}, {7, 11}}},
        {.name = "DXYN reads sprite rows across the end of memory", .program = {0xD012}, .I = 0x7FFF,
         .memory = {{0x7FFF, 0x80}, {0x0000, 0xF0}}, .expectLit = Pixels{{0, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}}},
    };
    return cases;
}

TEST(Instructions, EveryRow)
{
    // A fresh machine for each case, so nothing carries over from one row to the next.
    for (const InstructionCase& c : instructionCases()) {
        SCOPED_TRACE(c.name);
        TestMachine t;
        // Starts from an empty program, then writes the case's words from ProgramStart.
        t.loadProgram({});
        writeInstructions(t.state, ProgramStart, c.program);
        for (const auto& [r, value] : c.V) t.state.V[r] = static_cast<std::uint8_t>(value);
        t.state.I = c.I;
        for (const auto& [a, value] : c.memory) writeByte(t.state, a, value);
        for (const auto& [x, y] : c.lit) xorPixel(t.frameBuffer, x, y);
        if (c.arrange) c.arrange(t);

        // Expected registers start from the state after setup, so any register the case does not
        // name must come out unchanged.
        std::array<std::uint8_t, 16> expectedV = t.state.V;
        for (const auto& [r, value] : c.expectV) expectedV[r] = static_cast<std::uint8_t>(value);
        const std::int32_t expectedI = c.expectI.value_or(t.state.I);
        // Worked out before stepping. Without expectLit, the picture must match exactly what setup
        // left.
        const Pixels expectedLit = c.expectLit ? sorted(*c.expectLit) : litPixelsOf(t.frameBuffer);

        t.step(c.steps);

        EXPECT_EQ(t.state.V, expectedV);
        EXPECT_EQ(t.state.PC, c.expectPC);
        EXPECT_EQ(t.state.I, expectedI);
        EXPECT_EQ(t.state.SP, c.expectSP);
        EXPECT_EQ(t.state.jumped, 0);
        // Every table row must decode as a known instruction, including the 5XY7 and 9XYF forms.
        EXPECT_EQ(t.state.shortfalls.unrecognised.count, 0u) << "every row is recognised";
        for (const auto& [a, value] : c.expectMemory) EXPECT_EQ(readByte(t.state, a), value) << "address " << a;
        EXPECT_EQ(litPixelsOf(t.frameBuffer), expectedLit);
        if (c.check) c.check(t);
    }
}

TEST(Instructions, CXNNMasksAFreshRandomByte)
{
    TestMachine t;
    std::set<int> seen;
    for (int k = 0; k < 400; ++k) {
        // Reloading each time puts PC back at 0x200, so the same CXNN runs 400 times, each time
        // with a fresh random byte.
        t.loadProgram({0xC50F});
        t.step();
        // lastRandomByte is the byte the step drew, so the result must be exactly that byte AND
        // 0x0F.
        EXPECT_EQ(t.state.V[5], scripted::lastRandomByte() & 0x0F);
        seen.insert(t.state.V[5]);
    }
    EXPECT_EQ(seen.size(), 16u) << "every value of 0 .. 15 turns up";
}

// Opcodes that match no row: the step only advances PC by 2, and the machine's
// record counts it.
TEST(Instructions, UnrecognisedOpcodesOnlyAdvance)
{
    // Opcodes just beside recognised ones, such as 00E1 and 00EF around 00E0 and 00EE, 8XY8 to
    // 8XYF apart from 8XYE, and E and F forms with low bytes that match no row.
    const std::uint16_t opcodes[] = {0x0000, 0x000F, 0x0012, 0x00AF, 0x00D5, 0x00E1, 0x00ED, 0x00EF,
                                     0x00F0, 0x00FA, 0x0123, 0x0FFF, 0x8128, 0x812D, 0x812F,
                                     0xE19F, 0xE0A2, 0xE000, 0xF000, 0xF1FF, 0xF131, 0xF256};
    for (std::uint16_t opcode : opcodes) {
        SCOPED_TRACE(testing::Message() << std::hex << opcode);
        TestMachine t;
        t.loadProgram({opcode});
        // Values r * 17, from 0 to 255, so a write to any register would show.
        for (int r = 0; r < 16; ++r) t.state.V[r] = static_cast<std::uint8_t>(r * 17);
        t.state.I = 0x345;
        t.state.SP = 2;
        t.state.soundTimer = 0;
        xorPixel(t.frameBuffer, 4, 4);
        // The whole state and picture are copied before the step, so every field can be compared
        // with PC as the only expected change.
        const MachineState before = t.state;
        const FrameBuffer pictureBefore = t.frameBuffer;

        t.step();

        MachineState expected = before;
        expected.PC = 0x202;
        EXPECT_EQ(t.state.memory, expected.memory);
        EXPECT_EQ(t.state.V, expected.V);
        EXPECT_EQ(t.state.I, expected.I);
        EXPECT_EQ(t.state.PC, expected.PC);
        EXPECT_EQ(t.state.SP, expected.SP);
        EXPECT_EQ(t.state.stack, expected.stack);
        EXPECT_EQ(t.frameBuffer.pixels, pictureBefore.pixels);
        EXPECT_EQ(t.frameBuffer.columns, pictureBefore.columns);
        // No key was polled, even for the E and F forms that name key instructions' prefixes.
        EXPECT_EQ(scripted::keyboardPolls(), 0);
        EXPECT_TRUE(scripted::messageBoxes().empty());
        EXPECT_EQ(t.state.shortfalls.unrecognised.count, 1u);
        EXPECT_EQ(t.state.shortfalls.unrecognised.firstAddress, 0x200);
        EXPECT_EQ(t.state.shortfalls.unrecognised.firstInstruction, opcode);
    }
}

TEST(Instructions, TheRecordKeepsTheFirstUnrecognisedInstructionAcrossARestart)
{
    // 0123 at 0x202, 00E1 at 0x206, then a restart (no ROM image named: memory
    // holds only the fonts after it) and zeros from 0x200 on.
    TestMachine t;
    t.loadProgram({0x00E0, 0x0123, 0x6001, 0x00E1, 0x00FD});
    // Five steps run 00E0, 0123, 6001, 00E1 and 00FD: two unrecognised instructions, at 0x202 and
    // 0x206.
    t.step(5);
    EXPECT_EQ(t.state.shortfalls.unrecognised.count, 2u);
    // 200 paused steps from the restart, then three steps at 0x200, 0x202 and 0x204 over zeros,
    // each 0000 being unrecognised: 2 + 3 = 5. The first entry still names 0x202, so the restart
    // keeps the record.
    t.step(200 + 3);
    EXPECT_EQ(t.state.shortfalls.unrecognised.count, 5u);
    EXPECT_EQ(t.state.shortfalls.unrecognised.firstAddress, 0x202);
    EXPECT_EQ(t.state.shortfalls.unrecognised.firstInstruction, 0x0123);
}

// 0010 and 00FE switch to 64 columns at speed 20, 0011 and 00FF to 128 columns at speed 75. Each
// clears the picture from either starting mode, and only 0010 and 0011 show a message box.
TEST(Instructions, ModeSwitchesSetSpeedAndClear)
{
    struct Case {
        std::uint16_t opcode;
        std::int32_t speed;
        std::int32_t columns;
        const char* message; // nullptr: no message box
    };
    const Case cases[] = {
        {0x0010, 20, 64, "WHO deactivated megachip?!"},
        {0x0011, 75, 128, "WHO activated megachip?! I don\xC2\xB4t even.."},
        {0x00FE, 20, 64, nullptr},
        {0x00FF, 75, 128, nullptr},
    };
    for (const Case& c : cases) {
        for (DisplayMode from : {DisplayMode::LowRes, DisplayMode::HighRes}) {
            SCOPED_TRACE(testing::Message() << std::hex << c.opcode);
            TestMachine t;
            t.loadProgram({c.opcode});
            setDisplayMode(t.frameBuffer, from);
            xorPixel(t.frameBuffer, 0, 0);
            // A speed matching no case, so every switch must set its own speed rather than keep
            // the old one.
            t.host.speed = 140;
            t.step();
            EXPECT_EQ(t.host.speed, c.speed);
            EXPECT_EQ(t.frameBuffer.columns, c.columns);
            EXPECT_EQ(t.litPixels(), 0);
            EXPECT_EQ(t.state.PC, 0x202);
            if (c.message) {
                ASSERT_EQ(scripted::messageBoxes().size(), 1u);
                EXPECT_EQ(scripted::messageBoxes()[0].caption, "VuzeZizezer");
                EXPECT_EQ(scripted::messageBoxes()[0].text, c.message);
            } else {
                EXPECT_TRUE(scripted::messageBoxes().empty());
            }
        }
    }
}

TEST(Instructions, RestartReloadsTheRomImage)
{
    ScratchFolder dir;
    TestMachine t;
    // The image: V0 <- 1, then 00FD.
    t.host.romPath = dir.write("restart.ch8", {0x60, 0x01, 0x00, 0xFD});
    t.host.speed = 45;
    loadRomImageSequence(t);
    // The 200-step pause, then one instruction, 6001.
    t.step(200 + 1);
    ASSERT_EQ(t.state.V[0], 1);
    // A byte outside the image and HighRes, both set after loading, must be undone by the restart.
    writeByte(t.state, 0x600, 0x99);
    setDisplayMode(t.frameBuffer, DisplayMode::HighRes);

    t.step(); // 00FD
    EXPECT_EQ(t.state.PC, 0x200);
    EXPECT_EQ(t.state.V[0], 0);
    // The restart starts the same 20.0 delay, which the 200 paused steps below then wait out.
    EXPECT_EQ(t.state.delayTimer, 20.0);
    EXPECT_EQ(readByte(t.state, 0x600), 0);
    EXPECT_EQ(t.frameBuffer.columns, 64);
    // The host's speed of 45 survives the restart, unlike the mode switches, which set their own.
    EXPECT_EQ(t.host.speed, 45);
    EXPECT_TRUE(scripted::messageBoxes().empty());

    t.step(200);
    EXPECT_EQ(t.state.V[0], 0) << "200 steps of pause come first";
    t.step();
    EXPECT_EQ(t.state.V[0], 1) << "then the image's first instruction";
}

TEST(Instructions, RestartWithoutAFileReportsAndRunsOverZeros)
{
    TestMachine t;
    t.loadProgram({0x00FD});
    setDisplayMode(t.frameBuffer, DisplayMode::HighRes);
    // With no image named, 00FD reports in a message box and leaves zeros from 0x200. Unlike the
    // reload case, the 128-column mode is kept.
    t.step();
    ASSERT_EQ(scripted::messageBoxes().size(), 1u);
    EXPECT_EQ(scripted::messageBoxes()[0].caption, "Lumvexor issue detected");
    EXPECT_EQ(t.state.PC, 0x200);
    EXPECT_EQ(readByte(t.state, 0x200), 0);
    EXPECT_EQ(t.frameBuffer.columns, 128);
    // 200 paused steps, then one 0000 at 0x200, which only advances PC.
    t.step(201);
    EXPECT_EQ(t.state.PC, 0x202);
}

TEST(Instructions, FetchReadsPastTheEndOfMemoryModulo32768)
{
    TestMachine t;
    t.loadProgram({0x6A42});
    // 0x8200 fetches from 0x8200 mod 32768 = 0x200, where 6A42 was loaded.
    t.state.PC = 0x8200;
    t.step();
    EXPECT_EQ(t.state.V[0xA], 0x42);
    EXPECT_EQ(t.state.PC, 0x8202) << "PC itself is not masked";
}

TEST(Instructions, SelfModifiedCodeRunsTheNewBytes)
{
    TestMachine t;
    // Store V0..V1 = 61 77 over the instruction at 0x206, then run it.
    t.loadProgram({0xA206, 0xF155, 0x0000, 0x0000});
    t.state.V[0] = 0x61;
    t.state.V[1] = 0x77;
    // The four steps run A206, F155 (writing 61 77 over 0x206), 0000 at 0x204, and the new 6177.
    // V1 was already 0x77, so this run cannot tell old from new bytes.
    t.step(4);
    EXPECT_EQ(t.state.V[1], 0x77);
    EXPECT_EQ(t.state.PC, 0x208);
    // V1 is cleared and PC set back so that only the rewritten 6177 can set V1 to 0x77 again.
    t.state.V[1] = 0;
    t.state.PC = 0x204;
    t.step(2);
    EXPECT_EQ(t.state.V[1], 0x77);
}

// Each instruction is decoded once, by its two bytes, never by the address it stands
// at: an instruction rewritten after it has run, by the program or from outside,
// runs as rewritten the next time PC reaches it.
TEST(Instructions, AnInstructionRewrittenAfterItRanRunsAsRewritten)
{
    TestMachine t;
    // 200: V1 = 77; 202: I = 200; 204: V0, V1 (71 77) over 200; 206: back to 200.
    t.loadProgram({0x6177, 0xA200, 0xF155, 0x1200});
    t.state.V[0] = 0x71;
    t.step(4);
    ASSERT_EQ(t.state.PC, 0x200);
    // 7177 adds 0x77 to 0x77, giving 0xEE.
    t.step();
    EXPECT_EQ(t.state.V[1], 0xEE) << "7177 (V1 += 77) runs where 6177 ran";

    // Written from outside between two steps, over the A200 that ran at 202.
    writeByte(t.state, 0x202, 0x60);
    writeByte(t.state, 0x203, 0x42);
    t.step();
    EXPECT_EQ(t.state.V[0], 0x42) << "6042 runs where A200 ran";
    EXPECT_EQ(t.state.I, 0x200);
    EXPECT_EQ(t.state.PC, 0x204);
}

TEST(Decoding, TextsOfInstructionsAndRows)
{
    const std::pair<std::uint16_t, std::string_view> opcodes[] = {
        {0x0000, "0000"}, {0x0A0B, "0A0B"}, {0xD01A, "D01A"}, {0xFFFF, "FFFF"}, {0x12EF, "12EF"}};
    for (const auto& [value, text] : opcodes) {
        // The high byte and the low byte go in separately, and the text must be four upper-case
        // hex digits; 0x0A0B gives "0A0B".
        const OpcodeText op = opcodeText(value >> 8, value & 0xFF);
        EXPECT_EQ(std::string_view(op.data(), op.size()), text);
    }
    const std::pair<std::uint8_t, std::string_view> rows[] = {
        {0x00, "00000000"}, {0x80, "10000000"}, {0x01, "00000001"}, {0xA5, "10100101"}, {0xFF, "11111111"}};
    for (const auto& [byte, text] : rows) {
        // Eight characters, most significant bit first; 0x80 gives "10000000".
        const BinaryRowText row = binaryRow(byte);
        EXPECT_EQ(std::string_view(row.data(), row.size()), text);
    }
    const std::pair<std::string_view, std::int32_t> hex[] = {
        {"0", 0}, {"9", 9}, {"A", 10}, {"f", 15}, {"FF", 255}, {"1a", 26}, {"FFF", 4095}, {"2B6", 0x2B6}};
    for (const auto& [text, value] : hex) {
        // Either letter case is accepted, so "f" is 15 and "1a" is 26.
        EXPECT_EQ(parseHex(text), value) << text;
    }
}

} // namespace
} // namespace lumvexor::test
