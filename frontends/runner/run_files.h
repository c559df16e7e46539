#pragma once

// The files of a run together: its outputs as targets, and the check, before
// anything runs, that no output is an input or another output, by any name. A suite
// checks the files of all its tests at once.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "frontends/runner/options.h"
#include "frontends/runner/output_files.h"

namespace runner {

// The outputs of one run, in the order of outputsOf, and where each kind is.
struct RunOutputs {
    std::vector<OutputTarget> targets;
    int trace = -1;
    int tones = -1;
    int diff = -1;
    int memory = -1;
    int state = -1;
    int report = -1;
    std::vector<int> screens; // per --screen
    std::vector<int> updates; // per --expect-screen, with --update

    OutputTarget* at(int index) { return index < 0 ? nullptr : &targets[static_cast<std::size_t>(index)]; }
};

RunOutputs resolveOutputs(const Options& options, const Console& console);

// A file as one run, or one test of a suite, uses it.
struct FileUse {
    std::string test; // the test's name in a suite; empty for a run of its own
    NamedFile file;
    std::optional<FileIdentity> identity;
    bool output = false;
    bool quiet = false;    // a memory device, never one file with another output
    std::string_view stream; // "standard output" or "standard error" by any name; empty for a file
    bool romNamed = false; // the run names a ROM image
};

// The files of one run: its inputs, then its outputs.
std::vector<FileUse> fileUsesOf(const Options& options, const RunOutputs& outputs, const std::string& test = {});

// The line that names both files when an output would be written over an input or
// another output, by any name, links followed: or, with no ROM image named, over an
// existing file that ends as a ROM image does (the forgotten "-" of
// "--trace - game.ch8"). Nothing when every output may be written.
std::optional<std::string> findConflict(std::span<const FileUse> uses);

} // namespace runner
