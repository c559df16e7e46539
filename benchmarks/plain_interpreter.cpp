#include "benchmarks/plain_interpreter.h"

#include <cmath>

#include "core/keypad.h"
#include "core/timers.h"
#include "toolkit/machine_services.h"

namespace lumvexor::plain {

namespace {

constexpr std::uint32_t AddressMask = MemorySize - 1; // memory is 2^15 bytes

std::uint8_t load(const MachineState& s, std::uint32_t address)
{
    return s.memory[address & AddressMask];
}

void store(MachineState& s, std::uint32_t address, unsigned value)
{
    s.memory[address & AddressMask] = static_cast<std::uint8_t>(value);
}

// Both modes' sizes are powers of two: the wrap is a mask.
bool flipPixel(FrameBuffer& fb, unsigned x, unsigned y)
{
    const unsigned column = x & static_cast<unsigned>(fb.columns - 1);
    const unsigned row = y & static_cast<unsigned>(fb.rows - 1);
    std::int32_t& pixel = fb.pixels[column * static_cast<unsigned>(fb.rows) + row];
    const bool lit = pixel == PixelLit;
    pixel = lit ? PixelDark : PixelLit;
    return lit;
}

// DXYN; N = 0 draws 16 rows of two bytes. V[X] and V[Y] are read for every set bit,
// as VF may be one of them.
void draw(MachineState& s, FrameBuffer& fb, unsigned x, unsigned y, unsigned n)
{
    auto& V = s.V;
    const auto I = static_cast<std::uint32_t>(s.I);
    const unsigned width = n == 0 ? 16 : 8;
    const unsigned height = n == 0 ? 16 : n;
    V[0xF] = 0;
    for (unsigned j = 0; j < height; ++j) {
        const unsigned bits = n == 0 ? (load(s, I + 2 * j) << 8 | load(s, I + 2 * j + 1)) : load(s, I + j);
        for (unsigned i = 0; i < width; ++i) {
            if ((bits >> (width - 1 - i) & 1) != 0 && flipPixel(fb, V[x] + i, V[y] + j)) {
                V[0xF] = 1;
            }
        }
    }
}

void switchMode(Machine& m, DisplayMode mode)
{
    m.host.speed = mode == DisplayMode::HighRes ? HighResSpeed : NormalSpeed;
    setDisplayMode(m.frameBuffer, mode);
}

// The rows whose first byte is 00; returns PC after the step.
std::uint32_t systemRow(Machine& m, unsigned low, std::uint32_t next)
{
    MachineState& s = m.state;
    FrameBuffer& fb = m.frameBuffer;
    switch (low) {
    case 0x10:
        switchMode(m, DisplayMode::LowRes);
        toolkit::showMessageBox("VuzeZizezer", "WHO deactivated megachip?!");
        return next;
    case 0x11:
        switchMode(m, DisplayMode::HighRes);
        toolkit::showMessageBox("VuzeZizezer", "WHO activated megachip?! I don\u00B4t even..");
        return next;
    case 0xE0: clearFrameBuffer(fb); return next;
    case 0xEE:
        if (s.SP > 0 && s.SP <= StackDepth) {
            --s.SP;
            return static_cast<std::uint32_t>(s.stack[s.SP]) + 2;
        }
        return next;
    case 0xFB: scrollRight(fb); return next;
    case 0xFC: scrollLeft(fb); return next;
    case 0xFD: loadRomImageSequence(m); return static_cast<std::uint32_t>(s.PC);
    case 0xFE: switchMode(m, DisplayMode::LowRes); return next;
    case 0xFF: switchMode(m, DisplayMode::HighRes); return next;
    default: break;
    }
    if (low >> 4 == 0xB) {
        scrollUp(fb, low & 0xF);
    } else if (low >> 4 == 0xC) {
        scrollDown(fb, low & 0xF);
    }
    return next;
}

void arithmeticRow(MachineState& s, unsigned x, unsigned y, unsigned n)
{
    auto& V = s.V;
    const unsigned a = V[x];
    const unsigned b = V[y];
    switch (n) {
    case 0x0: V[x] = b; return;
    case 0x1: V[x] = a | b; return;
    case 0x2: V[x] = a & b; return;
    case 0x3: V[x] = a ^ b; return;
    case 0x4: V[0xF] = a + b > 255; V[x] = a + b; return;
    case 0x5: V[0xF] = a >= b; V[x] = a - b; return;
    case 0x6: V[0xF] = a & 1; V[x] = a >> 1; return;
    case 0x7: V[0xF] = b >= a; V[x] = b - a; return;
    case 0xE: V[0xF] = a >> 7; V[x] = a << 1; return;
    default: return;
    }
}

// The rows FX..; returns PC after the step.
std::uint32_t miscRow(MachineState& s, unsigned x, unsigned low, std::uint32_t pc, std::uint32_t next)
{
    auto& V = s.V;
    const auto I = static_cast<std::uint32_t>(s.I);
    switch (low) {
    case 0x07: V[x] = static_cast<std::uint8_t>(std::llround(s.delayTimer) & 0xFF); break;
    case 0x0A: {
        const std::uint8_t key = scanKeypad();
        if (key == NoKeypadKey) {
            return pc; // waits: the same instruction again
        }
        V[x] = key;
        break;
    }
    case 0x15: s.delayTimer = V[x]; break;
    case 0x18: s.soundTimer = V[x]; break;
    case 0x1E:
        s.I = static_cast<std::int32_t>(I + V[x]);
        V[0xF] = s.I >= 4096;
        break;
    case 0x29: s.I = V[x] * 5; break;
    case 0x30: s.I = V[x] * 10 + LargeFontStart; break;
    case 0x33:
        store(s, I, V[x] / 100);
        store(s, I + 1, V[x] / 10 % 10);
        store(s, I + 2, V[x] % 10);
        break;
    case 0x55: for (unsigned i = 0; i <= x; ++i) store(s, I + i, V[i]); break;
    case 0x65: for (unsigned i = 0; i <= x; ++i) V[i] = load(s, I + i); break;
    case 0x75: for (unsigned i = 0; i <= x; ++i) store(s, RegisterStore + i, V[i]); break;
    case 0x85: for (unsigned i = 0; i <= x; ++i) V[i] = load(s, RegisterStore + i); break;
    default: break;
    }
    return next;
}

} // namespace

void step(Machine& m)
{
    MachineState& s = m.state;
    if (s.delayTimer > 0.0) {
        s.delayTimer += -0.1;
        return;
    }
    auto& V = s.V;
    const auto pc = static_cast<std::uint32_t>(s.PC);
    const unsigned high = load(s, pc);
    const unsigned low = load(s, pc + 1);
    const unsigned x = high & 0xF;
    const unsigned y = low >> 4;
    const unsigned n = low & 0xF;
    const unsigned nnn = x << 8 | low;
    std::uint32_t next = pc + 2;
    switch (high >> 4) {
    case 0x0: if (x == 0) next = systemRow(m, low, next); break;
    case 0x1: next = nnn; break;
    case 0x2:
        if (s.SP >= 0 && s.SP < StackDepth) {
            s.stack[s.SP++] = s.PC;
            next = nnn;
        }
        break;
    case 0x3: if (V[x] == low) next += 2; break;
    case 0x4: if (V[x] != low) next += 2; break;
    case 0x5: if (V[x] == V[y]) next += 2; break;
    case 0x6: V[x] = low; break;
    case 0x7: V[x] += low; break;
    case 0x8: arithmeticRow(s, x, y, n); break;
    case 0x9: if (V[x] != V[y]) next += 2; break;
    case 0xA: s.I = nnn; break;
    case 0xB: next = nnn + V[0]; break;
    case 0xC: V[x] = toolkit::randomByte() & low; break;
    case 0xD: draw(s, m.frameBuffer, x, y, n); break;
    case 0xE:
        if (low == 0x9E && isKeypadKeyDown(V[x]) == 1) next += 2;
        if (low == 0xA1 && isKeypadKeyDown(V[x]) == 0) next += 2;
        break;
    case 0xF: next = miscRow(s, x, low, pc, next); break;
    default: break;
    }
    s.PC = static_cast<std::int32_t>(next);
    if (s.soundTimer > 0) {
        --s.soundTimer;
        toolkit::setToneRate(s.soundTimer * 100 + ToneBaseRate);
        toolkit::playTone(ToneVolume);
    }
}

} // namespace lumvexor::plain
