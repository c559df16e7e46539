#pragma once

// One run, a pipeline read top to bottom: its files are checked against each other;
// everything it reads is read and every output made ready before the first step; the
// program is loaded and run, with what is due at its moments; what is due at its end
// is written and compared; then each output is put in place, or gone, and the report
// written last, whatever the status.

#include <string>
#include <vector>

#include "frontends/runner/options.h"
#include "frontends/runner/output_files.h"
#include "frontends/runner/statuses.h"

namespace runner {

// What a run came to, for the results of a suite.
struct RunOutcome {
    ExitStatus status = Success;
    std::string why;                    // the line that gave the status, or how the run ended
    std::vector<std::string> differences; // each picture that differs, as text
    double seconds = 0.0;
    int signal = 0; // a signal stopped the run: nothing was put in place
};

// Runs the options' program on a host of its own, bound to this thread; its lines go
// to `messages`, standard output to `console`.
RunOutcome runOnce(const Options& options, const Console& console, Messages& messages);

// For a command line that could not be read: the report alone, with status 2 and
// the line, where the words name one that may be written (it is no file that
// another word names).
void writeUsageReport(const std::string& reportPath, const std::vector<std::string>& words,
                      const std::string& problem, const Console& console);

} // namespace runner
