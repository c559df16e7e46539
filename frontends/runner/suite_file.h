#pragma once

// A suite file: one test a line, its name and then the options and ROM image it
// would take on a command line of its own, files named relative to the suite file's
// folder. Words are split as a shell splits them: blanks between words, 'single' and
// "double" quotes, a backslash before a character, and before the end of a line to
// join the next; # at the start of a word begins a comment.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontends/runner/options.h"

namespace runner {

struct SuiteTest {
    std::string name;
    int line = 0; // where its line begins in the file
    Options options;
};

// The words of each line that holds any, with the number of the line it begins on;
// nothing, with why, when a quote is never closed.
struct SuiteLine {
    int number;
    std::vector<std::string> words;
};
std::optional<std::vector<SuiteLine>> splitSuiteLines(std::string_view text, std::string& problem);

// The tests of the file at `path`; nothing, with the problem in one line that names
// the file and the line, when it cannot be read (`unreadable`) or a line is not
// understood.
std::optional<std::vector<SuiteTest>> readSuite(const std::string& path, std::string& problem, bool& unreadable);

} // namespace runner
