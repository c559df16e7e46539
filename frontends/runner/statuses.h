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

// Whether `a` is graver than `b`, by the order of the table.
bool graver(ExitStatus a, ExitStatus b);

// Where the lines of one run go: printed on a descriptor as they come (a run of its
// own), or only kept (a test of a suite, whose lines go to its results).
struct Messages {
    int descriptor = -1; // -1: kept only
    std::vector<std::string> lines;

    // One line, without the leader.
    void say(const std::string& line);
};

// The line's leader on standard error.
inline constexpr std::string_view Leader = "lumvexor-headless: ";

// Writes the whole of `bytes` to a descriptor, through interruptions; false with
// errno set when it cannot.
bool writeAll(int descriptor, std::string_view bytes);

struct Verdict {
    explicit Verdict(Messages* lines) : messages(lines) {}

    Messages* messages;
    ExitStatus status = Success;
    std::string why; // the line that gave the status, without the leader

    // Says the line; the status becomes `problem` where that is graver.
    void add(ExitStatus problem, const std::string& line);
};

} // namespace runner
