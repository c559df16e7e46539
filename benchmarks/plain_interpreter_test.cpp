// The plain interpreter is the same machine as the core: both run the same programs
// from the same start, with the same random bytes and held keys, and every step
// leaves the same registers, and the end the same memory, picture, host values, tone
// requests and message boxes. Otherwise the benchmarks would compare two machines.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "benchmarks/plain_interpreter.h"
#include "core/execution.h"
#include "core/keypad.h"
#include "core/machine.h"
#include "tests/scripted/scripted.h"
#include "tests/support/scratch_folder.h"

namespace lumvexor::plain {
namespace {

using StepFunction = void (*)(Machine&);

// What one step leaves in the registers.
struct Registers {
    std::array<std::uint8_t, 16> V;
    std::int32_t I, PC, SP, soundTimer;
    std::uint64_t delayTimer;

    bool operator==(const Registers&) const = default;
};

Registers registersOf(const MachineState& state)
{
    return {state.V, state.I, state.PC, state.SP, state.soundTimer,
            std::bit_cast<std::uint64_t>(state.delayTimer)};
}

struct Run {
    std::vector<Registers> steps;
    std::unique_ptr<Machine> machine = std::make_unique<Machine>();
    std::vector<scripted::ToneRequest> tones;
    std::vector<scripted::MessageBox> boxes;
};

struct KeyHold {
    int scanCode = -1; // none
    int fromStep = 0;
};

// Loads the ROM image (or the built-in program, for an empty path) over a fresh
// scripted toolkit and makes `count` steps, with the key held from the step on.
Run run(StepFunction step, const std::string& rom, int count, KeyHold key)
{
    scripted::reset();
    Run result;
    Machine& machine = *result.machine;
    machine.host.romPath = rom;
    if (rom.empty()) {
        loadBootProgramSequence(machine);
    } else {
        loadRomImageSequence(machine);
    }
    machine.host.speed = NormalSpeed;
    for (int k = 0; k < count; ++k) {
        scripted::holdScanCode(key.scanCode, k >= key.fromStep);
        step(machine);
        result.steps.push_back(registersOf(machine.state));
    }
    result.tones = scripted::toneRequests();
    result.boxes = scripted::messageBoxes();
    return result;
}

void expectSameMachine(const std::string& rom, int count, KeyHold key = {})
{
    const Run core = run(&executeStep, rom, count, key);
    const Run plain = run(&step, rom, count, key);
    for (std::size_t k = 0; k < core.steps.size(); ++k) {
        if (core.steps[k] != plain.steps[k]) {
            ADD_FAILURE() << "the registers differ after step " << k + 1 << " (PC " << core.steps[k].PC
                          << " on the core, " << plain.steps[k].PC << " on the plain interpreter)";
            return;
        }
    }
    const Machine& a = *core.machine;
    const Machine& b = *plain.machine;
    EXPECT_EQ(a.state.memory, b.state.memory);
    EXPECT_EQ(a.state.stack, b.state.stack);
    EXPECT_EQ(a.state.jumped, b.state.jumped);
    EXPECT_EQ(a.frameBuffer.pixels, b.frameBuffer.pixels);
    EXPECT_EQ(a.frameBuffer.columns, b.frameBuffer.columns);
    EXPECT_EQ(a.frameBuffer.modeWidth, b.frameBuffer.modeWidth);
    EXPECT_EQ(a.host.speed, b.host.speed);
    ASSERT_EQ(core.tones.size(), plain.tones.size());
    for (std::size_t k = 0; k < core.tones.size(); ++k) {
        EXPECT_EQ(core.tones[k].rate, plain.tones[k].rate) << "tone request " << k;
    }
    ASSERT_EQ(core.boxes.size(), plain.boxes.size());
    for (std::size_t k = 0; k < core.boxes.size(); ++k) {
        EXPECT_EQ(core.boxes[k].text, plain.boxes[k].text) << "message box " << k;
    }
}

// A program of every row in random order, with random operands: jumps and calls
// land inside it, so that it runs its rows again and again in ever new states;
// every fifth word is random, mostly a row that matches nothing. Behind it, to the
// end of memory, bytes 12 lead back into it from even and odd addresses alike.
std::vector<std::uint8_t> rowSoup(std::uint32_t seed)
{
    static constexpr std::uint16_t Rows[] = {
        0x0010, 0x0011, 0x00B0, 0x00C0, 0x00E0, 0x00EE, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
        0x1000, 0x2000, 0x3000, 0x4000, 0x5000, 0x6000, 0x7000, 0x8000, 0x8001, 0x8002, 0x8003,
        0x8004, 0x8005, 0x8006, 0x8007, 0x800E, 0x9000, 0xA000, 0xB000, 0xC000, 0xD000, 0xE09E,
        0xE0A1, 0xF007, 0xF00A, 0xF015, 0xF018, 0xF01E, 0xF029, 0xF030, 0xF033, 0xF055, 0xF065,
        0xF075, 0xF085};
    constexpr unsigned SoupBytes = 512;
    std::mt19937 random(seed);
    const auto draw = [&random](unsigned bound) { return static_cast<unsigned>(random() % bound); };
    std::vector<std::uint8_t> rom;
    for (unsigned k = 0; k < SoupBytes / 2; ++k) {
        unsigned word = draw(65536);
        if (k % 5 != 4) {
            const unsigned row = Rows[draw(std::size(Rows))];
            const unsigned top = row >> 12;
            if (top == 1 || top == 2 || top == 0xB) {
                word = row | (ProgramStart + draw(SoupBytes)); // odd targets too
            } else if (row == 0x00B0 || row == 0x00C0) {
                word = row | draw(16);
            } else if (top == 0 || top == 0xE || top == 0xF) {
                word = row | draw(16) << 8;
            } else if (top == 0x8) {
                word = row | draw(256) << 4;
            } else {
                word = row | draw(4096);
            }
        }
        rom.push_back(static_cast<std::uint8_t>(word >> 8));
        rom.push_back(static_cast<std::uint8_t>(word & 0xFF));
    }
    rom.resize(MaxRomImageSize, 0x12); // 1212: back to 0x212
    return rom;
}

TEST(PlainInterpreter, RunsTheBuiltInProgramAsTheCoreDoes)
{
    expectSameMachine("", 250000);
}

TEST(PlainInterpreter, RunsEveryRowAsTheCoreDoes)
{
    const test::ScratchFolder scratch;
    // Many short runs: a random program soon falls into a loop of a few rows.
    for (std::uint32_t seed = 1; seed <= 100; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Until a key goes down, FX0A waits; then it reads it.
        const KeyHold key{KeypadMap[seed % KeypadMap.size()].scanCode, seed % 3 == 0 ? 2000 : 0};
        expectSameMachine(scratch.write("soup.ch8", rowSoup(seed)), 4000, key);
    }
}

TEST(PlainInterpreter, RunsThePublicTestRomsAsTheCoreDoes)
{
    const std::filesystem::path roms = std::filesystem::path(LUMVEXOR_PUBLIC_ROMS);
    if (!std::filesystem::is_directory(roms)) {
        GTEST_SKIP() << "no public test ROMs at " << roms;
    }
    for (const auto& entry : std::filesystem::directory_iterator(roms)) {
        SCOPED_TRACE(entry.path().filename().string());
        expectSameMachine(entry.path().string(), 20000, {KeypadMap[5].scanCode, 0});
    }
}

} // namespace
} // namespace lumvexor::plain
