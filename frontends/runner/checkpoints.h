#pragma once

// What a run writes and compares at its moments and at its end: each --screen
// written, each --expect-screen compared (or written, with --update), each
// --expect-state and --expect-memory compared. Each is done as the run reaches its
// moment, so thousands of them cost about what their files do, and their lines come
// in the order of the run.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/machine.h"
#include "frontends/runner/expected_state.h"
#include "frontends/runner/options.h"
#include "frontends/runner/run_files.h"
#include "frontends/runner/screen.h"
#include "frontends/runner/statuses.h"

namespace runner {

// One --expect-screen, as it went.
struct PictureCheck {
    PictureFile file;
    bool reached = false;  // the run came to its moment
    bool readable = false; // the file holds a picture
    bool updated = false;  // written from the run, with --update
    Comparison comparison; // when reached and readable
    std::string line;      // what went wrong, when anything did
    std::string differenceText; // where the pictures differ, as text, when they do
    bool machineSizePng = false; // with --update: the file it replaces is a PNG of the machine's size
};

// One --expect-state.
struct StateCheck {
    FileAtMoment file;
    ExpectedState expected;
    bool reached = false;
    std::vector<std::string> differences;
};

// One --expect-memory.
struct MemoryCheck {
    MemoryExpectation expectation;
    bool reached = false;
    std::vector<std::uint8_t> found;
    std::string line;
};

struct Checkpoints {
    const Options* options = nullptr;
    Verdict* verdict = nullptr;
    RunOutputs* outputs = nullptr;
    std::vector<PictureCheck> pictures;
    std::vector<StateCheck> states;
    std::vector<MemoryCheck> memory;
    // The first picture that differs, for --diff.
    std::optional<Screen> differingRun;
    std::optional<ExpectedPicture> differingExpected;

    enum class Kind { Screen, Picture, State, Memory };
    struct Task {
        std::uint64_t count;
        Kind kind;
        std::size_t index;
    };
    std::vector<Task> stepTasks;  // by their step, then in the order of the options
    std::vector<Task> frameTasks; // by their slice
    std::vector<Task> endTasks;
    std::size_t nextStepTask = 0;
    std::size_t nextFrameTask = 0;
};

// The checkpoints of the options. Every expected picture and state is read before
// the first step: false when one cannot be, with its line given to the verdict.
bool prepareCheckpoints(Checkpoints& checkpoints, const Options& options, Verdict& verdict, RunOutputs& outputs);

// The steps, and the slices, at which something is to be done, each once, in order.
std::vector<std::uint64_t> momentsOf(const Checkpoints& checkpoints, bool inFrames);

// What is due at `moment`, once `steps` steps were made.
void takeMoment(Checkpoints& checkpoints, const lumvexor::Machine& machine, const Moment& moment, std::uint64_t steps);

// What is due at the end.
void takeEnd(Checkpoints& checkpoints, const lumvexor::Machine& machine, std::uint64_t steps);

// A line for each moment the run ended before: `ended` says where, "after step 240
// (in slice 12)".
void sayUnreached(Checkpoints& checkpoints, const std::string& ended);

// The difference picture of the first picture that differs, where --diff asks for it.
void writeDifference(Checkpoints& checkpoints);

} // namespace runner
