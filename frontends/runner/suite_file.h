#pragma once

// A suite file: one test a line, its name and then the options and ROM image it
// would take on a command line of its own, files named relative to the suite file's
// folder. Words are split as a shell splits them: blanks between words, 'single' and
// "double" quotes, a backslash before a character, and before the end of a line to
// join the next; # at the start of a word begins a comment. A UTF-8 byte-order mark
// at its start is skipped, as editors leave one.

#include <string>
#include <string_view>
#include <vector>

#include "frontends/runner/options.h"
#include "frontends/runner/statuses.h"

namespace runner {

// A test: a run of its own when it has no name.
struct Test {
    std::string name;
    Options options;
};

// The words of each line that holds any, with the number of the line it begins on.
// `problem` tells of a quote that is never closed, whose word runs to the end.
struct SuiteLine {
    int number;
    std::vector<std::string> words;
};
std::vector<SuiteLine> splitSuiteLines(std::string_view text, std::string& problem);

struct SuiteFile {
    std::vector<Test> tests;
    // Every word of its lines as a file's name, relative to the suite file's folder:
    // a report of a suite that cannot run is written over none of them.
    std::vector<std::string> names;
    ExitStatus status = Success; // Failure: it cannot be read; UsageError: a line is not understood
    std::string problem;         // in one line that names the file and the line
};

// The tests of the file at `path`, each line understood, or why they cannot run.
// A test's name is printable UTF-8 text, as every report shows it as it stands.
SuiteFile readSuite(const std::string& path);

} // namespace runner
