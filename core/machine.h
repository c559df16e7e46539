#pragma once

#include "core/frame_buffer.h"
#include "core/host_values.h"
#include "core/machine_state.h"

namespace lumvexor {

// The machine as the emulator owns it for the whole run, one instance: its state,
// its picture, and the host values that the loads and the display-mode switches
// write. The shell, the headless runner, the tests, the fuzzers and the benchmarks
// all hold this one record.
struct Machine {
    MachineState state;
    FrameBuffer frameBuffer; // 128 x 64 and dark until the first load
    HostValues host;
};

// The two whole load sequences: the ROM image at host.romPath (Open ROM image, Reset
// game, 00FD), and the built-in program (start-up).
void loadRomImageSequence(Machine& machine);
void loadBootProgramSequence(Machine& machine);

} // namespace lumvexor
