#pragma once

// What a run of lumvexor-headless is asked to do, as its command line (or a line of a
// suite file) says it: what to run, for how long, with which keys held and bytes
// poked, which files it reads and writes, and what must be found; and the values
// options take, read from their words. The options themselves are declared once, in
// the table of runner/option_table.cpp.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/host_values.h"

namespace runner {

inline constexpr std::uint64_t DefaultSteps = 100000;
inline constexpr std::uint32_t DefaultSeed = 1;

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

// --expect-memory: `bytes` expected from `address` on, at the end or at `moment`.
struct MemoryExpectation {
    std::int32_t address = 0;
    std::vector<std::uint8_t> bytes;
    std::optional<Moment> moment;
    std::string text; // as given, for messages
};

enum class PictureFormat { Text, Png };

// One file, whatever name leads to it: its device and inode, or, for a name not yet
// made, its folder's device and inode and its name there.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    std::string name; // empty for a file that exists

    auto operator<=>(const FileIdentity&) const = default;
};

// What a file is to a run: its ROM image, what an option names, in the order of the
// table's options, or the suite's own files.
enum class FileKind {
    Rom, Trace, Tones, Screen, ExpectedPicture, ExpectedState, Diff, Memory, State, Report, Suite, Junit
};

// What a file named by a run is where the name leads: standard output or standard
// error by any name, a FIFO, a device, or a regular file (or a name not yet made).
enum class Sink { StandardOutput, StandardError, Fifo, Device, File };

// A file that a run reads or writes, one record from its name to its commit: named
// by an option (or as the ROM image), then resolved where its name leads (by
// runner/files.h, once for a run or for every test of a suite), then, for an output,
// made ready, written and put in place.
struct File {
    FileKind kind = FileKind::Rom;
    std::string_view option = {}; // that names it: "--screen"; "ROM" for the ROM image
    std::string path = {};        // "-": standard output
    bool output = false;          // written by the run: an expected picture is one with --update
    std::optional<Moment> moment = {}; // of a picture, a state or an output taken at a moment
    PictureFormat format = PictureFormat::Text;

    // Where the name leads, once resolved.
    std::optional<FileIdentity> identity = {}; // nothing: `error` says why
    int error = 0;
    bool exists = false;
    mode_t mode = 0;
    std::string place = {}; // links followed to a regular file or a name not yet made
    Sink sink = Sink::File;
    int descriptor = -1; // of standard output or standard error
    bool quiet = false;  // a memory device (/dev/null): nothing written there is read back

    // While the run writes it.
    std::string temporary = {}; // the new file beside the place
    bool ready = false;         // it may be written
    bool written = false;       // whole: what was written all reached it
};

struct Options {
    std::uint64_t steps = DefaultSteps;
    std::optional<std::uint64_t> frames; // counted in slices instead of steps
    std::int32_t speed = lumvexor::NormalSpeed; // steps per slice at the start
    bool untilHalt = false;
    bool strict = false;
    std::optional<double> timeoutSeconds;
    std::uint32_t seed = DefaultSeed;
    std::vector<KeyHold> holds;
    std::vector<Poke> pokes;
    // Every file the run reads or writes, in the order of the table: the ROM image
    // first, the report last.
    std::vector<File> files;
    std::vector<MemoryExpectation> expectedMemory;
    bool update = false; // the expected pictures are written, not compared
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

// The first file of a kind, or null.
File* fileOf(Options& options, FileKind kind);
const File* fileOf(const Options& options, FileKind kind);

// With --update the expected pictures are outputs; without it, inputs.
void setUpdate(Options& options, bool update);

// The values options take, read from their words: numbers, moments, keys, pokes,
// pictures and bytes of memory. Each reader gives nothing for a word that is not
// such a value.

// Digits of `base` only: no sign, no space, no base prefix, no overflow. Plain
// decimal for base 10: a leading 0 makes no octal number.
template <typename Number>
std::optional<Number> parseDigits(std::string_view text, int base);

template <typename Number>
std::optional<Number> parseDecimal(std::string_view text)
{
    return parseDigits<Number>(text, 10);
}

// Hexadecimal digits of either case, "0x" before them optional, up to `largest`.
std::optional<std::uint32_t> parseHexadecimal(std::string_view text, std::uint32_t largest);

// Seconds: digits, then a point and more digits if any; above 0.
std::optional<double> parseSeconds(std::string_view text);

// ADDR=BYTE.
std::optional<Poke> parsePoke(std::string_view text);

// KEY@FROM-TO, both moments from 1 on; FROM <= TO where both count the same unit.
std::optional<KeyHold> parseHold(std::string_view text);

// FILE.txt or FILE.png, or "-" where `standardOutput` allows it, then @WHEN if any:
// the file's name, format and moment. A name that ends as a picture's does is the
// whole value, so "a@b.txt" needs no moment.
std::optional<File> parsePicture(std::string_view text, bool standardOutput);

// FILE or FILE@WHEN: the part after the last @ is a moment when it reads as one.
std::optional<File> parseFileAtMoment(std::string_view text);

// ADDR=HEXBYTES, then @WHEN if any; the bytes end within memory.
std::optional<MemoryExpectation> parseMemoryExpectation(std::string_view text);

// The length of the UTF-8 sequence at `k`, or 0 when none begins there.
std::size_t utf8Length(std::string_view text, std::size_t k);

// A name ending in `ending`, letters of either case ("game.CH8", ".ch8").
bool hasEnding(std::string_view name, std::string_view ending);

// A name relative to `folder`, unless it is absolute, "-" or `folder` is empty.
std::string inFolder(const std::string& folder, std::string_view path);

// The file a word of a command line may name, relative to `folder`: the word, or
// what follows the equals sign of an option's ("--trace=t.txt").
std::string nameInWord(const std::string& folder, std::string_view word);

} // namespace runner
