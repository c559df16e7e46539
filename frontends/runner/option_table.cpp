// The options of lumvexor-headless, declared once: the parser reads them from this
// table, and the usage text, the manual page's list and the runner guide's table are
// made from it (runner/reference.h; a test holds those files against it).
#include <array>

#include "frontends/runner/command_line.h"
#include "frontends/runner/values.h"

namespace runner {

namespace {

// Where a good value goes: in place of the last one, or after the ones before it.
template <typename Value>
bool store(Value& target, const std::optional<Value>& value)
{
    if (value) {
        target = *value;
    }
    return value.has_value();
}

template <typename Value>
bool storeOptional(std::optional<Value>& target, const std::optional<Value>& value)
{
    if (value) {
        target = value;
    }
    return value.has_value();
}

template <typename Value>
bool append(std::vector<Value>& target, std::optional<Value> value)
{
    if (value) {
        target.push_back(std::move(*value));
    }
    return value.has_value();
}

bool storeName(std::string& target, std::string_view value, const ReadContext& context)
{
    target = inFolder(context.folder, value);
    return true;
}

// A file of a picture or a state, moved into the suite's folder.
template <typename File>
std::optional<File> inContext(std::optional<File> file, const ReadContext& context)
{
    if (file) {
        file->path = inFolder(context.folder, file->path);
    }
    return file;
}

constexpr unsigned Runs = OnCommandLine | InSuiteFile;
constexpr unsigned Everywhere = OnCommandLine | InSuiteFile | WithSuite;

constexpr std::string_view RomDescription =
    "The ROM image, loaded as the emulator's Open ROM image loads it; also the file that 00FD "
    "loads again. Without it the built-in program runs.";

constexpr auto Table = std::to_array<OptionRow>({
    {"--steps", "", "N", "a number of steps",
     "calls of the execution step to make (default 100000)",
     "Calls of the execution step to make, steps spent by the delay timer included (default 100000).",
     Runs,
     [](Options& o, std::string_view v, const ReadContext&) { return store(o.steps, parseDecimal<std::uint64_t>(v)); }},
    {"--frames", "", "N", "a number of frames",
     "run N slices instead, as the window does: each of speed\n"
     "steps, which the program's display-mode switches change",
     "Counts the run in slices instead, as the window does: *N* slices of `speed` steps each. `speed` "
     "starts at the value of `--speed` and the program's display-mode switches change it within the "
     "slice (00FE and 0010 to 20, 00FF and 0011 to 75). Not with `--steps`.",
     Runs,
     [](Options& o, std::string_view v, const ReadContext&) {
         return storeOptional(o.frames, parseDecimal<std::uint64_t>(v));
     }},
    {"--speed", "", "S", "a speed from 1 to 10000",
     "steps per slice at the start, 1-10000 (default 20); with\n"
     "--frames only",
     "`speed` at the start of a run counted in slices, 1 to 10000 (default 20, \"normal\"). Only with "
     "`--frames`.",
     Runs,
     [](Options& o, std::string_view v, const ReadContext&) {
         const auto speed = parseDecimal<std::int32_t>(v);
         return speed && *speed >= 1 && *speed <= MaxSpeed && store(o.speed, speed);
     }},
    {"--until-halt", "", "", "",
     "end where test programs end: a jump to itself (1NNN or\n"
     "BNNN), an FX0A with no key down and no hold to come, or\n"
     "00FD (exit)",
     "Ends the run where a test program ends: with the step that executes a jump to its own address "
     "(1NNN at address NNN, or a BNNN whose target is its own address); with an FX0A that finds no key "
     "down when no `--hold` is still to come; or with 00FD, the exit of SUPER-CHIP, which then ends the "
     "run in place of restarting the program. When the steps or frames run out first, the exit status "
     "is 4.",
     Runs, [](Options& o, std::string_view, const ReadContext&) { return o.untilHalt = true; }},
    {"--strict", "", "", "",
     "end at the first instruction that matches no row, and\n"
     "refuse a ROM image longer than what loads (status 5)",
     "Ends the run with the first instruction that matches no instruction of this machine, with exit "
     "status 5 and a line that gives the step, the address and the instruction; refuses a ROM image "
     "longer than the 32256 bytes that load, with status 5, before the first step. Without it such "
     "instructions are skipped and counted in one line at the end, and the rest of a longer ROM image "
     "is left out with a warning. 5XYn and 9XYn act as 5XY0 and 9XY0 for every n, so the XO-CHIP "
     "instructions 5XY2 and 5XY3 are instructions here and `--strict` lets them pass.",
     Runs, [](Options& o, std::string_view, const ReadContext&) { return o.strict = true; }},
    {"--timeout", "", "SECONDS", "a number of seconds above 0, such as 10 or 2.5",
     "end the run after SECONDS of real time (status 6), its\n"
     "outputs written as it stood",
     "Ends the run once it has taken *SECONDS* of real time (such as 10 or 2.5), with exit status 6; "
     "every output and the report are written as the run stood. Beside `--suite`, the limit of each "
     "test whose line sets none.",
     Everywhere,
     [](Options& o, std::string_view v, const ReadContext&) { return storeOptional(o.timeoutSeconds, parseSeconds(v)); }},
    {"--seed", "", "N", "a seed from 0 to 4294967295",
     "seed of the random source (default 1)",
     "Seed of the random source (default 1): runs repeat exactly.",
     Runs,
     [](Options& o, std::string_view v, const ReadContext&) { return store(o.seed, parseDecimal<std::uint32_t>(v)); }},
    {"--hold", "", "KEY@FROM-TO", "KEY@FROM-TO (KEY 0-F or 10, FROM <= TO, moments from 1)",
     "hold keypad key KEY (0-F, or 10 for key 16) from moment\n"
     "FROM to moment TO, both included; repeatable",
     "Holds keypad key *KEY* (0 to F, or 10 for key 16) from moment *FROM* to moment *TO*, both "
     "included: from that step or the first step of that slice, to that step or the last step of that "
     "slice. May be given more than once. A hold that can never press its key is a usage error: before "
     "the first step when its ends count the same unit and come in the wrong order, or when it begins "
     "after the last step or slice of the run; when the run meets it, where its ends count different "
     "units and its end comes first.",
     Runs, [](Options& o, std::string_view v, const ReadContext&) { return append(o.holds, parseHold(v)); }},
    {"--poke", "", "ADDR=BYTE", "ADDR=BYTE (hexadecimal, ADDR 0-7FFF, BYTE 0-FF)",
     "write BYTE at ADDR before the first step, both hexadecimal,\n"
     "0x optional (ADDR 0-7FFF, BYTE 0-FF); repeatable",
     "Writes *BYTE* at *ADDR* after the load and before the first step, both hexadecimal with `0x` "
     "optional, *ADDR* 0 to 7FFF, *BYTE* 0 to FF. May be given more than once; the last one at an "
     "address wins. A restart by 00FD loads the file afresh, without them.",
     Runs, [](Options& o, std::string_view v, const ReadContext&) { return append(o.pokes, parsePoke(v)); }},
    {"--trace", "", "FILE", "",
     "one line per executed instruction",
     "Writes one line per executed instruction, in the trace format.",
     Runs, [](Options& o, std::string_view v, const ReadContext& c) { return storeName(o.tracePath, v, c); }},
    {"--tones", "", "FILE", "",
     "one line per tone request: <step> <rate>",
     "Writes one line per tone request: *step* *rate*.",
     Runs, [](Options& o, std::string_view v, const ReadContext& c) { return storeName(o.tonesPath, v, c); }},
    {"--screen", "", "FILE[@WHEN]", "FILE.txt, FILE.png or -, then @ and a moment if any",
     "the picture at the end, or at moment WHEN, as FILE.txt,\n"
     "FILE.png, or - (text on standard output); repeatable",
     "Writes the picture at the end, or at moment *WHEN*: a name ending in `.txt` as `#` (lit) and `.` "
     "(dark) characters, one line per row; a name ending in `.png` as the window would show it (512 × "
     "280, the splash included while the built-in program runs), with the display mode in its text "
     "entry `Display mode`; `-` as text on standard output. May be given more than once.",
     Runs,
     [](Options& o, std::string_view v, const ReadContext& c) {
         return append(o.screens, inContext(parsePicture(v, true), c));
     }},
    {"--expect-screen", "", "FILE[@WHEN]", "FILE.txt or FILE.png, then @ and a moment if any",
     "compare the picture at the end, or at moment WHEN, with\n"
     "FILE.txt or FILE.png; repeatable",
     "Compares the picture at the end, or at moment *WHEN*, with *FILE*: a `.txt` picture, a `.png` of "
     "the screen's size as `--screen` writes it, or a `.png` of the machine's own size (64 × 32 or 128 "
     "× 64, a pixel each, white lit and black dark). Each file is read before the first step. When the "
     "pictures differ, one line gives the number of differing pixels and the first one, as x and y of "
     "the machine, row by row from the top (exit status 3). May be given more than once; each picture "
     "has its line.",
     Runs,
     [](Options& o, std::string_view v, const ReadContext& c) {
         return append(o.expectedScreens, inContext(parsePicture(v, false), c));
     }},
    {"--expect-state", "", "FILE[@WHEN]", "FILE, then @ and a moment if any",
     "compare the registers, timers and PC at the end, or at\n"
     "moment WHEN, with FILE, a line as --state writes it",
     "Compares the registers, the timers and `PC` at the end, or at moment *WHEN*, with *FILE*: a line "
     "as `--state` writes it, in which any word may be `*`, a register of the sixteen `**`, and the last "
     "words, or registers, may be left out; or words *NAME*`=`*VALUE* for the fields to compare, among "
     "`steps`, `PC`, `instruction`, `V0` to `VF`, `I`, `SP`, `delayTimer` and `soundTimer`. Fields left "
     "out are not compared. Each file is read before the first step. One line per field that differs "
     "(exit status 3). May be given more than once.",
     Runs,
     [](Options& o, std::string_view v, const ReadContext& c) {
         return append(o.expectedStates, inContext(parseFileAtMoment(v), c));
     }},
    {"--expect-memory", "", "ADDR=HEXBYTES[@WHEN]",
     "ADDR=HEXBYTES (ADDR 0-7FFF, two hexadecimal digits a byte, within memory), then @ and a moment "
     "if any",
     "compare memory from ADDR on with HEXBYTES at the end, or at\n"
     "moment WHEN; repeatable",
     "Compares the bytes of memory from *ADDR* on with *HEXBYTES* (hexadecimal, two digits a byte, `0x` "
     "optional before either) at the end, or at moment *WHEN*. One line when they differ, with the "
     "first address that differs (exit status 3). May be given more than once.",
     Runs,
     [](Options& o, std::string_view v, const ReadContext&) {
         return append(o.expectedMemory, parseMemoryExpectation(v));
     }},
    {"--update", "", "", "",
     "write the expected pictures of --expect-screen from the\n"
     "run instead of comparing them",
     "Writes the pictures that `--expect-screen` names from the run instead of comparing them, one line "
     "per file written; a PNG keeps the size of the one it replaces. They are written only where the "
     "run succeeds otherwise (its halt, the expected state and memory): a run that fails leaves them as "
     "they were. Beside `--suite`, for every test that names expected pictures.",
     Everywhere, [](Options& o, std::string_view, const ReadContext&) { return o.update = true; }},
    {"--diff", "", "FILE.png", "a file name ending in .png, or -",
     "where a compared picture differs: both in one picture",
     "Where a compared picture differs (the first, when several do), writes both as one 512 × 280 PNG "
     "picture: screen pixels lit in both white, lit only in the expected picture orange, lit only in "
     "the run's blue, the rest black. Where none differs, a file of an earlier run at that name is "
     "removed.",
     Runs,
     [](Options& o, std::string_view v, const ReadContext& c) {
         return (v == StandardOutputName || hasEnding(v, ".png")) && storeName(o.diffPath, v, c);
     }},
    {"--memory", "", "FILE", "",
     "the 32768 bytes of memory at the end",
     "Writes the 32768 bytes of memory at the end (`--steps 0`: right after loading).",
     Runs, [](Options& o, std::string_view v, const ReadContext& c) { return storeName(o.memoryPath, v, c); }},
    {"--state", "", "FILE", "",
     "the registers at the end, one line in the trace's format\n"
     "led by the number of steps made",
     "Writes the registers at the end as one line in the trace format, led by the number of steps made "
     "(also when a halt ended the run early), with the instruction at `PC`.",
     Runs, [](Options& o, std::string_view v, const ReadContext& c) { return storeName(o.statePath, v, c); }},
    {"--report", "", "FILE", "",
     "how the run went, as one JSON object",
     "Writes how the run went as one JSON object: the exit status and why, the steps and frames made, "
     "how the run ended, the instructions that matched none of this machine's, the tone requests, each "
     "compared picture, state and memory, and the registers at the end. Written whatever the status, "
     "also for a command line that cannot be read where it names the report.",
     Runs, [](Options& o, std::string_view v, const ReadContext& c) { return storeName(o.reportPath, v, c); }},
    {"--benchmark", "", "", "",
     "run with nothing recorded and print the steps per second",
     "Records no trace or tones and prints the steps made, the time taken and the steps per second: "
     "*N* `steps in` *S* `s:` *R* `steps/s`. Not in a suite.",
     OnCommandLine, [](Options& o, std::string_view, const ReadContext&) { return o.benchmark = true; }},
    {"--suite", "", "FILE", "",
     "run the tests that FILE lists, a line each: a name, then\n"
     "the options and ROM image of its own command line",
     "Runs the tests that *FILE* lists in place of one run, each in a machine of its own: a test a "
     "line, its name and then the options and ROM image it would take on a command line of its own, "
     "files named relative to the folder of *FILE*. `#` begins a comment; quotes and backslashes work "
     "as in a shell, and a backslash at the end of a line joins the next. A line per test as it "
     "finishes, then `N passed, N failed`; the exit status is the gravest of the tests'.",
     OnCommandLine | WithSuite,
     [](Options& o, std::string_view v, const ReadContext&) { return storeOptional(o.suitePath, std::optional<std::string>(v)); }},
    {"--jobs", "-j", "N", "a number of jobs from 1 to 256",
     "tests of the suite run at once (default: the cores)",
     "Tests of the suite that run at once, 1 to 256 (default: the machine's cores).",
     WithSuite,
     [](Options& o, std::string_view v, const ReadContext&) {
         const auto jobs = parseDecimal<std::uint32_t>(v);
         return jobs && *jobs >= 1 && *jobs <= 256 && storeOptional(o.jobs, std::optional<unsigned>(*jobs));
     }},
    {"--junit", "", "FILE", "",
     "the suite's results as JUnit XML",
     "Writes the suite's results as JUnit XML, as CI servers read it: a test case per test, with the "
     "line of its failure, its other lines and, for a picture that differs, the difference as text.",
     WithSuite, [](Options& o, std::string_view v, const ReadContext& c) { return storeName(o.junitPath, v, c); }},
    {"--tap", "", "", "",
     "the suite's results on standard output as TAP 13",
     "Prints the suite's results on standard output as TAP version 13, in place of its lines.",
     WithSuite, [](Options& o, std::string_view, const ReadContext&) { return o.tap = true; }},
    {"--help", "-h", "", "",
     "show this text",
     "Shows the options and ends.",
     OnCommandLine | WithSuite, [](Options& o, std::string_view, const ReadContext&) { return o.help = true; }},
    {"--version", "", "", "",
     "show the version",
     "Shows the version and ends.",
     OnCommandLine | WithSuite, [](Options& o, std::string_view, const ReadContext&) { return o.version = true; }},
});

} // namespace

std::span<const OptionRow> optionTable()
{
    return Table;
}

std::string_view romOperandDescription()
{
    return RomDescription;
}

} // namespace runner
