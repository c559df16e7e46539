#pragma once

// The results of a suite as people and CI servers read them: a line per test with
// the pictures it wrote, the closing count, JUnit XML and TAP version 13, and their
// forms for a suite that could not run and for one that a signal stopped. A test's
// name is printable text (runner/suite_file.h); every line is escaped as XML, YAML
// or TAP need.

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "frontends/runner/single_run.h"

namespace runner {

struct SuiteFacts {
    std::string name;     // the suite file's name, without its folder
    std::time_t started;  // when the first test began
    double seconds;       // the whole suite
    std::string hostname;
    std::string stoppedBy; // "SIGINT": the signal that stopped the suite, if one did
};

// "PASS seven (0.01 s)", "FAIL one (0.02 s), status 3: the picture differs ...",
// then a line for each picture written: "  wrote 'seven.txt', the picture at the end".
std::string resultLines(const Outcome& result);

// "2 passed, 1 failed", and the tests that a signal stopped:
// "; SIGINT stopped the suite before 'slow' finished".
std::string countLine(const std::vector<Outcome>& results, const SuiteFacts& facts);

// A <testsuites> document with one <testsuite> of every element and attribute that
// the JUnit schema asks for: a <testcase> per test, in the order of the file, with
// <error> for statuses 1 and 2 and a test that did not finish, <failure> for the
// others, each with the line as its message and the test's lines and the pictures
// that differ, as text, inside.
std::string junitText(const std::vector<Outcome>& results, const SuiteFacts& facts);

// The JUnit document of a suite that could not run: one <testcase>, named after the
// suite file, with an <error> of `status` and `line`.
std::string junitErrorText(ExitStatus status, const std::string& line, const SuiteFacts& facts);

// The beginning of TAP version 13 with the plan; a test's lines, numbered in the
// order of the file, with the pictures it wrote as comments; the closing comment.
std::string tapHead(std::size_t tests);
std::string tapTest(const Outcome& result, std::size_t number, const SuiteFacts& facts);
std::string tapTail(const std::vector<Outcome>& results, const SuiteFacts& facts);
// A suite that could not run.
std::string tapBailOut(const std::string& line);

} // namespace runner
