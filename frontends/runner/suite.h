#pragma once

// A suite: the tests a suite file lists, each run on a thread of its own with a host
// of its own (runner/host.h), several at once. Before any runs, the file is read
// whole and every test's command line understood, and no test may write standard
// output or a file that another test reads or writes. Each test's line comes as it
// finishes; the exit status is the gravest of the tests'.

#include "frontends/runner/options.h"
#include "frontends/runner/output_files.h"
#include "frontends/runner/statuses.h"

namespace runner {

// Runs the suite of `options` (--suite, and what goes beside it); the exit status,
// or 128 + the signal that stopped it.
int runSuite(const Options& options, const Console& console, Messages& messages);

} // namespace runner
