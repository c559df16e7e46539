#pragma once

// The command line of lumvexor-headless and the lines of a suite file, read from one
// table of options (runner/option_table.cpp). Each row carries all there is to say
// of its option: its value and that value's range and default, where it may be given,
// its rules against other options, and its words for the usage text, the manual page
// and the runner guide (runner/reference.h), which all follow the rows.

#include <array>
#include <cstdint>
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
    Runs = OnCommandLine | InSuiteFile,
    Everywhere = OnCommandLine | InSuiteFile | WithSuite,
};

// A number's least and greatest value.
struct Range {
    std::uint64_t least;
    std::uint64_t greatest;
};

// A rule between an option and another: it needs the other, or may not be given
// beside it. `why` ends the line of a command line that breaks it.
struct Rule {
    enum Kind { None, Needs, NotWith } kind = None;
    std::string_view option;
    std::string_view why;
};

// One option. Its texts may name numbers, which are written in where they stand: the
// row's {range} ("1 to 10000") and {default}, the machine's {memory} and {rom} sizes,
// and its {normal} and {fast} speeds. `expected` is what a value is, for the line of
// a bad one; a range follows it there. The usage text, the manual page and the guide
// add the rules, where the option may not go, and whether it may be repeated.
struct OptionRow {
    std::string_view name;
    std::string_view shortName;
    std::string_view value; // empty for a flag
    std::string_view expected;
    std::optional<Range> range;
    std::optional<std::uint64_t> byDefault;
    std::string_view usage;
    std::string_view description; // in the markup of runner/reference.h
    unsigned where;
    bool repeatable = false;
    std::array<Rule, 2> rules = {};
    std::optional<FileKind> file = {}; // of an option that names a file
    // Where a good value goes, files named relative to `folder` (a suite's); false for
    // a bad one.
    bool (*read)(Options& options, const OptionRow& row, std::string_view value, const std::string& folder) = nullptr;
};

std::span<const OptionRow> optionTable();
const OptionRow* findRow(std::string_view name);
const OptionRow& rowOf(FileKind kind);

// The ROM image, the one word that is no option, as the usage text, the manual page
// and the runner guide describe it.
inline constexpr std::string_view RomOperand = "ROM";
std::string_view romOperandDescription();

// A row's text with its numbers written in.
std::string expandText(const OptionRow& row, std::string_view text);

// The options of the words after the program's name (`where` OnCommandLine), or of a
// suite's line after the test's name (InSuiteFile, files named relative to `folder`).
// An option given twice takes its last value, but those that may be given more than
// once add one more each time. Nothing, with the reason in one line in `problem`,
// when the words are not understood.
std::optional<Options> parseCommandLine(std::span<const std::string> words, Where where, const std::string& folder,
                                        std::string& problem);

// The last value of the row's option among the words, or nothing: for the report of a
// command line that could not be read.
std::optional<std::string> lastValueOf(std::span<const std::string> words, const OptionRow& row);

} // namespace runner
