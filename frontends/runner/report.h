#pragma once

// The JSON report of how a run went, and the kinds of instruction that the machine
// cannot perform, as the lines and the report name them.

#include <cstdint>
#include <span>
#include <string>

#include "core/machine.h"
#include "frontends/runner/checkpoints.h"
#include "frontends/runner/run.h"
#include "frontends/runner/statuses.h"

namespace runner {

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
