#pragma once

// The exit statuses, declared once, gravest first: the usage text, the manual page
// and the runner guide follow this table, and so does the choice among several problems
// of one run, or among the tests of a suite. Every problem is one line, led by
// "lumvexor-headless: " on standard error, or kept with its test in a suite.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace runner {

enum ExitStatus {
    Success = 0,
    Failure = 1,
    UsageError = 2,
    Differs = 3,
    NoHalt = 4,
    StrictStop = 5,
    TimedOut = 6,
};

struct StatusRow {
    ExitStatus status;
    std::string_view usage;       // a few words, for the usage text
    std::string_view description; // for the manual page and the runner guide (see runner/reference.h)
};

// Gravest first; Success last.
std::span<const StatusRow> statusTable();

// The graver of two statuses, by the order of the table.
ExitStatus graver(ExitStatus a, ExitStatus b);

// The lines of one run and the status they come to. Each line is printed on
// `descriptor`, after the leader, as it comes (a run of its own), or only kept (a
// test of a suite, whose lines go to its results).
struct Verdict {
    int descriptor = -1; // -1: kept only
    std::vector<std::string> lines = {};
    ExitStatus status = Success;
    std::string why = {}; // the first line of the gravest status

    void say(const std::string& line);
    // Says the line; the status becomes `problem` where that is graver.
    void add(ExitStatus problem, const std::string& line);
};

// One line on a descriptor, led by "lumvexor-headless: ".
void say(int descriptor, const std::string& line);

// Writes the whole of `bytes` to a descriptor, through interruptions; false with
// errno set when it cannot.
bool writeAll(int descriptor, std::string_view bytes);

} // namespace runner
