#include "core/execution.h"

#include <algorithm>
#include <charconv>

#include "core/keypad.h"
#include "core/machine_services.h"
#include "core/timers.h"

namespace lumvexor {

namespace {

constexpr std::int32_t FlagRegister = 0xF;

// Every instruction, decoded from its text once, by its two bytes; made before main
// runs. Decoding is a pure function of the two bytes, so an entry holds for good,
// for any program. The step looks up the two bytes it reads at PC, never PC itself:
// a program that rewrites its own code (the built-in program does) runs the new
// instruction at once.
class DecodedInstructionTable {
public:
    DecodedInstructionTable()
    {
        for (unsigned high = 0; high < 256; ++high) {
            for (unsigned low = 0; low < 256; ++low) {
                entries[keyOf(high, low)] = decodeInstruction(opcodeText(high, low));
            }
        }
    }

    const DecodedInstruction& operator()(std::uint8_t high, std::uint8_t low) const
    {
        return entries[keyOf(high, low)];
    }

private:
    static std::size_t keyOf(std::uint8_t high, std::uint8_t low) { return std::size_t{high} << 8 | low; }

    std::array<DecodedInstruction, 0x10000> entries;
};
const DecodedInstructionTable DecodedInstructions;

// A jump to the address it stands at, the way programs end, leaves PC as it is and
// writes nothing there: the next step's fetch then need not wait for this step's
// look-up of the target, and a program that has ended runs as fast as it can.
void jumpTo(MachineState& state, std::int32_t target)
{
    if (target != state.PC) {
        state.PC = target;
    }
    state.jumped = 1;
}

// A skip that is taken passes over the next instruction: it jumps to PC + 4, where
// its own 2 and the step's advance of 2 would take it together. As a jump, it
// spares the step a second write of PC.
void skipNext(MachineState& state)
{
    jumpTo(state, addressPlus(state.PC, 4));
}

// What the machine could not do changes nothing; it is only counted, with the
// first one's address and bytes, for whoever reports on the run.
[[gnu::noinline, gnu::cold]] void noteSkipped(const MachineState& state, SkippedInstructions& skipped)
{
    if (skipped.count++ == 0) {
        skipped.firstAddress = state.PC;
        skipped.firstInstruction =
            static_cast<std::uint16_t>(readByte(state, state.PC) << 8 | readByte(state, addressPlus(state.PC, 1)));
    }
}

// The stack holds the address of the call itself; the return's normal advance
// moves past it. A call on a full stack or a return on an empty one is not
// performed: the step goes on as for an instruction that matches no row, and the
// machine's record counts it.
void callSubroutine(MachineState& state, std::int32_t target)
{
    if (state.SP < 0 || state.SP >= StackDepth) {
        noteSkipped(state, state.shortfalls.callsOnFullStack);
        return;
    }
    state.stack[state.SP] = state.PC;
    ++state.SP;
    jumpTo(state, target);
}

void returnFromSubroutine(MachineState& state)
{
    if (state.SP <= 0 || state.SP > StackDepth) {
        noteSkipped(state, state.shortfalls.returnsOnEmptyStack);
        return;
    }
    --state.SP;
    state.PC = state.stack[state.SP];
}

// The rows that do much, run seldom or call out of the core are kept out of the
// step with noinline, so that the step stays small and holds nothing across a call.

[[gnu::noinline]] void switchDisplayMode(Machine& machine, DisplayMode mode)
{
    machine.host.speed = mode == DisplayMode::HighRes ? HighResSpeed : NormalSpeed;
    setDisplayMode(machine.frameBuffer, mode);
}

// 0010, 0011: the switch, then a message box that holds the machine until closed.
[[gnu::noinline]] void greet(Machine& machine, DisplayMode mode)
{
    switchDisplayMode(machine, mode);
    if (mode == DisplayMode::LowRes) {
        toolkit::showMessageBox("VuzeZizezer", "WHO deactivated megachip?!");
    } else {
        // The accent is U+00B4, not an apostrophe.
        toolkit::showMessageBox("VuzeZizezer", "WHO activated megachip?! I don\u00B4t even..");
    }
}

[[gnu::noinline]] void restartProgram(Machine& machine)
{
    loadRomImageSequence(machine);
    machine.state.jumped = 1; // PC stays at the program start the reset gave it
}

// 8XY4 .. 8XYE: the caller reads both operands before anything is written, and VF
// is written before V[X], so with X = F the result replaces the flag.
void setFlagThenResult(MachineState& state, std::uint8_t x, unsigned flag, unsigned result)
{
    state.V[FlagRegister] = static_cast<std::uint8_t>(flag);
    state.V[x] = static_cast<std::uint8_t>(result);
}

// The "1" characters of one sprite row's text, `offset` columns to the right: each
// toggles its pixel. V[X] and V[Y] are read afresh for every one, so a coordinate
// in VF follows the flag as the draw changes it.
void drawRow(const LitColumns& row, std::int32_t offset, std::int32_t j, std::uint8_t x, std::uint8_t y,
             MachineState& state, FrameBuffer& frameBuffer)
{
    auto& V = state.V;
    for (std::uint8_t k = 0; k < row.count; ++k) {
        if (xorPixel(frameBuffer, V[x] + offset + row.columns[k], V[y] + j)) {
            V[FlagRegister] = 1;
        }
    }
}

// DXYN: N rows of 8 pixels from I, or with N = 0 a 16 x 16 sprite in either mode,
// whose row is the texts of two bytes side by side.
[[gnu::noinline]] void drawSprite(std::uint8_t x, std::uint8_t y, std::uint8_t n, MachineState& state,
                                  FrameBuffer& frameBuffer)
{
    state.V[FlagRegister] = 0;
    if (n == 0) {
        for (std::int32_t j = 0; j < 16; ++j) {
            const std::int32_t address = addressPlus(state.I, 2 * j);
            drawRow(litColumns(readByte(state, address)), 0, j, x, y, state, frameBuffer);
            drawRow(litColumns(readByte(state, addressPlus(address, 1))), 8, j, x, y, state, frameBuffer);
        }
        return;
    }
    for (std::int32_t j = 0; j < n; ++j) {
        drawRow(litColumns(readByte(state, addressPlus(state.I, j))), 0, j, x, y, state, frameBuffer);
    }
}

// EX9E, EXA1: the keyboard is polled for one key.
[[gnu::noinline]] void skipIfKey(std::int32_t key, std::uint8_t down, MachineState& state)
{
    if (isKeypadKeyDown(key) == down) {
        skipNext(state);
    }
}

// CXNN
[[gnu::noinline]] void loadRandom(std::uint8_t x, std::uint8_t mask, MachineState& state)
{
    state.V[x] = static_cast<std::uint8_t>(toolkit::randomByte() & mask);
}

// FX07
[[gnu::noinline]] void readDelayTimer(std::uint8_t x, MachineState& state)
{
    state.V[x] = delayTimerValue(state);
}

// FX0A: while no key is down, the instruction executes again at the next step.
[[gnu::noinline]] void waitForKey(std::uint8_t x, MachineState& state)
{
    const std::uint8_t key = scanKeypad();
    if (key >= NoKeypadKey) {
        state.PC = addressPlus(state.PC, -2);
    } else {
        state.V[x] = key;
    }
}

// FX1E: I is not reduced; the flag tells whether it has left the first 4096 bytes.
void addToIndex(MachineState& state, std::int32_t value)
{
    state.I = addressPlus(state.I, value);
    state.V[FlagRegister] = state.I >= 4096 ? 1 : 0;
}

// FX33: the decimal text of V[X], padded to three characters, one digit a byte.
[[gnu::noinline]] void storeDecimalDigits(std::uint8_t value, MachineState& state)
{
    std::array<char, 3> digits{'0', '0', '0'};
    std::array<char, 3> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
    std::copy_backward(text.data(), result.ptr, digits.end());
    for (std::int32_t k = 0; k < 3; ++k) {
        writeByte(state, addressPlus(state.I, k), digits[k] - '0');
    }
}

// V0 .. V[X] into memory from `address` on (FX55, FX75), and back (FX65, FX85).
void storeRegisters(MachineState& state, std::int32_t address, std::uint8_t x)
{
    for (std::int32_t i = 0; i <= x; ++i) {
        writeByte(state, addressPlus(address, i), state.V[i]);
    }
}

void loadRegisters(MachineState& state, std::int32_t address, std::uint8_t x)
{
    for (std::int32_t i = 0; i <= x; ++i) {
        state.V[i] = readByte(state, addressPlus(address, i));
    }
}

// The instruction table, a row a line. Every row reads vx and vy, V[X] and V[Y],
// before it writes a register. Inlined into the step, where each row reads from
// the table's entry only the operands it uses.
[[gnu::always_inline]] inline void execute(const DecodedInstruction& op, Machine& machine)
{
    MachineState& state = machine.state;
    FrameBuffer& frameBuffer = machine.frameBuffer;
    auto& V = state.V;
    const std::uint8_t& vx = V[op.x];
    const std::uint8_t& vy = V[op.y];
    switch (op.row) {
    case Row::None: noteSkipped(state, state.shortfalls.unrecognised); return; // matches no row
    case Row::LowResGreeting: greet(machine, DisplayMode::LowRes); return;             // 0010
    case Row::HighResGreeting: greet(machine, DisplayMode::HighRes); return;           // 0011
    case Row::ScrollUp: scrollUp(frameBuffer, op.n); return;                           // 00BN
    case Row::ScrollDown: scrollDown(frameBuffer, op.n); return;                       // 00CN
    case Row::ClearScreen: clearFrameBuffer(frameBuffer); return;                      // 00E0
    case Row::Return: returnFromSubroutine(state); return;                             // 00EE
    case Row::ScrollRight: scrollRight(frameBuffer); return;                           // 00FB
    case Row::ScrollLeft: scrollLeft(frameBuffer); return;                             // 00FC
    case Row::Restart: restartProgram(machine); return;                                // 00FD
    case Row::LowRes: switchDisplayMode(machine, DisplayMode::LowRes); return;         // 00FE
    case Row::HighRes: switchDisplayMode(machine, DisplayMode::HighRes); return;       // 00FF
    case Row::Jump: jumpTo(state, op.nnn); return;                                     // 1NNN
    case Row::Call: callSubroutine(state, op.nnn); return;                             // 2NNN
    case Row::SkipIfEqual: if (vx == op.nn) skipNext(state); return;                   // 3XNN
    case Row::SkipIfNotEqual: if (vx != op.nn) skipNext(state); return;                // 4XNN
    case Row::SkipIfRegistersEqual: if (vx == vy) skipNext(state); return;             // 5XY0
    case Row::Load: V[op.x] = op.nn; return;                                           // 6XNN
    case Row::Add: V[op.x] = static_cast<std::uint8_t>(vx + op.nn); return;            // 7XNN
    case Row::Copy: V[op.x] = static_cast<std::uint8_t>(vy); return;                   // 8XY0
    case Row::Or: V[op.x] = static_cast<std::uint8_t>(vx | vy); return;                // 8XY1
    case Row::And: V[op.x] = static_cast<std::uint8_t>(vx & vy); return;               // 8XY2
    case Row::Xor: V[op.x] = static_cast<std::uint8_t>(vx ^ vy); return;               // 8XY3
    case Row::AddWithCarry: setFlagThenResult(state, op.x, vx + vy > 255, vx + vy); return; // 8XY4
    case Row::Subtract: setFlagThenResult(state, op.x, vx >= vy, vx - vy); return;     // 8XY5
    case Row::ShiftRight: setFlagThenResult(state, op.x, vx & 1, vx >> 1); return;     // 8XY6
    case Row::SubtractReversed: setFlagThenResult(state, op.x, vy >= vx, vy - vx); return; // 8XY7
    case Row::ShiftLeft: setFlagThenResult(state, op.x, vx >> 7, vx << 1); return;     // 8XYE
    case Row::SkipIfRegistersDiffer: if (vx != vy) skipNext(state); return;            // 9XY0
    case Row::SetIndex: state.I = op.nnn; return;                                      // ANNN
    case Row::JumpPlusV0: jumpTo(state, op.nnn + V[0]); return;                        // BNNN
    case Row::Random: loadRandom(op.x, op.nn, state); return;                          // CXNN
    case Row::Draw: drawSprite(op.x, op.y, op.n, state, frameBuffer); return;          // DXYN
    case Row::SkipIfKeyDown: skipIfKey(vx, 1, state); return;                          // EX9E
    case Row::SkipIfKeyUp: skipIfKey(vx, 0, state); return;                            // EXA1
    case Row::ReadDelayTimer: readDelayTimer(op.x, state); return;                     // FX07
    case Row::WaitForKey: waitForKey(op.x, state); return;                             // FX0A
    case Row::SetDelayTimer: state.delayTimer = vx; return;                            // FX15
    case Row::SetSoundTimer: state.soundTimer = vx; return;                            // FX18
    case Row::AddToIndex: addToIndex(state, vx); return;                               // FX1E
    case Row::SmallGlyph: state.I = vx * 5; return;                                    // FX29
    case Row::LargeGlyph: state.I = vx * 10 + LargeFontStart; return;                  // FX30
    case Row::DecimalDigits: storeDecimalDigits(vx, state); return;                    // FX33
    case Row::StoreRegisters: storeRegisters(state, state.I, op.x); return;            // FX55
    case Row::LoadRegisters: loadRegisters(state, state.I, op.x); return;              // FX65
    case Row::SaveRegisters: storeRegisters(state, RegisterStore, op.x); return;       // FX75
    case Row::RestoreRegisters: loadRegisters(state, RegisterStore, op.x); return;     // FX85
    }
}

} // namespace

OpcodeText instructionAtPC(const MachineState& state)
{
    return opcodeText(readByte(state, state.PC), readByte(state, addressPlus(state.PC, 1)));
}

// Starts on a cache line: the step is the hot path, and its speed moved by a tenth
// with the place the linker happened to give it.
[[gnu::aligned(64)]] void executeStep(Machine& machine)
{
    MachineState& state = machine.state;
    if (stepDelayTimer(state)) {
        return;
    }
    const std::uint8_t high = readByte(state, state.PC);
    const std::uint8_t low = readByte(state, addressPlus(state.PC, 1));
    execute(DecodedInstructions(high, low), machine);
    if (state.jumped == 0) {
        state.PC = addressPlus(state.PC, 2);
    }
    state.jumped = 0;
    stepSoundTimer(state);
}

} // namespace lumvexor
