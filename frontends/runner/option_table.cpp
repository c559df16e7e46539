// The options of lumvexor-headless, declared once: the parser reads them from this
// table, and the usage text, the manual page's synopsis and list and the runner
// guide's are made from it (runner/reference.h; a test holds those files against it).
#include <algorithm>
#include <array>
#include <limits>

#include "frontends/runner/command_line.h"

namespace runner {

namespace {

using Value = std::string_view;
using Folder = const std::string&;

// Assigns only when parsing gave a value, so a word that fails leaves the earlier value; the
// result tells the parser whether the word was accepted.
template <typename Target, typename Parsed>
bool store(Target& target, const std::optional<Parsed>& value)
{
    // The parsed type is assigned to the target as it stands, so the same template serves plain
    // and optional fields.
    if (value) {
        target = *value;
    }
    return value.has_value();
}

// The optional is taken by value, so its content can be moved into the list without copying.
template <typename Value>
bool append(std::vector<Value>& target, std::optional<Value> value)
{
    // Repeatable options such as --hold, --poke and --expect-memory collect here, one entry per
    // word, in the order the words come.
    if (value) {
        target.push_back(std::move(*value));
    }
    return value.has_value();
}

// A file that the row names, in the suite's folder; one that may not be repeated
// takes the place of the one given before.
bool addFile(Options& options, const OptionRow& row, std::optional<File> file, Folder folder)
{
    // An empty optional means the word could not be parsed: the word is rejected and options.files
    // is not touched.
    if (!file) {
        return false;
    }
    // Only rows that give a file kind reach addFile: each row in the table that calls it or
    // addPlainFile names one.
    file->kind = *row.file;
    file->option = row.name;
    // The name is taken relative to the folder passed in, which for a test of a suite is the
    // folder of the suite's file.
    file->path = inFolder(folder, file->path);
    // Every kind is written except the two expected kinds, which are read before the first step
    // and compared with the run.
    file->output = *row.file != FileKind::ExpectedState && *row.file != FileKind::ExpectedPicture;
    // For a row that may not repeat, "--trace a --trace b" keeps only b; --screen, --expect-screen
    // and --expect-state are repeatable, so each of their words keeps a file.
    if (!row.repeatable) {
        // Files are matched by kind, not by option name: each kind belongs to one row.
        std::erase_if(options.files, [&](const File& f) { return f.kind == file->kind; });
    }
    // Appended after the erase, so the file given last stands last in options.files.
    options.files.push_back(std::move(*file));
    return true;
}

// Takes the whole word as the name, with no @WHEN part to split off.
bool addPlainFile(Options& o, const OptionRow& row, Value v, Folder f)
{
    // The designated initializer leaves every other field at its default; addFile then fills in
    // kind, option, folder and output.
    return addFile(o, row, File{.path = std::string(v)}, f);
}

// Both rules forbid --benchmark beside a recording option, with the same reason; the benchmark row
// lists the two entries one by one.
constexpr Rule RecordsNothing[] = {{Rule::NotWith, "--trace", "a benchmark records nothing"},
                                   {Rule::NotWith, "--tones", "a benchmark records nothing"}};
// The same rule with its own reason for each row that uses it: --update and --diff.
constexpr Rule NeedsExpectedScreen(std::string_view why)
{
    return {Rule::Needs, "--expect-screen", why};
}

// The ROM image is an operand with no row of its own, so its description is given apart and handed
// out by romOperandDescription.
constexpr std::string_view RomDescription =
    "The ROM image, loaded as the emulator's Open ROM image loads it; also the file that 00FD "
    "loads again. Without it the built-in program runs.";

// Each row gives, in order: the long name, a short name or "", the value's placeholder, how a bad
// value is described, an optional range, an optional default, the short help, the longer help,
// where the option is allowed (Runs, Everywhere, OnCommandLine, WithSuite), whether it may repeat,
// rules against other options, the file kind it names if any, and the handler. Rows with a range
// or a default cite them in their help as {range} and {default}. A handler returns false to reject
// the word; flag handlers return the value they assign, which is true.
constexpr auto Table = std::to_array<OptionRow>({
    {"--steps", "", "N", "a number of steps", {}, DefaultSteps,
     "calls of the execution step to make (default {default})",
     "Calls of the execution step to make, steps spent by the delay timer included (default {default}).",
     Runs, false, {}, {},
     [](Options& o, const OptionRow&, Value v, Folder) { return store(o.steps, parseDecimal<std::uint64_t>(v)); }},
    {"--frames", "", "N", "a number of frames", {}, {},
     "run N slices instead, as the window does: each of speed steps, which the program's display-mode "
     "switches change",
     "Counts the run in slices instead, as the window does: *N* slices of `speed` steps each. `speed` "
     "starts at the value of `--speed` and the program's display-mode switches change it within the "
     "slice (00FE and 0010 to {normal}, 00FF and 0011 to {fast}).",
     Runs, false, {{{Rule::NotWith, "--steps", "each sets how long the run goes on"}}}, {},
     [](Options& o, const OptionRow&, Value v, Folder) { return store(o.frames, parseDecimal<std::uint64_t>(v)); }},
    {"--speed", "", "S", "a speed", Range{1, 10000}, lumvexor::NormalSpeed,
     "steps per slice at the start, {range} (default {default})",
     "`speed` at the start of a run counted in slices, {range} (default {default}, \"normal\").",
     Runs, false, {{{Rule::Needs, "--frames", "it is the length of a slice"}}}, {},
     [](Options& o, const OptionRow&, Value v, Folder) { return store(o.speed, parseDecimal<std::int32_t>(v)); }},
    {"--until-halt", "", "", "", {}, {},
     "end where test programs end: a jump to itself (1NNN or BNNN), an FX0A with no key down and no hold "
     "to come, or 00FD (exit)",
     "Ends the run where a test program ends: with the step that executes a jump to its own address "
     "(1NNN at address NNN, or a BNNN whose target is its own address); with an FX0A that finds no key "
     "down when no `--hold` is still to come; or with 00FD, the exit of SUPER-CHIP, which then ends the "
     "run in place of restarting the program. When the steps or frames run out first, the exit status "
     "is 4.",
     Runs, false, {}, {}, [](Options& o, const OptionRow&, Value, Folder) { return o.untilHalt = true; }},
    {"--strict", "", "", "", {}, {},
     "end at the first instruction the machine cannot perform (one that matches no row, a call on a full "
     "stack, a return on an empty one), and refuse a ROM image longer than what loads (status 5)",
     "Ends the run at the first instruction that this machine cannot perform (one that matches none of "
     "its instructions, a call on a full stack, a return on an empty one), with exit status 5 and a line "
     "that gives the step, the address and the instruction; refuses a ROM image longer than the {rom} "
     "bytes that load, with status 5, before the first step. Without it such instructions are skipped "
     "and counted at the end, a line for each kind, and the rest of a longer ROM image is left out with "
     "a warning.",
     Runs, false, {}, {}, [](Options& o, const OptionRow&, Value, Folder) { return o.strict = true; }},
    {"--timeout", "", "SECONDS", "a number of seconds above 0, such as 10 or 2.5", {}, {},
     "end the run after SECONDS of real time (status 6), its outputs written as it stood",
     "Ends the run once it has taken *SECONDS* of real time (such as 10 or 2.5), with exit status 6; "
     "every output and the report are written as the run stood. Beside `--suite`, the limit of each "
     "test whose line sets none.",
     Everywhere, false, {}, {},
     [](Options& o, const OptionRow&, Value v, Folder) { return store(o.timeoutSeconds, parseSeconds(v)); }},
    {"--seed", "", "N", "a seed", Range{0, std::numeric_limits<std::uint32_t>::max()}, DefaultSeed,
     "seed of the random source (default {default})",
     "Seed of the random source, {range} (default {default}): runs repeat exactly.",
     Runs, false, {}, {},
     [](Options& o, const OptionRow&, Value v, Folder) { return store(o.seed, parseDecimal<std::uint32_t>(v)); }},
    {"--hold", "", "KEY@FROM-TO", "KEY@FROM-TO (KEY 0-F or 10, FROM <= TO, moments from 1)", {}, {},
     "hold keypad key KEY (0-F, or 10 for key 16) from moment FROM to moment TO, both included",
     "Holds keypad key *KEY* (0 to F, or 10 for key 16) from moment *FROM* to moment *TO*, both "
     "included: from that step or the first step of that slice, to that step or the last step of that "
     "slice. A hold that can never press its key is a usage error: before the first step when its ends "
     "count the same unit and come in the wrong order, or when it begins after the last step or slice of "
     "the run; when the run meets it, where its ends count different units and its end comes first.",
     Runs, true, {}, {},
     [](Options& o, const OptionRow&, Value v, Folder) { return append(o.holds, parseHold(v)); }},
    {"--poke", "", "ADDR=BYTE", "ADDR=BYTE (hexadecimal, ADDR 0-7FFF, BYTE 0-FF)", {}, {},
     "write BYTE at ADDR before the first step, both hexadecimal, 0x optional (ADDR 0-7FFF, BYTE 0-FF)",
     "Writes *BYTE* at *ADDR* after the load and before the first step, both hexadecimal with `0x` "
     "optional, *ADDR* 0 to 7FFF, *BYTE* 0 to FF; the last one at an address wins. A restart by 00FD "
     "loads the file afresh, without them.",
     Runs, true, {}, {},
     [](Options& o, const OptionRow&, Value v, Folder) { return append(o.pokes, parsePoke(v)); }},
    {"--trace", "", "FILE", "", {}, {},
     "one line per executed instruction",
     "Writes one line per executed instruction, in the trace format.",
     Runs, false, {}, FileKind::Trace, addPlainFile},
    {"--tones", "", "FILE", "", {}, {},
     "one line per tone request: <step> <rate>",
     "Writes one line per tone request: *step* *rate*.",
     Runs, false, {}, FileKind::Tones, addPlainFile},
    {"--screen", "", "FILE[@WHEN]", "FILE.txt, FILE.png or -, then @ and a moment if any", {}, {},
     "the picture at the end, or at moment WHEN, as FILE.txt, FILE.png, or - (text on standard output)",
     "Writes the picture at the end, or at moment *WHEN*: a name ending in `.txt` as `#` (lit) and `.` "
     "(dark) characters, one line per row; a name ending in `.png` as the window would show it (512 × "
     "280, the splash included while the built-in program runs), with the display mode in its text "
     "entry `Display mode`; `-` as text on standard output.",
     Runs, true, {}, FileKind::Screen,
     [](Options& o, const OptionRow& row, Value v, Folder f) { return addFile(o, row, parsePicture(v, true), f); }},
    {"--expect-screen", "", "FILE[@WHEN]", "FILE.txt or FILE.png, then @ and a moment if any", {}, {},
     "compare the picture at the end, or at moment WHEN, with FILE.txt or FILE.png",
     "Compares the picture at the end, or at moment *WHEN*, with *FILE*: a `.txt` picture, a `.png` of "
     "the screen's size as `--screen` writes it, or a `.png` of the machine's own size (64 × 32 or 128 "
     "× 64, a pixel each, white lit and black dark). Each file is read before the first step. When the "
     "pictures differ, one line gives the number of differing pixels and the first one, as x and y of "
     "the machine, row by row from the top (exit status 3); each picture has its line.",
     Runs, true, {}, FileKind::ExpectedPicture,
     [](Options& o, const OptionRow& row, Value v, Folder f) { return addFile(o, row, parsePicture(v, false), f); }},
    {"--expect-state", "", "FILE[@WHEN]", "FILE, then @ and a moment if any", {}, {},
     "compare the registers, timers and PC at the end, or at moment WHEN, with FILE, a line as --state "
     "writes it",
     "Compares the registers, the timers and `PC` at the end, or at moment *WHEN*, with *FILE*: a line "
     "as `--state` writes it, in which any word may be `*`, a register of the sixteen `**`, and the last "
     "words, or registers, may be left out; or words *NAME*`=`*VALUE* for the fields to compare, among "
     "`steps`, `PC`, `instruction`, `V0` to `VF`, `I`, `SP`, `delayTimer` and `soundTimer`. Fields left "
     "out are not compared. Each file is read before the first step. One line per field that differs "
     "(exit status 3).",
     Runs, true, {}, FileKind::ExpectedState,
     [](Options& o, const OptionRow& row, Value v, Folder f) { return addFile(o, row, parseFileAtMoment(v), f); }},
    {"--expect-memory", "", "ADDR=HEXBYTES[@WHEN]",
     "ADDR=HEXBYTES (ADDR 0-7FFF, two hexadecimal digits a byte, within memory), then @ and a moment "
     "if any",
     {}, {},
     "compare memory from ADDR on with HEXBYTES at the end, or at moment WHEN",
     "Compares the bytes of memory from *ADDR* on with *HEXBYTES* (hexadecimal, two digits a byte, `0x` "
     "optional before either) at the end, or at moment *WHEN*. One line when they differ, with the "
     "first address that differs (exit status 3).",
     Runs, true, {}, {},
     [](Options& o, const OptionRow&, Value v, Folder) { return append(o.expectedMemory, parseMemoryExpectation(v)); }},
    {"--update", "", "", "", {}, {},
     "write the expected pictures of --expect-screen from the run instead of comparing them",
     "Writes the pictures that `--expect-screen` names from the run instead of comparing them, one line "
     "per file written; a PNG keeps the size of the one it replaces. They are written only where the "
     "run succeeds otherwise (its halt, the expected state and memory): a run that fails leaves them as "
     "they were. Beside `--suite`, for every test that names expected pictures.",
     Everywhere, false, {NeedsExpectedScreen("it writes the expected pictures")}, {},
     [](Options& o, const OptionRow&, Value, Folder) { return o.update = true; }},
    {"--diff", "", "FILE.png", "a file name ending in .png, or -", {}, {},
     "where a compared picture differs: both in one picture",
     "Where a compared picture differs (the first, when several do), writes both as one 512 × 280 PNG "
     "picture: screen pixels lit in both white, lit only in the expected picture orange, lit only in "
     "the run's blue, the rest black. Where none differs, a file of an earlier run at that name is "
     "removed.",
     Runs, false, {NeedsExpectedScreen("it shows where a compared picture differs")}, FileKind::Diff,
     [](Options& o, const OptionRow& row, Value v, Folder f) {
         // --diff takes "-" or a name ending in ".png"; "--diff out.txt" is rejected, and && keeps
         // addPlainFile from being called, so no file is added for it.
         return (v == "-" || hasEnding(v, ".png")) && addPlainFile(o, row, v, f);
     }},
    {"--memory", "", "FILE", "", {}, {},
     "the {memory} bytes of memory at the end",
     "Writes the {memory} bytes of memory at the end (`--steps 0`: right after loading).",
     Runs, false, {}, FileKind::Memory, addPlainFile},
    {"--state", "", "FILE", "", {}, {},
     "the registers at the end, one line in the trace's format led by the number of steps made",
     "Writes the registers at the end as one line in the trace format, led by the number of steps made "
     "(also when a halt ended the run early), with the instruction at `PC`.",
     Runs, false, {}, FileKind::State, addPlainFile},
    {"--report", "", "FILE", "", {}, {},
     "how the run went, as one JSON object",
     "Writes how the run went as one JSON object: the exit status and why, the steps and frames made, "
     "how the run ended, the instructions that the machine could not perform, the tone requests, each "
     "compared picture, state and memory, and the registers at the end. Written whatever the status, "
     "also for a command line that cannot be read where it names the report.",
     Runs, false, {}, FileKind::Report, addPlainFile},
    {"--benchmark", "", "", "", {}, {},
     "run with nothing recorded and print the steps per second",
     "Prints the steps made, the time taken and the steps per second: *N* `steps in` *S* `s:` *R* "
     "`steps/s`.",
     OnCommandLine, false, {RecordsNothing[0], RecordsNothing[1]}, {},
     [](Options& o, const OptionRow&, Value, Folder) { return o.benchmark = true; }},
    {"--suite", "", "FILE", "", {}, {},
     "run the tests that FILE lists, a line each: a name, then the options and ROM image of its own "
     "command line",
     "Runs the tests that *FILE* lists in place of one run, each in a machine of its own: a test a "
     "line, its name and then the options and ROM image it would take on a command line of its own, "
     "files named relative to the folder of *FILE*. `#` begins a comment; quotes and backslashes work "
     "as in a shell, and a backslash at the end of a line joins the next. A line per test as it "
     "finishes, then `N passed, N failed`; the exit status is the gravest of the tests'.",
     OnCommandLine | WithSuite, false, {}, FileKind::Suite,
     [](Options& o, const OptionRow&, Value v, Folder) { return store(o.suitePath, std::optional<std::string>(v)); }},
    {"--jobs", "-j", "N", "a number of jobs", Range{1, 256}, {},
     "tests of the suite run at once, {range} (default: the cores)",
     "Tests of the suite that run at once, {range} (default: the machine's cores).",
     WithSuite, false, {}, {},
     [](Options& o, const OptionRow&, Value v, Folder) { return store(o.jobs, parseDecimal<std::uint32_t>(v)); }},
    {"--junit", "", "FILE", "", {}, {},
     "the suite's results as JUnit XML",
     "Writes the suite's results as JUnit XML, as CI servers read it: a test case per test, with the "
     "line of its failure, its other lines and, for a picture that differs, the difference as text.",
     WithSuite, false, {}, FileKind::Junit,
     [](Options& o, const OptionRow&, Value v, Folder) { o.junitPath = v; return true; }},
    {"--tap", "", "", "", {}, {},
     "the suite's results on standard output as TAP 13",
     "Prints the suite's results on standard output as TAP version 13, in place of its lines.",
     WithSuite, false, {}, {}, [](Options& o, const OptionRow&, Value, Folder) { return o.tap = true; }},
    {"--help", "-h", "", "", {}, {},
     "show this text",
     "Shows the options and ends.",
     OnCommandLine | WithSuite, false, {}, {},
     [](Options& o, const OptionRow&, Value, Folder) { return o.help = true; }},
    {"--version", "", "", "", {}, {},
     "show the version",
     "Shows the version and ends.",
     OnCommandLine | WithSuite, false, {}, {},
     [](Options& o, const OptionRow&, Value, Folder) { return o.version = true; }},
});

} // namespace

// The span views an array with static storage duration, so callers may keep it for as long as the
// program runs.
std::span<const OptionRow> optionTable()
{
    return Table;
}

// A view of a string literal, valid for the whole run of the program.
std::string_view romOperandDescription()
{
    return RomDescription;
}

} // namespace runner
