#pragma once

// One run, a pipeline read top to bottom, the same for a run of its own and for each
// test of a suite (whose files were resolved and checked against each other before,
// as runner/program.cpp does for both): everything it reads is read and every output
// made ready before the first step; the program is loaded and run, with its holds and
// its checks; what is due at its end is written and compared; then, unless a signal
// has asked the program to stop, each output is put in place, or gone, and the report
// written last, whatever the status.

#include <string>
#include <vector>

#include "frontends/runner/files.h"
#include "frontends/runner/options.h"
#include "frontends/runner/statuses.h"

namespace runner {

// What a run came to, for the results of a suite.
struct Outcome {
    std::string name; // the test's, in a suite
    ExitStatus status = Success;
    std::string why;                      // the line that gave the status, or how the run ended
    std::vector<std::string> lines;       // every line of the run, without the leader
    std::vector<std::string> differences; // each picture that differs, as text
    std::vector<std::string> wrote;       // the lines of the expected pictures written, with --update
    double seconds = 0.0;
    // It went to its end and its outputs are in place: a signal stopped none of it.
    bool finished = false;
};

// Runs the options' program on a host of its own, bound to this thread; its lines are
// printed on `linesTo` as they come (-1: only kept), standard output goes to
// `console`. The options' files are resolved.
Outcome runOnce(Options& options, const Console& console, int linesTo);

} // namespace runner
