#pragma once

// The results of a suite as people and CI servers read them: a line per test, the
// closing count, JUnit XML and TAP version 13.

#include <ctime>
#include <string>
#include <vector>

#include "frontends/runner/single_run.h"

namespace runner {

struct TestResult {
    std::string name;
    std::size_t order = 0; // in the suite file
    RunOutcome outcome;
    std::vector<std::string> lines; // every line of the test, without the leader
};

// "PASS seven (0.01 s)", "FAIL one (0.02 s), status 3: the picture differs ...".
std::string resultLine(const TestResult& result);

// "2 passed, 1 failed".
std::string countLine(const std::vector<TestResult>& results);

struct SuiteFacts {
    std::string name;     // the suite file's name, without its folder
    std::time_t started;  // when the first test began
    double seconds;       // the whole suite
    std::string hostname;
};

// A <testsuites> document with one <testsuite> of every element and attribute that
// the JUnit schema asks for: a <testcase> per test, in the order of the file, with
// <error> for statuses 1 and 2, <failure> for the others, each with the line as its
// message and the test's lines and the pictures that differ, as text, inside.
std::string junitText(const std::vector<TestResult>& results, const SuiteFacts& facts);

// The beginning of TAP version 13 with the plan, one test's lines (numbered as they
// finish), and the closing comment.
std::string tapHead(std::size_t tests);
std::string tapTest(const TestResult& result, std::size_t number);
std::string tapTail(const std::vector<TestResult>& results);

} // namespace runner
