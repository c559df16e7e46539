#pragma once

// Running the machine as fast as the step allows: the held keys, the trace and the
// tone requests, step by step, for a number of steps or of slices, or until the
// program halts.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/machine.h"
#include "tools/command_line.h"
#include "tools/output_file.h"

namespace headless_runner {

using lumvexor::Machine;

// The held keys, and the next step at which one of them goes down or up (0: never).
struct HoldSchedule {
    std::vector<KeyHold> holds;
    std::uint64_t nextChange = 0;
};

HoldSchedule makeHoldSchedule(const std::vector<KeyHold>& holds);

// Where the run writes down what happens; a null file records nothing.
struct Recorders {
    OutputFile* trace = nullptr;
    OutputFile* tones = nullptr;
};

// Writes the machine's state at `out` in the trace's format, led by `number`, with
// no newline, and returns its end; it fits within OutputFile::MaxLine:
// <number> <PC> <OpcodeText at PC> <V0..VF> <I> <SP> <delayTimer> <soundTimer>.
char* writeStateLine(char* out, const Machine& machine, std::uint64_t number);

// How long a run goes on.
struct RunBound {
    std::uint64_t steps = 0; // calls of the execution step, when frames is empty
    // Slices as the window runs them: each goes on while fewer than host.speed
    // steps were made in it, so a display-mode switch inside one changes its length.
    std::optional<std::uint64_t> frames;
    // Ends the run with the step that executes a jump to its own address, the way
    // test programs end.
    bool untilHalt = false;
};

struct RunResult {
    std::uint64_t steps = 0; // calls of the execution step made
    bool halted = false;
};

// Makes calls of the execution step, numbered from 1, within `bound`.
RunResult runMachine(Machine& machine, const RunBound& bound, HoldSchedule& holds,
                     Recorders recorders);

} // namespace headless_runner
