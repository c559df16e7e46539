#pragma once

// The command line of lumvexor-headless, read from one table of options that also
// prints the usage text: what to run, for how long, with which keys held and bytes
// poked, what to write down and what the picture must show.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/host_values.h"

namespace headless_runner {

inline constexpr std::uint64_t DefaultSteps = 100000;
inline constexpr std::uint32_t DefaultSeed = 1;
inline constexpr std::int32_t MaxSpeed = 10000;

// A moment of the run, written N for a step and Nf for a slice (a frame, with
// --frames). Steps and slices are counted from 1; a picture at 0 of either shows
// the machine right after loading.
struct Moment {
    std::uint64_t count = 0;
    bool inFrames = false;

    bool operator==(const Moment&) const = default;
};

// As written on the command line: "300", "20f".
std::string momentText(const Moment& moment);

// Keypad key `key` is held from moment `from` to moment `to`, both included: from
// that step, or the first step of that slice, to that step, or the last of that slice.
struct KeyHold {
    std::uint8_t key; // 0 .. 16
    Moment from;
    Moment to;
};

// `value` written at `address` after the load, before the first step.
struct Poke {
    std::int32_t address; // 0 .. 0x7FFF
    std::uint8_t value;
};

enum class PictureFormat { Text, Png };

// A picture file, its format told by its name, and the moment it shows: the end
// of the run when none is given.
struct PictureFile {
    std::string path; // "-": the text picture on standard output
    PictureFormat format;
    std::optional<Moment> moment;
};

struct Options {
    std::optional<std::string> romPath; // the built-in program runs without one
    std::uint64_t steps = DefaultSteps;
    std::optional<std::uint64_t> frames; // counted in slices instead of steps
    std::int32_t speed = lumvexor::NormalSpeed; // steps per slice at the start
    bool untilHalt = false;
    bool strict = false;
    std::uint32_t seed = DefaultSeed;
    std::vector<KeyHold> holds;
    std::vector<Poke> pokes;
    std::string tracePath; // empty: none; "-": standard output, as for every output
    std::string tonesPath;
    std::vector<PictureFile> screens;
    std::vector<PictureFile> expectedScreens;
    std::string diffPath;
    std::string memoryPath;
    std::string statePath;
    std::string reportPath;
    bool benchmark = false;
    bool help = false;
    bool version = false;
};

// The file name that stands for standard output.
inline constexpr std::string_view StandardOutputName = "-";

// A file the run writes, with the option that names it.
struct NamedOutput {
    std::string_view option;
    std::string path;
};

// Every output the options name, in the order of the table.
std::vector<NamedOutput> outputsOf(const Options& options);

// The options of argv[1 ..]. An option given twice takes its last value, but
// --hold, --poke, --screen and --expect-screen add one more each time. Nothing,
// with the reason in one line in `problem`, when the command line is not understood.
std::optional<Options> parseCommandLine(std::span<char* const> arguments, std::string& problem);

// The usage text, printed from the table, ending in a newline.
std::string usageText();

} // namespace headless_runner
