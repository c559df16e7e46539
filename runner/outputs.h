#pragma once

// The files a run writes besides its pictures: before the run, the check that no
// output destroys an input or another output; after it, the memory, the registers
// and the report.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/machine.h"
#include "runner/command_line.h"
#include "runner/pictures.h"
#include "runner/run.h"
#include "runner/verdict.h"

namespace headless_runner {

// One line naming both files when an output is the ROM image or an expected
// picture, or two outputs are one file; or, with no ROM image named, when an
// output names an existing ROM image (the forgotten "-" of "--trace - game.ch8").
// Nothing when every output may be written.
std::optional<std::string> findOutputConflict(const Options& options);

// All 32768 bytes, address 0 first.
bool writeMemory(const lumvexor::Machine& machine, const std::string& path, std::string& problem);

// The registers once `steps` steps are made: one trace line led by that number,
// with the instruction at PC.
bool writeState(const lumvexor::Machine& machine, std::uint64_t steps, const std::string& path,
                std::string& problem);

// What the report tells of a run.
struct RunSummary {
    const Verdict& verdict;
    const RunResult* result;             // null when the program never ran
    bool countedInFrames;
    const lumvexor::Machine& machine;
    const std::vector<PictureCheck>& pictures;
    long long toneRequests;
};

// One JSON object: the exit status and why, how far the run went and how it ended,
// what the machine could not do, the tone requests, each compared picture and the
// registers at the end.
bool writeReport(const std::string& path, const RunSummary& summary, std::string& problem);

} // namespace headless_runner
