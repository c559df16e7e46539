#pragma once

// Running the machine as fast as the step allows, for a number of steps or of
// slices: the keys that the holds press, the checks at chosen moments, the trace,
// and the ends that --until-halt, --strict and --timeout choose; and the signals
// that ask every run to stop.

#include <cstdint>
#include <functional>
#include <string>

#include "core/machine.h"
#include "frontends/runner/options.h"

namespace runner {

struct Checkpoints;
struct Host;
struct OutputStream;

enum class RunEnd {
    Bound,       // the steps or the slices ran out
    Halt,        // a jump to itself
    KeyWait,     // an FX0A waiting for a key that no hold will press
    Exit,        // 00FD, under --until-halt
    StrictStop,  // an instruction the machine cannot perform, under --strict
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
    std::string problem;  // of a bad hold
    double seconds = 0.0; // of real time
};

// Makes calls of the execution step, numbered from 1, as the options say, on the
// host bound to this thread: the holds press their keys, and each check of
// `checkpoints` that has a moment is taken as the run reaches it (those without one
// are the end's). The trace goes to `trace`, when there is one.
RunResult runMachine(lumvexor::Machine& machine, Host& host, const Options& options, Checkpoints& checkpoints,
                     OutputStream* trace);

// The signal that asked the program to stop, or 0: every run ends at its next look
// at the clock, within a few milliseconds.
int stopSignal();
// From the thread that takes the program's signals.
void requestStop(int signal);
// Runs `commit` (the outputs of a run put in place) unless a signal has asked to
// stop; a signal that comes meanwhile waits for it. False when stopped: nothing is
// put in place after the signal.
bool unlessStopped(const std::function<void()>& commit);

} // namespace runner
