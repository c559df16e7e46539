#pragma once

// The command line of lumvexor-headless: what to run, for how long, with which keys
// held and bytes poked, what to write down and what the picture must show.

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

// Keypad key `key` is held from step `from` to step `to`, both included; steps are
// counted from 1, the first call of the execution step after loading.
struct KeyHold {
    std::uint8_t key; // 0 .. 16
    std::uint64_t from;
    std::uint64_t to;
};

// `value` written at `address` after the load, before the first step.
struct Poke {
    std::int32_t address; // 0 .. 0x7FFF
    std::uint8_t value;
};

enum class ScreenFormat { Text, Png };

// A picture file, its format told by its name.
struct ScreenFile {
    std::string path;
    ScreenFormat format;
};

struct Options {
    std::optional<std::string> romPath; // the built-in program runs without one
    std::uint64_t steps = DefaultSteps;
    std::optional<std::uint64_t> frames; // counted in slices instead of steps
    std::int32_t speed = lumvexor::NormalSpeed; // steps per slice at the start
    bool untilHalt = false;
    std::uint32_t seed = DefaultSeed;
    std::vector<KeyHold> holds;
    std::vector<Poke> pokes;
    std::string tracePath; // empty: no trace; "-": standard output
    std::string tonesPath;
    std::vector<ScreenFile> screens; // --screen may be given more than once
    std::optional<ScreenFile> expectedScreen;
    std::string memoryPath;
    std::string statePath; // "-": standard output
    bool benchmark = false;
    bool help = false;
};

// The file name that stands for standard output, for --trace and --state.
inline constexpr std::string_view StandardOutputName = "-";

// The options of argv[1 ..]. An option given twice takes its last value, but
// --hold, --poke and --screen add one more each time. Nothing, with the reason in
// `problem`, when the command line is not understood.
std::optional<Options> parseCommandLine(std::span<char* const> arguments, std::string& problem);

// The short usage text, ending in a newline.
const char* usageText();

} // namespace headless_runner
