#pragma once

// The command line of lumvexor-headless and the lines of a suite file, read from one
// table of options (runner/option_table.cpp), which also gives the usage text, the
// manual page's list of options and the runner guide's table (runner/reference.h).

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "frontends/runner/options.h"

namespace runner {

// Where an option may be given: on the command line of one run, on a test's line of
// a suite file, or on the command line beside --suite (for every test).
enum Where : unsigned {
    OnCommandLine = 1,
    InSuiteFile = 2,
    WithSuite = 4,
};

// A suite's lines name their files relative to the suite file's folder.
struct ReadContext {
    std::string folder; // empty: as given
};

// One option: its name (and a short one, if any), the value it takes (empty for a
// flag), what a bad value was expected to be, its lines of the usage text, its
// description for the manual page and the runner guide (in the markup of
// runner/reference.h), where it may be given, and where its value goes.
struct OptionRow {
    std::string_view name;
    std::string_view shortName;
    std::string_view value;
    std::string_view expected;
    std::string_view usage;
    std::string_view description;
    unsigned where;
    bool (*read)(Options& options, std::string_view value, const ReadContext& context); // false: a bad value
};

std::span<const OptionRow> optionTable();

// The ROM image, the one word that is no option, as the usage text, the manual page
// and the runner guide describe it.
inline constexpr std::string_view RomOperand = "ROM";
std::string_view romOperandDescription();

// What the whole command line is, before the words are read.
struct CommandLineSource {
    Where where = OnCommandLine;
    ReadContext context;
};

// The options of the words after the program's name, or of a suite's line after the
// test's name. An option given twice takes its last value, but those that may be
// given more than once add one more each time. Nothing, with the reason in one line
// in `problem`, when the words are not understood.
std::optional<Options> parseCommandLine(std::span<const std::string> words, const CommandLineSource& source,
                                        std::string& problem);

// The usage text, printed from the table, ending in a newline.
std::string usageText();

// The last value of `option` among the words, or nothing: for the report of a
// command line that could not be read.
std::optional<std::string> lastValueOf(std::span<const std::string> words, std::string_view option);

} // namespace runner
