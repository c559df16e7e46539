/*
 * Turns the options' screens, expected pictures, expected states and memory expectations into a
 * list of checks, takes each check when the run reaches its moment, and settles what is left at
 * the end. prepareCheckpoints must run first: it stores the verdict and the --update flag in the
 * Checkpoints, and reads expected pictures and states before any step. takeCheck writes or
 * compares one check against the machine and reports through that shared verdict.
 * finishCheckpoints then takes the checks without a moment, writes --memory and --state, reports
 * every check whose moment never came, and writes --diff from the first differing picture that
 * comparePicture kept.
 */
#include "frontends/runner/checkpoints.h"

#include <algorithm>

#include "frontends/runner/files.h"
#include "frontends/runner/trace.h"

namespace runner {

namespace {

using Kind = Check::Kind;

// Far larger than any state a file holds.
constexpr std::size_t MaxStateFileSize = 1 << 16;

bool writePicture(File& file, const Screen& screen, bool machineSize, std::string& problem)
{
    // An empty string from pictureBytes is how a failed PNG encoding shows, so the file is not
    // touched at all in that case.
    const std::string bytes = pictureBytes(screen, file.format, machineSize);
    if (bytes.empty()) {
        problem = "cannot write " + quotedName(file.path) + ": the PNG image could not be made";
        return false;
    }
    return writeWholeOutput(file, bytes, problem);
}

void comparePicture(Checkpoints& c, Check& check, const Screen& screen)
{
    std::string problem;
    // A picture whose pixels were dropped after preparing is read again here. If that read fails,
    // the check is marked unreadable and counts as a Failure rather than a difference.
    if (!check.expected) {
        check.expected = readExpectedPicture(*check.file, problem); // a PNG of the screen's size
    }
    if (!check.expected) {
        check.readable = false;
        check.line = problem;
        c.verdict->add(Failure, problem);
        return;
    }
    const std::string subject = takenAt("the picture", check.moment);
    check.comparison = compareScreen(screen, *check.expected, check.file->path, subject);
    check.line = check.comparison.line;
    if (!check.comparison.matches) {
        c.verdict->add(Differs, check.line);
        check.differenceText = subject + " and " + quotedName(check.file->path) + ":\n" +
                               differenceText(screen, *check.expected);
        // Only the first differing picture is kept for --diff, so later differences leave the
        // saved run, splash flag and expected picture as they are.
        if (!c.differingRun) {
            c.differingRun = screen.frameBuffer;
            c.differingSplash = screen.splash;
            c.differingExpected = check.expected;
        }
    }
    // As in prepareCheckpoints, a picture read without kept pixels is not held between
    // comparisons, so the next comparison of this check reads the file again.
    if (!check.expected->pixels) {
        check.expected.reset();
    }
}

// Reads exactly as many bytes as are expected, starting at the expected address, so both ranges
// given to std::mismatch have the same length. For example, 3 bytes expected at address 256 that
// differ only in the third byte report the first difference at 258.
void compareMemory(Checkpoints& c, Check& check, const lumvexor::MachineState& state)
{
    const MemoryExpectation& expected = *check.memory;
    check.found.clear();
    for (std::size_t k = 0; k < expected.bytes.size(); ++k) {
        check.found.push_back(lumvexor::readByte(state, expected.address + static_cast<std::int32_t>(k)));
    }
    const auto differs = std::mismatch(check.found.begin(), check.found.end(), expected.bytes.begin());
    if (differs.first != check.found.end()) {
        const auto first = expected.address + static_cast<std::int32_t>(differs.first - check.found.begin());
        check.line = takenAt("the memory at " + addressText(expected.address), expected.moment) + " is " +
                     hexBytes(check.found) + ", not " + hexBytes(expected.bytes) + "; the first difference at " +
                     addressText(first);
        c.verdict->add(Differs, check.line);
    }
}

} // namespace

// A file that cannot be read does not stop the loop, so every such problem reaches the verdict.
// Its check is still added, and the result becomes false.
bool prepareCheckpoints(Checkpoints& c, Options& options, Verdict& verdict)
{
    c.verdict = &verdict;
    c.update = options.update;
    bool ready = true;
    // The files are in the order of the table: the screens, the pictures, the states.
    for (File& file : options.files) {
        Check check{.file = &file, .moment = file.moment};
        std::string problem;
        if (file.kind == FileKind::Screen) {
            check.kind = Kind::Screen;
        } else if (file.kind == FileKind::ExpectedPicture) {
            check.kind = Kind::Picture;
            // With --update, a PNG keeps the size of the one it replaces, whatever that shows.
            check.machineSizePng = options.update && isMachineSizePng(file);
            // With --update the expected picture is never read, so readable stays false and the
            // file is only written when its moment comes.
            check.expected = options.update ? std::nullopt : readExpectedPicture(file, problem);
            check.readable = check.expected.has_value();
            if (check.expected && !check.expected->pixels) {
                check.expected.reset(); // read again when it is compared
            }
            check.line = problem;
        } else if (file.kind == FileKind::ExpectedState) {
            check.kind = Kind::State;
            std::string bytes;
            // A file that cannot be read keeps its problem as readInputFile gave it; only a parse
            // failure gets the file's shown name put in front.
            if (readInputFile(file.path, MaxStateFileSize, bytes, problem) &&
                !parseExpectedState(bytes, check.state, problem)) {
                problem = shownName(file.path) + ": " + problem;
            }
        } else {
            // Files of other kinds, such as the ROM image, get no check.
            continue;
        }
        if (!problem.empty()) {
            verdict.add(Failure, problem);
            ready = false;
        }
        c.checks.push_back(std::move(check));
    }
    // Memory checks come after every file check. The checks point into options.files and
    // options.expectedMemory, so the options must outlive the checkpoints.
    for (const MemoryExpectation& memory : options.expectedMemory) {
        c.checks.push_back({.kind = Kind::Memory, .memory = &memory, .moment = memory.moment});
    }
    return ready;
}

void takeCheck(Checkpoints& c, Check& check, const lumvexor::Machine& machine, std::uint64_t steps)
{
    // The check is marked reached before anything else, so finishCheckpoints never reports it as
    // unreached, even when writing or comparing fails.
    check.reached = true;
    std::string problem;
    switch (check.kind) {
    case Kind::Screen:
        if (!writePicture(*check.file, screenOf(machine), false, problem)) {
            c.verdict->add(Failure, problem);
        }
        return;
    case Kind::Picture:
        if (!c.update) {
            comparePicture(c, check, screenOf(machine));
        } else if (!(check.updated = writePicture(*check.file, screenOf(machine), check.machineSizePng, problem))) {
            check.line = problem;
            c.verdict->add(Failure, problem);
        }
        return;
    case Kind::State: {
        // Each differing field gives its own Differs line, all led by the same subject.
        check.differences = stateDifferences(check.state, machine.state, steps);
        const std::string subject =
            takenAt("the state", check.moment) + " differs from " + quotedName(check.file->path) + ": ";
        for (const std::string& difference : check.differences) {
            c.verdict->add(Differs, subject + difference);
        }
        return;
    }
    case Kind::Memory:
        compareMemory(c, check, machine.state);
        return;
    }
}

void finishCheckpoints(Checkpoints& c, Options& options, const lumvexor::Machine& machine, std::uint64_t steps,
                       const std::string& ended)
{
    for (Check& check : c.checks) {
        // Checks without a moment are taken before the end files are written, so their lines come
        // first among the end's lines.
        if (!check.moment) {
            takeCheck(c, check, machine, steps);
        }
    }
    // The memory, address 0 first, and the registers as a line of the trace led by the
    // steps made, with the instruction at PC.
    const auto& memory = machine.state.memory;
    char state[OutputStream::MaxLine];
    DelayTimerText delayText;
    // The state line goes into a buffer of one output line, and the newline is added after the end
    // pointer that writeTraceState returns.
    char* end = writeTraceState(state, steps, machine.state, lumvexor::instructionAtPC(machine.state), delayText);
    *end++ = '\n';
    std::string problem;
    for (const auto& [kind, bytes] : {
             std::pair{FileKind::Memory, std::string_view(reinterpret_cast<const char*>(memory.data()), memory.size())},
             std::pair{FileKind::State, std::string_view(state, end)}}) {
        // A file is written only when its option was given, and a failed write is reported without
        // stopping the other file.
        if (File* file = fileOf(options, kind); file != nullptr && !writeWholeOutput(*file, bytes, problem)) {
            c.verdict->add(Failure, problem);
        }
    }
    for (Check& check : c.checks) {
        // Only checks that have a moment the run never reached are reported here; the ones without
        // a moment were just taken.
        if (!check.moment || check.reached) {
            continue;
        }
        const std::string what = check.kind == Kind::Memory  ? "no memory for --expect-memory " + check.memory->text
                                 : check.kind == Kind::State ? "no state for " + quotedName(check.file->path)
                                                             : "no picture for " + quotedName(check.file->path);
        const std::string line = what + ": the run ended " + ended + ", before " +
                                 (check.moment->inFrames ? "the end of " : "") + momentPhrase(*check.moment);
        // Picture and memory checks keep the line; state checks leave their line empty.
        if (check.kind == Kind::Picture || check.kind == Kind::Memory) {
            check.line = line;
        }
        c.verdict->add(Differs, line);
    }
    // --diff is written only when some picture differed. An empty PNG counts as a Failure, the
    // same way it does in writePicture.
    if (File* diff = fileOf(options, FileKind::Diff); diff != nullptr && c.differingRun) {
        const std::string png = differencePng({*c.differingRun, c.differingSplash}, *c.differingExpected);
        if (png.empty()) {
            c.verdict->add(Failure, "cannot write " + quotedName(diff->path) + ": the PNG image could not be made");
        } else if (!writeWholeOutput(*diff, png, problem)) {
            c.verdict->add(Failure, problem);
        }
    }
}

} // namespace runner
