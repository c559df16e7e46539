#pragma once

// Running the machine as fast as the step allows, for a number of steps or of
// slices: the held keys, the screens taken at chosen moments, the trace and the
// tone requests, and the ends that --until-halt and --strict choose.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/machine.h"
#include "runner/command_line.h"
#include "runner/files.h"
#include "runner/screen.h"

namespace headless_runner {

struct RunPlan {
    std::uint64_t steps = 0; // calls of the execution step, when frames is empty
    // Slices as the window runs them: each goes on while fewer than host.speed
    // steps were made in it, so a display-mode switch inside one changes its length.
    std::optional<std::uint64_t> frames;
    // Ends the run with the step that executes a jump to its own address, or an
    // FX0A that finds no key down when no hold is still to come.
    bool untilHalt = false;
    // Ends the run with the first step that executes an instruction matching no row.
    bool strict = false;
    std::vector<KeyHold> holds;
    std::vector<Moment> screenMoments; // where the screen is taken
    OutputFile* trace = nullptr;       // a null file records nothing
    OutputFile* tones = nullptr;
};

enum class RunEnd {
    Bound,      // the steps or the slices ran out
    Halt,       // a jump to itself
    KeyWait,    // an FX0A waiting for a key that no hold will press
    StrictStop, // an instruction that matches no row, under --strict
};

struct TakenScreen {
    Moment moment;
    Screen screen;
};

struct RunResult {
    std::uint64_t steps = 0;  // calls of the execution step made
    std::uint64_t frames = 0; // slices begun
    RunEnd end = RunEnd::Bound;
    // The instruction that ended the run, or where PC stands when the bound did.
    std::int32_t endAddress = 0;
    std::vector<TakenScreen> screens; // for each moment reached, in the order reached
};

// Makes calls of the execution step, numbered from 1, as the plan says.
RunResult runMachine(lumvexor::Machine& machine, const RunPlan& plan);

} // namespace headless_runner
