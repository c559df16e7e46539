// Fuzz target: loading an arbitrary file as a ROM image, then running it.
//
// The input is the file. It is loaded by the load sequence over a machine left
// in disorder (memory, registers and picture all non-zero, HighRes, bootMode 1),
// the result is checked, and the program then runs for LoadedSteps checked steps.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz/machine_checks.h"
#include "tests/scripted/scripted.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace lumvexor;

// The reset's pause, then 400 instructions.
constexpr int LoadedSteps = 600;

// Where the input is written as a file; removed when the process ends.
const test::ScratchFolder scratch;

void disorder(Machine& machine)
{
    MachineState& state = machine.state;
    state.memory.fill(0xA5);
    state.V.fill(0x5A);
    state.stack.fill(0x1234);
    state.I = 0x7FFFFFFF;
    state.PC = -2;
    state.SP = StackDepth;
    state.delayTimer = 3.0;
    state.soundTimer = 200;
    machine.host.bootMode = 1;
    machine.host.speed = HighResSpeed;
    setDisplayMode(machine.frameBuffer, DisplayMode::HighRes);
    for (std::int32_t x = 0; x < machine.frameBuffer.columns; x += 3) {
        xorPixel(machine.frameBuffer, x, x / 2);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    scripted::reset();
    auto owner = std::make_unique<Machine>();
    Machine& machine = *owner;
    disorder(machine);

    const std::vector<std::uint8_t> file(data, data + size);
    machine.host.romPath = scratch.write("image.ch8", file);

    loadRomImageSequence(machine);

    fuzz::checkFreshLoad(machine, file, DisplayMode::HighRes);
    if (!scripted::messageBoxes().empty()) {
        fuzz::fail("loading a readable file showed \"%s\"",
                   scripted::messageBoxes().front().caption.c_str());
    }

    fuzz::Surroundings surroundings;
    surroundings.startSpeed = machine.host.speed;
    surroundings.romImage = file;
    fuzz::checkBetweenSteps(machine);
    for (int k = 0; k < LoadedSteps; ++k) {
        fuzz::stepAndCheck(machine, surroundings);
    }
    return 0;
}
