#pragma once

// Running the machine as fast as the step allows, for a number of steps or of
// slices: the held keys, what is due at chosen moments, the trace, and the ends
// that --until-halt, --strict and --timeout choose.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/machine.h"
#include "frontends/runner/options.h"

namespace runner {

struct Checkpoints;
struct Host;
struct OutputFile;

struct RunPlan {
    std::uint64_t steps = 0; // calls of the execution step, when frames is empty
    // Slices as the window runs them: each goes on while fewer than host.speed
    // steps were made in it, so a display-mode switch inside one changes its length.
    std::optional<std::uint64_t> frames;
    // Ends the run with the step that executes a jump to its own address, an FX0A
    // that finds no key down when no hold is still to come, or a 00FD, the program's
    // exit, which that step makes in place of the restart.
    bool untilHalt = false;
    // Ends the run with the first step that executes an instruction matching no row.
    bool strict = false;
    std::optional<double> timeoutSeconds;
    std::vector<KeyHold> holds;
    Checkpoints* checkpoints = nullptr; // what is due at the moments; none: nothing
    OutputFile* trace = nullptr;        // a null file records nothing
};

enum class RunEnd {
    Bound,       // the steps or the slices ran out
    Halt,        // a jump to itself
    KeyWait,     // an FX0A waiting for a key that no hold will press
    Exit,        // 00FD, under --until-halt
    StrictStop,  // an instruction that matches no row, under --strict
    Timeout,     // --timeout
    Interrupted, // a signal asked the program to stop
    BadHold,     // a hold let go of its key before it pressed it
};

struct RunResult {
    std::uint64_t steps = 0;  // calls of the execution step made
    std::uint64_t frames = 0; // slices begun
    RunEnd end = RunEnd::Bound;
    // The instruction that ended the run, or where PC stands when the bound did.
    std::int32_t endAddress = 0;
    std::string problem; // of a bad hold
    double seconds = 0.0; // of real time
};

// Makes calls of the execution step, numbered from 1, as the plan says, on the
// host bound to this thread.
RunResult runMachine(lumvexor::Machine& machine, Host& host, const RunPlan& plan);

// Set by a signal's handler: every run ends at its next look at the clock, within
// a few milliseconds.
std::atomic<int>& stopSignal();

} // namespace runner
