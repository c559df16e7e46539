#pragma once

// What a run writes besides its pictures: the memory, the registers, and the JSON
// report of how it went.

#include <cstdint>
#include <span>
#include <string>

#include "core/machine.h"
#include "frontends/runner/checkpoints.h"
#include "frontends/runner/run.h"
#include "frontends/runner/statuses.h"

namespace runner {

// All 32768 bytes, address 0 first.
std::string memoryBytes(const lumvexor::Machine& machine);

// The registers once `steps` steps are made: one trace line led by that number,
// with the instruction at PC, and a newline.
std::string stateLine(const lumvexor::Machine& machine, std::uint64_t steps);

// One kind of instruction that the machine cannot perform and skips, as the lines
// and the report name it.
struct ShortfallKind {
    lumvexor::SkippedInstructions lumvexor::Shortfalls::*skipped;
    const char* one;   // "instruction that is none of this machine's was skipped"
    const char* many;  // "instructions that are none of this machine's were skipped"
    const char* is;    // "is no instruction of this machine"
    const char* field; // of the report: "unrecognisedInstructions"
};
std::span<const ShortfallKind> shortfallKinds();

// What the report tells of a run.
struct RunSummary {
    const Verdict& verdict;
    const RunResult* result; // null when the program never ran
    bool countedInFrames;
    const lumvexor::Machine& machine;
    const Checkpoints* checkpoints; // null when the command line could not be read
    std::uint64_t toneRequests;
};

// The report's "why" for a run that went well: how it ended.
std::string endDescription(const RunResult& result, bool countedInFrames);

// One JSON object: the exit status and why, how far the run went and how it ended,
// what the machine could not do, the tone requests, each compared picture, state
// and memory, and the registers at the end. Numbers of the delay timer are written
// as the trace writes them.
std::string reportText(const RunSummary& summary);

} // namespace runner
