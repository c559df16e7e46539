#pragma once

// The tests of a run: a run of its own is a suite of one. Before any test runs,
// every file of every test is resolved where its name leads, once, and checked
// against the others and the suite's own (its file, --junit): no output is an input
// or another output, and in a suite no test writes standard output. A suite's tests
// run on threads, each with a host of its own (runner/host.h), several at once;
// each test's line comes as it finishes (with --tap, in the order of the file), and
// the exit status is the gravest of the tests'. A suite that cannot run replaces its
// --junit file with a report of why, and a signal lets no test that had not put its
// outputs in place count as finished.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "frontends/runner/files.h"
#include "frontends/runner/options.h"
#include "frontends/runner/statuses.h"
#include "frontends/runner/suite_file.h"

namespace runner {

// The files of the tests resolved and checked, with the suite file and the JUnit
// file where there are: the line of the first conflict, or nothing.
std::optional<std::string> checkFiles(std::vector<Test>& tests, File* suiteFile, File* junit, const Console& console);

// Runs the suite of `options` (--suite, and what goes beside it), given as `words`;
// the exit status, or 128 + the signal that stopped it.
int runSuite(const Options& options, std::span<const std::string> words, const Console& console, Messages& messages);

// For a command line that names a suite and cannot be read: the JUnit report of its
// problem where --junit names a file that no other word names, and TAP's bail-out
// where --tap is among the words.
void reportUnreadSuite(std::span<const std::string> words, const std::string& problem, const Console& console);

} // namespace runner
