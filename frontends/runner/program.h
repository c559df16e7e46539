#pragma once

// lumvexor-headless as a whole, from its command line to its exit status: the usage
// text, the version, one run or a suite. The program's main calls it; the tests call
// it in-process, with standard output and standard error of their own.

#include <span>
#include <string>

#include "frontends/runner/files.h"

namespace runner {

// The words after the program's name; the exit status, or 128 + the signal that
// stopped the run.
int runCommandLine(std::span<const std::string> words, const Console& console);

} // namespace runner
