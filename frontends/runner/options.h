#pragma once

// What a run of lumvexor-headless is asked to do, as its command line (or a line of a
// suite file) says it: what to run, for how long, with which keys held and bytes
// poked, what to write down and what must be found. The options themselves are
// declared once, in the table of runner/option_table.cpp.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/host_values.h"

namespace runner {

inline constexpr std::uint64_t DefaultSteps = 100000;
inline constexpr std::uint32_t DefaultSeed = 1;
inline constexpr std::int32_t MaxSpeed = 10000;

// A moment of the run, written N for a step and Nf for a slice (a frame, with
// --frames). Steps and slices are counted from 1; a moment 0 of either is the
// machine right after loading.
struct Moment {
    std::uint64_t count = 0;
    bool inFrames = false;

    bool operator==(const Moment&) const = default;
};

// As written on the command line: "300", "20f".
std::string momentText(const Moment& moment);
// As a line says it: "step 300", "slice 20".
std::string momentPhrase(const Moment& moment);
// What was taken at a moment, as a line calls it: "the picture", "the picture after
// step 300", "the picture right after loading"; the end where there is no moment.
std::string takenAt(const std::string& what, const std::optional<Moment>& moment);

// Keypad key `key` is held from moment `from` to moment `to`, both included: from
// that step, or the first step of that slice, to that step, or the last of that slice.
struct KeyHold {
    std::uint8_t key; // 0 .. 16
    Moment from;
    Moment to;
    std::string text; // as given, for messages
};

// `value` written at `address` after the load, before the first step.
struct Poke {
    std::int32_t address; // 0 .. 0x7FFF
    std::uint8_t value;
};

enum class PictureFormat { Text, Png };

// A file named with a moment: FILE or FILE@WHEN; the end of the run when none is given.
struct FileAtMoment {
    std::string path; // "-": standard output
    std::optional<Moment> moment;
};

// A picture file, its format told by its name.
struct PictureFile : FileAtMoment {
    PictureFormat format = PictureFormat::Text;
};

// --expect-memory: `bytes` expected from `address` on, at the end or at `moment`.
struct MemoryExpectation {
    std::int32_t address = 0;
    std::vector<std::uint8_t> bytes;
    std::optional<Moment> moment;
    std::string text; // as given, for messages
};

struct Options {
    std::optional<std::string> romPath; // the built-in program runs without one
    std::uint64_t steps = DefaultSteps;
    std::optional<std::uint64_t> frames; // counted in slices instead of steps
    std::int32_t speed = lumvexor::NormalSpeed; // steps per slice at the start
    bool untilHalt = false;
    bool strict = false;
    std::optional<double> timeoutSeconds;
    std::uint32_t seed = DefaultSeed;
    std::vector<KeyHold> holds;
    std::vector<Poke> pokes;
    std::string tracePath; // empty: none; "-": standard output, as for every output
    std::string tonesPath;
    std::vector<PictureFile> screens;
    std::vector<PictureFile> expectedScreens;
    std::vector<FileAtMoment> expectedStates;
    std::vector<MemoryExpectation> expectedMemory;
    bool update = false; // the expected pictures are written, not compared
    std::string diffPath;
    std::string memoryPath;
    std::string statePath;
    std::string reportPath;
    bool benchmark = false;
    // A suite instead of one run.
    std::optional<std::string> suitePath;
    std::optional<unsigned> jobs;
    std::string junitPath;
    bool tap = false;
    bool help = false;
    bool version = false;
    // The options given, by their long names, in the order given.
    std::vector<std::string_view> given;
};

// The file name that stands for standard output.
inline constexpr std::string_view StandardOutputName = "-";

// What a file named on the command line is to the run.
enum class FileRole {
    Output,          // written by the run
    ExpectedPicture, // read, or written with --update
    ExpectedState,   // read
    RomImage,        // read, and read again by 00FD
};

// A file the run reads or writes, with the option that names it.
struct NamedFile {
    std::string_view option; // "ROM" for the ROM image
    std::string path;
    FileRole role;
    std::optional<Moment> moment; // of an output written at a moment
};

// Every file a run writes, in the order of the table: with --update the expected
// pictures among them.
std::vector<NamedFile> outputsOf(const Options& options);
// Every file a run reads before its first step.
std::vector<NamedFile> inputsOf(const Options& options);

} // namespace runner
