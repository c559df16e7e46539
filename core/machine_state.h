#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/frame_buffer.h"
#include "core/host_values.h"

namespace lumvexor {

inline constexpr std::int32_t MemorySize = 0x8000;
inline constexpr std::int32_t ProgramStart = 0x200;
inline constexpr std::int32_t StackDepth = 33;
inline constexpr std::int32_t LargeFontStart = 0x50;
inline constexpr std::int32_t RegisterStore = 0xF0; // FX75 and FX85 save and restore here
// A ROM image fills at most the program area, 0x200 .. 0x7FFF.
inline constexpr std::int32_t MaxRomImageSize = MemorySize - ProgramStart;
inline constexpr std::int32_t BootProgramSize = 291;

extern const std::array<std::uint8_t, 80> SmallFont;
extern const std::array<std::uint8_t, 160> LargeFont;
extern const std::array<std::uint8_t, BootProgramSize> BootProgram;

// Executed instructions of one kind that the machine could not perform, each
// skipped as its rules say, and the first of them: its address and its two bytes.
struct SkippedInstructions {
    std::uint64_t count = 0;
    std::int32_t firstAddress = 0;
    std::uint16_t firstInstruction = 0;
};

// What the machine met and could not do. The machine's rules never read it and
// no operation reports it: it is kept for whoever reports on a run (the headless
// runner), and resets leave it alone.
struct Shortfalls {
    SkippedInstructions unrecognised;        // matched no row
    SkippedInstructions callsOnFullStack;    // 2NNN with all StackDepth entries in use
    SkippedInstructions returnsOnEmptyStack; // 00EE with none in use
    // The last loadRomImage: its file could not be opened, or it held more bytes than
    // the program area takes and the rest was left unloaded.
    bool romImageUnopened = false;
    bool romImageCutOff = false;
};

// The whole virtual machine but its picture. The memory is part of the record,
// so once the record exists nothing can fail to be obtained.
struct MachineState {
    std::array<std::uint8_t, MemorySize> memory{};
    std::array<std::uint8_t, 16> V{};
    std::int32_t I = 0;
    std::int32_t PC = 0;
    std::array<std::int32_t, StackDepth> stack{};
    std::int32_t SP = 0;       // entries in use; stack[SP] is the next free one
    double delayTimer = 0.0;
    std::int32_t soundTimer = 0;
    std::int32_t jumped = 0;   // 1 once an instruction has written PC itself
    Shortfalls shortfalls;
};

// A program is always loaded by clearMemory, resetMachine, then one of the loads
// (the whole sequences are in core/machine.h).
void clearMemory(MachineState& state);
void resetMachine(MachineState& state, FrameBuffer& frameBuffer);
void loadRomImage(MachineState& state, FrameBuffer& frameBuffer, HostValues& host,
                  const std::string& path);
void loadBootProgram(MachineState& state, FrameBuffer& frameBuffer, HostValues& host);

// Every memory access goes through these two. An address outside 0x0000 .. 0x7FFF,
// taken as an unsigned 32-bit value, is reduced modulo 32768. Defined here, so that
// the step, which reads at every instruction, inlines them.
inline std::size_t memoryIndex(std::int32_t address)
{
    return static_cast<std::uint32_t>(address) % static_cast<std::uint32_t>(MemorySize);
}

inline std::uint8_t readByte(const MachineState& state, std::int32_t address)
{
    return state.memory[memoryIndex(address)];
}

inline void writeByte(MachineState& state, std::int32_t address, std::int32_t value)
{
    state.memory[memoryIndex(address)] = static_cast<std::uint8_t>(value & 0xFF);
}

// Address arithmetic wraps as 32-bit two's complement: PC and I may grow for
// billions of steps.
constexpr std::int32_t addressPlus(std::int32_t address, std::int32_t offset)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(address) +
                                     static_cast<std::uint32_t>(offset));
}

} // namespace lumvexor
