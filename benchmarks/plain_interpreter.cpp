/*
 * Runs one machine step by fetching the two bytes at PC through the masked load, splitting them
 * into operands with shifts and masks, and switching on the top four bits. The 00.., 8XY. and FX..
 * instructions go to helpers, and the first and last of these return the next PC so they can hold
 * it or restore it. Every access to memory, the stack and the registers goes through the
 * MachineState inside Machine. Mode switches change the host speed and the frame buffer together.
 */
#include "benchmarks/plain_interpreter.h"

#include <cmath>

#include "core/keypad.h"
#include "core/machine_services.h"
#include "core/timers.h"

namespace lumvexor::plain {

namespace {

// Every read and write goes through this mask, so an address past the end wraps around: 0x8003 &
// 0x7FFF is 3.
constexpr std::uint32_t AddressMask = MemorySize - 1; // memory is 2^15 bytes

std::uint8_t load(const MachineState& state, std::uint32_t address)
{
    return state.memory[address & AddressMask];
}

void store(MachineState& state, std::uint32_t address, unsigned value)
{
    // Only the low byte is kept, so 0x1A3 is stored as 0xA3.
    state.memory[address & AddressMask] = static_cast<std::uint8_t>(value);
}

// Both modes' sizes are powers of two: the wrap is a mask.
bool flipPixel(FrameBuffer& fb, unsigned x, unsigned y)
{
    const unsigned column = x & static_cast<unsigned>(fb.columns - 1);
    const unsigned row = y & static_cast<unsigned>(fb.rows - 1);
    // The pixels are stored column by column. With 64 columns, x = 70 wraps to column 70 & 63 = 6.
    std::int32_t& pixel = fb.pixels[column * static_cast<unsigned>(fb.rows) + row];
    // The return value is the pixel's state before the flip, which is what the collision flag
    // needs.
    const bool lit = pixel == PixelLit;
    pixel = lit ? PixelDark : PixelLit;
    return lit;
}

// DXYN; N = 0 draws 16 rows of two bytes. V[X] and V[Y] are read for every set bit,
// as VF may be one of them.
void draw(MachineState& state, FrameBuffer& fb, unsigned x, unsigned y, unsigned n)
{
    auto& V = state.V;
    const auto I = static_cast<std::uint32_t>(state.I);
    const unsigned width = n == 0 ? 16 : 8;
    const unsigned height = n == 0 ? 16 : n;
    // VF is cleared first, so it ends at 1 only if some set bit turned a lit pixel dark.
    V[0xF] = 0;
    for (unsigned j = 0; j < height; ++j) {
        const unsigned bits =
            n == 0 ? (load(state, I + 2 * j) << 8 | load(state, I + 2 * j + 1)) : load(state, I + j);
        for (unsigned i = 0; i < width; ++i) {
            // Bits are read from the most significant one down. flipPixel runs only for set bits,
            // because of the short-circuit.
            if ((bits >> (width - 1 - i) & 1) != 0 && flipPixel(fb, V[x] + i, V[y] + j)) {
                V[0xF] = 1;
            }
        }
    }
}

void switchMode(Machine& machine, DisplayMode mode)
{
    machine.host.speed = mode == DisplayMode::HighRes ? HighResSpeed : NormalSpeed;
    setDisplayMode(machine.frameBuffer, mode);
}

// The rows whose first byte is 00; returns PC after the step.
std::uint32_t systemRow(Machine& machine, unsigned low, std::uint32_t next)
{
    MachineState& state = machine.state;
    FrameBuffer& fb = machine.frameBuffer;
    switch (low) {
    case 0x10:
        switchMode(machine, DisplayMode::LowRes);
        toolkit::showMessageBox("VuzeZizezer", "WHO deactivated megachip?!");
        return next;
    case 0x11:
        switchMode(machine, DisplayMode::HighRes);
        toolkit::showMessageBox("VuzeZizezer", "WHO activated megachip?! I don\u00B4t even..");
        return next;
    case 0xE0: clearFrameBuffer(fb); return next;
    case 0xEE:
        // A return with an empty stack does nothing and carries on at the next instruction.
        if (state.SP > 0 && state.SP <= StackDepth) {
            --state.SP;
            // The stack holds the address of the 2NNN itself (see the call case in step), so
            // adding 2 resumes after the call.
            return static_cast<std::uint32_t>(state.stack[state.SP]) + 2;
        }
        return next;
    case 0xFB: scrollRight(fb); return next;
    case 0xFC: scrollLeft(fb); return next;
    // The reload sets PC itself, and returning it keeps that value instead of pc + 2.
    case 0xFD: loadRomImageSequence(machine); return static_cast<std::uint32_t>(state.PC);
    case 0xFE: switchMode(machine, DisplayMode::LowRes); return next;
    case 0xFF: switchMode(machine, DisplayMode::HighRes); return next;
    default: break;
    }
    // 00BN and 00CN scroll by N rows; any other 00.. instruction does nothing.
    if (low >> 4 == 0xB) {
        scrollUp(fb, low & 0xF);
    } else if (low >> 4 == 0xC) {
        scrollDown(fb, low & 0xF);
    }
    return next;
}

void arithmeticRow(MachineState& state, unsigned x, unsigned y, unsigned n)
{
    auto& V = state.V;
    const unsigned a = V[x];
    const unsigned b = V[y];
    switch (n) {
    case 0x0: V[x] = b; return;
    case 0x1: V[x] = a | b; return;
    case 0x2: V[x] = a & b; return;
    case 0x3: V[x] = a ^ b; return;
    // VF is written before V[x], so 8FY4 leaves the sum, not the flag. For 200 + 100, VF = 1 and
    // V[x] = 44.
    case 0x4: V[0xF] = a + b > 255; V[x] = a + b; return;
    // For 5 - 8, VF = 0 and V[x] wraps to 253.
    case 0x5: V[0xF] = a >= b; V[x] = a - b; return;
    case 0x6: V[0xF] = a & 1; V[x] = a >> 1; return;
    case 0x7: V[0xF] = b >= a; V[x] = b - a; return;
    case 0xE: V[0xF] = a >> 7; V[x] = a << 1; return;
    default: return;
    }
}

// The rows FX..; returns PC after the step.
std::uint32_t miscRow(MachineState& state, unsigned x, unsigned low, std::uint32_t pc, std::uint32_t next)
{
    auto& V = state.V;
    const auto I = static_cast<std::uint32_t>(state.I);
    switch (low) {
    // The delay timer is fractional; it is rounded to the nearest whole number and only its low
    // byte is kept.
    case 0x07: V[x] = static_cast<std::uint8_t>(std::llround(state.delayTimer) & 0xFF); break;
    case 0x0A: {
        const std::uint8_t key = scanKeypad();
        if (key == NoKeypadKey) {
            // The sound timer still counts down on every repeat.
            return pc; // waits: the same instruction again
        }
        V[x] = key;
        break;
    }
    case 0x15: state.delayTimer = V[x]; break;
    case 0x18: state.soundTimer = V[x]; break;
    case 0x1E:
        state.I = static_cast<std::int32_t>(I + V[x]);
        // The flag is taken from the new I, so I = 4090 plus 10 gives VF = 1.
        V[0xF] = state.I >= 4096;
        break;
    // Small glyphs are 5 bytes each from address 0; large ones are 10 bytes each from
    // LargeFontStart.
    case 0x29: state.I = V[x] * 5; break;
    case 0x30: state.I = V[x] * 10 + LargeFontStart; break;
    case 0x33:
        // For V[x] = 254 this stores 2, 5 and 4.
        store(state, I, V[x] / 100);
        store(state, I + 1, V[x] / 10 % 10);
        store(state, I + 2, V[x] % 10);
        break;
    case 0x55: for (unsigned i = 0; i <= x; ++i) store(state, I + i, V[i]); break;
    case 0x65: for (unsigned i = 0; i <= x; ++i) V[i] = load(state, I + i); break;
    case 0x75: for (unsigned i = 0; i <= x; ++i) store(state, RegisterStore + i, V[i]); break;
    case 0x85: for (unsigned i = 0; i <= x; ++i) V[i] = load(state, RegisterStore + i); break;
    default: break;
    }
    return next;
}

} // namespace

void step(Machine& machine)
{
    MachineState& state = machine.state;
    // A positive delay timer uses up the whole step: no instruction runs and the sound timer does
    // not count. A value of 3 holds roughly thirty steps.
    if (state.delayTimer > 0.0) {
        state.delayTimer += -0.1;
        return;
    }
    auto& V = state.V;
    const auto pc = static_cast<std::uint32_t>(state.PC);
    const unsigned high = load(state, pc);
    const unsigned low = load(state, pc + 1);
    const unsigned x = high & 0xF;
    const unsigned y = low >> 4;
    const unsigned n = low & 0xF;
    // For 0x2ABC, x = A and low = BC give nnn = 0xABC.
    const unsigned nnn = x << 8 | low;
    std::uint32_t next = pc + 2;
    switch (high >> 4) {
    // 0N.. instructions with N other than 0 do nothing.
    case 0x0: if (x == 0) next = systemRow(machine, low, next); break;
    case 0x1: next = nnn; break;
    case 0x2:
        // With a full stack, 2NNN falls through to the next instruction.
        if (state.SP >= 0 && state.SP < StackDepth) {
            state.stack[state.SP++] = state.PC;
            next = nnn;
        }
        break;
    case 0x3: if (V[x] == low) next += 2; break;
    case 0x4: if (V[x] != low) next += 2; break;
    case 0x5: if (V[x] == V[y]) next += 2; break;
    case 0x6: V[x] = low; break;
    // The add wraps within the byte and leaves VF alone.
    case 0x7: V[x] += low; break;
    case 0x8: arithmeticRow(state, x, y, n); break;
    case 0x9: if (V[x] != V[y]) next += 2; break;
    case 0xA: state.I = nnn; break;
    // The sum may pass 0xFFF; the next fetch's mask wraps it.
    case 0xB: next = nnn + V[0]; break;
    case 0xC: V[x] = toolkit::randomByte() & low; break;
    case 0xD: draw(state, machine.frameBuffer, x, y, n); break;
    case 0xE:
        if (low == 0x9E && isKeypadKeyDown(V[x]) == 1) next += 2;
        if (low == 0xA1 && isKeypadKeyDown(V[x]) == 0) next += 2;
        break;
    case 0xF: next = miscRow(state, x, low, pc, next); break;
    default: break;
    }
    state.PC = static_cast<std::int32_t>(next);
    // The sound timer counts executed instructions, and the pitch rises with what remains: 5
    // becomes 4, giving a rate of 400 + ToneBaseRate.
    if (state.soundTimer > 0) {
        --state.soundTimer;
        toolkit::setToneRate(state.soundTimer * 100 + ToneBaseRate);
        toolkit::playTone(ToneVolume);
    }
}

} // namespace lumvexor::plain
