#include "core/execution.h"

#include <algorithm>
#include <charconv>

#include "core/keypad.h"
#include "core/timers.h"
#include "toolkit/machine_services.h"

namespace lumvexor {

namespace {

constexpr std::string_view HexDigits = "0123456789ABCDEF";
constexpr std::int32_t FlagRegister = 0xF;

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

// The operand fields, read back from the instruction's characters once per step;
// the rows take what they need from here.
struct Operands {
    std::int32_t x;   // c2: a register
    std::int32_t y;   // c3: a register
    std::int32_t n;   // c4
    std::int32_t nn;  // c3 c4
    std::int32_t nnn; // c2 c3 c4
};

Operands readOperands(const OpcodeText& op)
{
    return {.x = parseHex({&op[1], 1}),
            .y = parseHex({&op[2], 1}),
            .n = parseHex({&op[3], 1}),
            .nn = parseHex({&op[2], 2}),
            .nnn = parseHex({&op[1], 3})};
}

// The characters c3 c4 as one switch key, so that a row's case compares both.
constexpr int characterPair(char c3, char c4)
{
    return c3 << 8 | c4;
}

void skipNext(MachineState& machine)
{
    machine.PC = addressPlus(machine.PC, 2);
}

void jumpTo(MachineState& machine, std::int32_t target)
{
    machine.PC = target;
    machine.jumped = 1;
}

// The stack holds the address of the call itself; the return's normal advance
// moves past it. A call on a full stack or a return on an empty one is not
// performed: the step goes on as for an instruction that matches no row.
void callSubroutine(MachineState& machine, std::int32_t target)
{
    if (machine.SP < 0 || machine.SP >= StackDepth) {
        return;
    }
    machine.stack[machine.SP] = machine.PC;
    ++machine.SP;
    jumpTo(machine, target);
}

void returnFromSubroutine(MachineState& machine)
{
    if (machine.SP <= 0 || machine.SP > StackDepth) {
        return;
    }
    --machine.SP;
    machine.PC = machine.stack[machine.SP];
}

void switchDisplayMode(FrameBuffer& frameBuffer, HostValues& host, DisplayMode mode)
{
    host.speed = mode == DisplayMode::HighRes ? HighResSpeed : NormalSpeed;
    setDisplayMode(frameBuffer, mode);
}

// An instruction that matches no row changes nothing; it is only counted, with
// the first one's address and bytes, for whoever reports on the run.
[[gnu::noinline, gnu::cold]] void noteUnrecognised(MachineState& machine)
{
    Shortfalls& shortfalls = machine.shortfalls;
    if (shortfalls.unrecognisedInstructions++ == 0) {
        shortfalls.firstUnrecognisedAddress = machine.PC;
        shortfalls.firstUnrecognisedInstruction = static_cast<std::uint16_t>(
            readByte(machine, machine.PC) << 8 | readByte(machine, addressPlus(machine.PC, 1)));
    }
}

void restartProgram(Machine& machine)
{
    loadRomImageSequence(machine);
    machine.state.jumped = 1; // PC stays at the program start the reset gave it
}

// The rows that do much or run seldom (0NNN, DXYN, EX.., FX..) are kept out of the
// step with noinline, so that the step itself stays small and cheap for the common
// rows. They take the text and the operands they use by value: in registers.

// 0010 .. 00FF
[[gnu::noinline]] void executeSystemRow(OpcodeText op, std::int32_t n, Machine& m)
{
    MachineState& machine = m.state;
    FrameBuffer& frameBuffer = m.frameBuffer;
    HostValues& host = m.host;
    if (op[1] != '0') {
        noteUnrecognised(machine);
        return;
    }
    switch (op[2]) {
    case '1':
        if (op[3] == '0') { // 0010
            switchDisplayMode(frameBuffer, host, DisplayMode::LowRes);
            toolkit::showMessageBox("VuzeZizezer", "WHO deactivated megachip?!");
        } else if (op[3] == '1') { // 0011
            switchDisplayMode(frameBuffer, host, DisplayMode::HighRes);
            // The accent is U+00B4, not an apostrophe.
            toolkit::showMessageBox("VuzeZizezer", "WHO activated megachip?! I don\u00B4t even..");
        } else {
            noteUnrecognised(machine);
        }
        return;
    case 'B': scrollUp(frameBuffer, n); return;   // 00BN
    case 'C': scrollDown(frameBuffer, n); return; // 00CN
    case 'E':
        if (op[3] == '0') { // 00E0
            clearFrameBuffer(frameBuffer);
        } else if (op[3] == 'E') { // 00EE
            returnFromSubroutine(machine);
        } else {
            noteUnrecognised(machine);
        }
        return;
    case 'F':
        switch (op[3]) {
        case 'B': scrollRight(frameBuffer); return;                                // 00FB
        case 'C': scrollLeft(frameBuffer); return;                                 // 00FC
        case 'D': restartProgram(m); return;                                       // 00FD
        case 'E': switchDisplayMode(frameBuffer, host, DisplayMode::LowRes); return;  // 00FE
        case 'F': switchDisplayMode(frameBuffer, host, DisplayMode::HighRes); return; // 00FF
        default: noteUnrecognised(machine); return;
        }
    default: noteUnrecognised(machine); return;
    }
}

// 8XY0 .. 8XYE. Both operands are read before anything is written, and VF is
// written before V[X], so with X = F the result replaces the flag.
void executeArithmeticRow(const OpcodeText& op, const Operands& o, MachineState& machine)
{
    auto& V = machine.V;
    const std::int32_t x = o.x;
    const unsigned a = V[x];
    const unsigned b = V[o.y];
    const auto setResult = [&](unsigned flag, unsigned result) {
        V[FlagRegister] = static_cast<std::uint8_t>(flag);
        V[x] = static_cast<std::uint8_t>(result);
    };
    switch (op[3]) {
    case '0': V[x] = static_cast<std::uint8_t>(b); return;
    case '1': V[x] = static_cast<std::uint8_t>(a | b); return;
    case '2': V[x] = static_cast<std::uint8_t>(a & b); return;
    case '3': V[x] = static_cast<std::uint8_t>(a ^ b); return;
    case '4': setResult(a + b > 255 ? 1 : 0, a + b); return;
    case '5': setResult(a >= b ? 1 : 0, a - b); return;
    case '6': setResult(a & 1, a >> 1); return;
    case '7': setResult(b >= a ? 1 : 0, b - a); return;
    case 'E': setResult(a >> 7, a << 1); return;
    default: noteUnrecognised(machine); return;
    }
}

// One sprite row of text at row offset j: each "1" toggles its pixel. V[X] and V[Y]
// are read afresh for every "1", so a coordinate in VF follows the flag as the draw
// changes it.
template <std::size_t Width>
void drawRowText(const std::array<char, Width>& text, std::int32_t j, std::int32_t x, std::int32_t y,
                 MachineState& machine, FrameBuffer& frameBuffer)
{
    auto& V = machine.V;
    for (std::size_t i = 0; i < Width; ++i) {
        if (text[i] == '1' && xorPixel(frameBuffer, V[x] + static_cast<std::int32_t>(i), V[y] + j)) {
            V[FlagRegister] = 1;
        }
    }
}

// A row of a 16 x 16 sprite: the texts of its two bytes side by side.
std::array<char, 16> wideRow(std::uint8_t left, std::uint8_t right)
{
    const BinaryRowText leftText = binaryRow(left);
    const BinaryRowText rightText = binaryRow(right);
    std::array<char, 16> text{};
    std::copy(leftText.begin(), leftText.end(), text.begin());
    std::copy(rightText.begin(), rightText.end(), text.begin() + 8);
    return text;
}

// DXYN: N rows of 8 pixels from I, or with N = 0 a 16 x 16 sprite in either mode.
[[gnu::noinline]] void drawSprite(std::int32_t x, std::int32_t y, std::int32_t n, MachineState& machine,
                                  FrameBuffer& frameBuffer)
{
    machine.V[FlagRegister] = 0;
    if (n == 0) {
        for (std::int32_t j = 0; j < 16; ++j) {
            const std::int32_t address = addressPlus(machine.I, 2 * j);
            const auto text = wideRow(readByte(machine, address), readByte(machine, addressPlus(address, 1)));
            drawRowText(text, j, x, y, machine, frameBuffer);
        }
        return;
    }
    for (std::int32_t j = 0; j < n; ++j) {
        drawRowText(binaryRow(readByte(machine, addressPlus(machine.I, j))), j, x, y, machine, frameBuffer);
    }
}

// FX33: the decimal text of V[X], padded to three characters, one digit a byte.
void storeDecimalDigits(std::uint8_t value, MachineState& machine)
{
    std::array<char, 3> digits{'0', '0', '0'};
    std::array<char, 3> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
    std::copy_backward(text.data(), result.ptr, digits.end());
    for (std::int32_t k = 0; k < 3; ++k) {
        writeByte(machine, addressPlus(machine.I, k), digits[k] - '0');
    }
}

// EX9E, EXA1
[[gnu::noinline]] void executeKeyRow(OpcodeText op, std::int32_t x, MachineState& machine)
{
    const std::int32_t key = machine.V[x];
    if (op[2] == '9' && op[3] == 'E') {
        if (isKeypadKeyDown(key) == 1) {
            skipNext(machine);
        }
    } else if (op[2] == 'A' && op[3] == '1') {
        if (isKeypadKeyDown(key) == 0) {
            skipNext(machine);
        }
    } else {
        noteUnrecognised(machine);
    }
}

// FX0A: while no key is down, the instruction executes again at the next step.
void waitForKey(std::int32_t x, MachineState& machine)
{
    const std::uint8_t key = scanKeypad();
    if (key >= NoKeypadKey) {
        machine.PC = addressPlus(machine.PC, -2);
    } else {
        machine.V[x] = key;
    }
}

// FX1E: I is not reduced; the flag tells whether it has left the first 4096 bytes.
void addToIndex(MachineState& machine, std::uint8_t value)
{
    machine.I = addressPlus(machine.I, value);
    machine.V[FlagRegister] = machine.I >= 4096 ? 1 : 0;
}

// V0 .. V[X] into memory from `address` on (FX55, FX75), and back (FX65, FX85).
void storeRegisters(MachineState& machine, std::int32_t address, std::int32_t x)
{
    for (std::int32_t i = 0; i <= x; ++i) {
        writeByte(machine, addressPlus(address, i), machine.V[i]);
    }
}

void loadRegisters(MachineState& machine, std::int32_t address, std::int32_t x)
{
    for (std::int32_t i = 0; i <= x; ++i) {
        machine.V[i] = readByte(machine, addressPlus(address, i));
    }
}

// FX07 .. FX85
[[gnu::noinline]] void executeMiscRow(OpcodeText op, std::int32_t x, MachineState& machine)
{
    auto& V = machine.V;
    switch (characterPair(op[2], op[3])) {
    case characterPair('0', '7'): V[x] = delayTimerValue(machine); return;           // FX07
    case characterPair('0', 'A'): waitForKey(x, machine); return;                    // FX0A
    case characterPair('1', '5'): machine.delayTimer = V[x]; return;                 // FX15
    case characterPair('1', '8'): machine.soundTimer = V[x]; return;                 // FX18
    case characterPair('1', 'E'): addToIndex(machine, V[x]); return;                 // FX1E
    case characterPair('2', '9'): machine.I = V[x] * 5; return;                      // FX29
    case characterPair('3', '0'): machine.I = V[x] * 10 + LargeFontStart; return;    // FX30
    case characterPair('3', '3'): storeDecimalDigits(V[x], machine); return;         // FX33
    case characterPair('5', '5'): storeRegisters(machine, machine.I, x); return;     // FX55
    case characterPair('6', '5'): loadRegisters(machine, machine.I, x); return;      // FX65
    case characterPair('7', '5'): storeRegisters(machine, RegisterStore, x); return; // FX75
    case characterPair('8', '5'): loadRegisters(machine, RegisterStore, x); return;  // FX85
    default: noteUnrecognised(machine); return;
    }
}

// Inlined into the step, so that the text and the operands stay in registers.
[[gnu::always_inline]] inline void execute(OpcodeText op, Machine& m)
{
    MachineState& machine = m.state;
    auto& V = machine.V;
    const Operands o = readOperands(op);
    switch (op[0]) {
    case '0': executeSystemRow(op, o.n, m); return;                                 // 00..
    case '1': jumpTo(machine, o.nnn); return;                                       // 1NNN
    case '2': callSubroutine(machine, o.nnn); return;                               // 2NNN
    case '3': if (V[o.x] == o.nn) skipNext(machine); return;                        // 3XNN
    case '4': if (V[o.x] != o.nn) skipNext(machine); return;                        // 4XNN
    case '5': if (V[o.x] == V[o.y]) skipNext(machine); return;                      // 5XY?
    case '6': V[o.x] = static_cast<std::uint8_t>(o.nn); return;                     // 6XNN
    case '7': V[o.x] = static_cast<std::uint8_t>(V[o.x] + o.nn); return;            // 7XNN
    case '8': executeArithmeticRow(op, o, machine); return;                         // 8XY.
    case '9': if (V[o.x] != V[o.y]) skipNext(machine); return;                      // 9XY?
    case 'A': machine.I = o.nnn; return;                                            // ANNN
    case 'B': jumpTo(machine, o.nnn + V[0]); return;                                // BNNN
    case 'C': V[o.x] = static_cast<std::uint8_t>(toolkit::randomByte() & o.nn); return; // CXNN
    case 'D': drawSprite(o.x, o.y, o.n, machine, m.frameBuffer); return;            // DXYN
    case 'E': executeKeyRow(op, o.x, machine); return;                              // EX9E EXA1
    case 'F': executeMiscRow(op, o.x, machine); return;                             // FX..
    default: return;
    }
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

OpcodeText instructionAtPC(const MachineState& state)
{
    return opcodeText(readByte(state, state.PC), readByte(state, addressPlus(state.PC, 1)));
}

void executeStep(Machine& m)
{
    MachineState& machine = m.state;
    if (stepDelayTimer(machine)) {
        return;
    }
    execute(instructionAtPC(machine), m);
    if (machine.jumped == 0) {
        machine.PC = addressPlus(machine.PC, 2);
    }
    machine.jumped = 0;
    stepSoundTimer(machine);
}

} // namespace lumvexor
