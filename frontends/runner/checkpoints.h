#pragma once

// What a run writes and compares at its moments and at its end: each --screen
// written, each --expect-screen compared (or written, with --update), each
// --expect-state and --expect-memory compared; and at the end --memory, --state and
// --diff. The run takes each check as it
// reaches its moment (runner/run.h), so thousands of them cost about what their files
// do, and their lines come in the order of the run.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/machine.h"
#include "frontends/runner/expected_state.h"
#include "frontends/runner/options.h"
#include "frontends/runner/screen.h"
#include "frontends/runner/statuses.h"

namespace runner {

struct Check {
    enum class Kind { Screen, Picture, State, Memory };
    Kind kind = Kind::Screen;
    File* file = nullptr;                      // the --screen, --expect-screen or --expect-state file
    const MemoryExpectation* memory = nullptr; // of --expect-memory
    std::optional<Moment> moment;              // none: at the end
    bool reached = false;                      // the run came to its moment
    std::string line = {};                     // what went wrong, when anything did

    // A picture: what the file holds, read before the first step (a PNG of the
    // screen's size again when it is compared, which is too large to keep), and how
    // the comparison went.
    std::optional<ExpectedPicture> expected = {};
    bool readable = false;       // the file holds a picture
    bool updated = false;        // written from the run, with --update
    bool machineSizePng = false; // with --update: the file it replaces is a PNG of the machine's size
    Comparison comparison = {};
    std::string differenceText = {}; // where the pictures differ, as text, when they do

    // A state, and its fields that differ.
    std::vector<ExpectedField> state = {};
    std::vector<std::string> differences = {};

    // The bytes of memory found.
    std::vector<std::uint8_t> found = {};
};

struct Checkpoints {
    Verdict* verdict = nullptr;
    bool update = false;
    // The screens, the pictures, the states, then the memory, each in the order given.
    std::vector<Check> checks;
    // The first picture that differs, for --diff.
    std::optional<lumvexor::FrameBuffer> differingRun;
    bool differingSplash = false;
    std::optional<ExpectedPicture> differingExpected;
};

// The checks of the options. Every expected picture and state is read before the
// first step: false when one cannot be, with its line given to the verdict.
bool prepareCheckpoints(Checkpoints& checkpoints, Options& options, Verdict& verdict);

// The check, once `steps` steps were made.
void takeCheck(Checkpoints& checkpoints, Check& check, const lumvexor::Machine& machine, std::uint64_t steps);

// What is due at the end, once `steps` steps were made: the checks without a moment,
// --memory and --state, a line for each check whose moment the run ended before
// (`ended` says where: "after step 240 (in slice 12)"), and the difference picture
// of the first picture that differs, where --diff asks for it.
void finishCheckpoints(Checkpoints& checkpoints, Options& options, const lumvexor::Machine& machine,
                       std::uint64_t steps, const std::string& ended);

} // namespace runner
