/*
 * Carries one run from start to end. loadProgram, the checkpoints and every output are prepared
 * first, and a failure in any of them skips straight to the finish with no result. Otherwise the
 * trace and tone streams are opened, runMachine steps the machine, and judgeEnd, the checkpoints
 * and warnOfSkipped add what the end calls for. Every problem goes through one Verdict, whose
 * gravest status becomes the outcome's. The finish lambda is the single exit: it commits or
 * discards the outputs through putInPlace unless a signal intervened, then copies the verdict,
 * differences and elapsed time into the Outcome.
 */
#include "frontends/runner/single_run.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "core/machine.h"
#include "frontends/runner/checkpoints.h"
#include "frontends/runner/host.h"
#include "frontends/runner/report.h"
#include "frontends/runner/run.h"
#include "frontends/runner/trace.h"

namespace runner {

namespace {

using lumvexor::Machine;

// The load sequence of start-up or of Open ROM image, then the pokes. False when
// the program is not to run: the ROM image cannot be read, or --strict refuses it.
bool loadProgram(Machine& machine, const Options& options, Verdict& verdict)
{
    // With no ROM file named, the boot program is loaded in its place; the pokes below still
    // apply.
    if (const File* rom = fileOf(options, FileKind::Rom); rom == nullptr) {
        lumvexor::loadBootProgramSequence(machine);
    } else {
        const std::string& path = rom->path;
        // Checked before romPath is set, so an unreadable path never reaches the machine's loader
        // and is reported with its own reason.
        if (const auto why = whyUnreadable(path)) {
            verdict.add(Failure, shownName(path) + ": " + *why);
            return false;
        }
        machine.host.romPath = path;
        lumvexor::loadRomImageSequence(machine);
        // The loader records a failure to open in the shortfalls rather than returning it, so it
        // is read back here.
        if (machine.state.shortfalls.romImageUnopened) {
            verdict.add(Failure, shownName(path) + ": it could not be opened");
            return false;
        }
        std::error_code error;
        // The size is only for the messages below; an error is returned in the error_code rather
        // than thrown, and the empty-file warning is given only when the size was actually
        // obtained.
        const std::uintmax_t size = std::filesystem::file_size(path, error);
        if (machine.state.shortfalls.romImageCutOff) {
            const std::string line = shownName(path) + " holds " + std::to_string(size) + " bytes, more than the " +
                                     std::to_string(lumvexor::MaxRomImageSize) + " that load";
            // Without --strict a cut-off image is only a warning, and the run goes on over the
            // part that loaded.
            if (options.strict) {
                verdict.add(StrictStop, line + "; --strict refuses it");
                return false;
            }
            verdict.say("warning: " + line + ": the rest is left out");
        } else if (!error && size == 0) {
            verdict.say("warning: " + shownName(path) + " is empty: the machine runs over zeros");
        }
    }
    // Set after the load, and the pokes are written after it too, so a poke overrides whatever
    // byte the ROM image or boot program put at that address; with duplicate addresses the last
    // poke wins.
    machine.host.speed = options.speed;
    for (const Poke& poke : options.pokes) {
        lumvexor::writeByte(machine.state, poke.address, poke.value);
    }
    return true;
}

// "0123 at 0x0204": the first instruction of a kind the machine could not perform.
std::string skippedText(const lumvexor::SkippedInstructions& skipped)
{
    return instructionText(skipped.firstInstruction) + " at " + addressText(skipped.firstAddress);
}

// How the run ended, where that is a problem.
void judgeEnd(const Options& options, const RunResult& result, const Machine& machine, Verdict& verdict)
{
    const std::string steps = std::to_string(result.steps) + " steps";
    // The slice text is empty unless frames were asked for, e.g. " (in slice 3)".
    const std::string slice = options.frames ? " (in slice " + std::to_string(result.frames) + ")" : "";
    switch (result.end) {
    case RunEnd::StrictStop:
        // One line for each kind with a skipped instruction, all at the same step, so a stop that
        // met two kinds reports both; the status is StrictStop either way.
        for (const ShortfallKind& kind : shortfallKinds()) {
            if (const auto& skipped = machine.state.shortfalls.*kind.skipped; skipped.count > 0) {
                verdict.add(StrictStop, "step " + std::to_string(result.steps) + ": " + skippedText(skipped) + " " +
                                            kind.is + "; --strict ends the run here");
            }
        }
        return;
    case RunEnd::BadHold:
        // A hold that turned out unusable is the command line's fault, hence UsageError with the
        // run's own text.
        verdict.add(UsageError, result.problem);
        return;
    case RunEnd::Timeout: {
        char seconds[32];
        // %g prints the timeout as given: 2.5 as "2.5", 10 as "10". The optional is read
        // unchecked, so a Timeout end presumes a timeout was set.
        std::snprintf(seconds, sizeof seconds, "%g", *options.timeoutSeconds);
        verdict.add(TimedOut, "--timeout " + std::string(seconds) + " ended the run after " + steps + slice);
        return;
    }
    case RunEnd::Bound:
        // Reaching the bound is a problem only under --until-halt; otherwise it is how a bounded
        // run ends.
        if (options.untilHalt) {
            const std::string bound =
                options.frames ? std::to_string(*options.frames) + " frames (" + steps + ")" : steps;
            verdict.add(NoHalt, "no halt within " + bound +
                                    ": the program never jumped to itself, exited or waited for a key");
        }
        return;
    // Any other end, such as a halt, adds nothing here.
    default:
        return;
    }
}

// A line for each kind of instruction that the machine skipped.
void warnOfSkipped(const lumvexor::Shortfalls& shortfalls, Verdict& verdict)
{
    for (const ShortfallKind& kind : shortfallKinds()) {
        const lumvexor::SkippedInstructions& skipped = shortfalls.*kind.skipped;
        if (skipped.count > 0) {
            // With count 1 the line reads "warning: 1 <one>: 0123 at 0x0204"; with count 3 it
            // reads "warning: 3 <many>, the first 0123 at 0x0204", naming only the first
            // occurrence.
            verdict.say("warning: " + std::to_string(skipped.count) + " " +
                         (skipped.count == 1 ? kind.one + std::string(": ") : kind.many + std::string(", the first ")) +
                         skippedText(skipped));
        }
    }
}

// Each output in place, or gone, and the report last. The expected pictures of
// --update are put in place only when everything else went well, and never removed.
void putInPlace(Options& options, Verdict& verdict, bool ran, Outcome& outcome, const RunSummary& summary)
{
    // Any failure, before the run, during it or in judging it, leaves the expected pictures as
    // they were.
    const bool keepUpdates = ran && verdict.status == Success;
    std::string problem;
    for (File& expected : options.files) {
        if (expected.kind != FileKind::ExpectedPicture || !expected.output) {
            continue;
        }
        // A picture the run never wrote is discarded even when everything else succeeded.
        if (!keepUpdates || !expected.written) {
            discardOutput(expected);
        } else if (!commitOutput(expected, false, problem)) {
            verdict.add(Failure, problem);
        } else {
            // Collected rather than said at once, so these lines come after every commit and are
            // kept in the outcome.
            outcome.wrote.push_back("wrote " + quotedName(expected.path) + ", " +
                                    (expected.moment ? takenAt("the picture", expected.moment) : "the picture at the end"));
        }
    }
    // Every other output except the report is committed after the expected pictures; a failure
    // here does not undo pictures already put in place.
    for (File& file : options.files) {
        if (file.output && file.kind != FileKind::ExpectedPicture && file.kind != FileKind::Report &&
            !commitOutput(file, true, problem)) {
            verdict.add(Failure, problem);
        }
    }
    for (const std::string& line : outcome.wrote) {
        verdict.say(line);
    }
    // Said only when --update was asked, an expected picture is named and the pictures were not
    // kept.
    if (options.update && !keepUpdates && fileOf(options, FileKind::ExpectedPicture) != nullptr) {
        verdict.say("--update wrote nothing: the run failed, and the expected pictures stay as they were");
    }
    // The report goes last, after every other commit, and only when its output was made ready; its
    // whole text is written before it is committed.
    if (File* report = fileOf(options, FileKind::Report); report != nullptr && report->ready &&
        (!writeWholeOutput(*report, reportText(summary), problem) || !commitOutput(*report, true, problem))) {
        verdict.add(Failure, problem);
    }
}

} // namespace

Outcome runOnce(Options& options, const Console& console, int linesTo)
{
    // The clock starts before anything is loaded, so outcome.seconds covers loading, preparing,
    // the run and putting outputs in place.
    const auto started = std::chrono::steady_clock::now();
    Outcome outcome;
    Verdict verdict{linesTo};
    const auto machine = std::make_unique<Machine>();
    Host host;
    // Seeding the host's generator from the options makes two runs with the same seed draw the
    // same random values.
    host.random.seed(options.seed);
    // The binding lives until the function returns, so the host stays bound to this thread through
    // the run and the finish.
    const HostBinding binding(host);
    Checkpoints checkpoints;
    std::optional<RunResult> result; // once the program ran
    // The outcome once the run has gone as far as it goes: its outputs put in place,
    // unless a signal has asked the program to stop.
    const auto finish = [&] {
        // Built at the finish, so the summary reflects the verdict, result and tones as they stand
        // after everything else; a null result means the program never ran.
        const RunSummary summary{verdict, result ? &*result : nullptr, options.frames.has_value(), *machine,
                                 &checkpoints, host.toneRequests};
        // An interrupted run skips putInPlace altogether; otherwise unlessStopped tells whether a
        // signal cut the putting in place short.
        outcome.finished = (!result || result->end != RunEnd::Interrupted) &&
                           unlessStopped([&] { putInPlace(options, verdict, result.has_value(), outcome, summary); });
        // An unfinished run leaves no output behind: each file of the options is discarded.
        if (!outcome.finished) {
            for (File& file : options.files) {
                discardOutput(file);
            }
        }
        outcome.status = verdict.status;
        // A successful run is described by how it ended; any other status keeps the first line of
        // the gravest problem, e.g. a run that never started keeps loadProgram's failure.
        outcome.why = verdict.status == Success && result ? endDescription(*result, options.frames.has_value())
                                                          : verdict.why;
        outcome.lines = verdict.lines;
        for (const Check& check : checkpoints.checks) {
            if (!check.differenceText.empty()) {
                outcome.differences.push_back(check.differenceText);
            }
        }
        outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        return outcome;
    };

    // Everything the run reads is read, and every output made ready, before the first
    // step: a long run never ends in a problem that was there at its start.
    bool ready = loadProgram(*machine, options, verdict);
    // The call comes before the && so the checkpoints are prepared, and their problems reported,
    // even when loading failed.
    ready = prepareCheckpoints(checkpoints, options, verdict) && ready;
    std::string problem;
    for (File& file : options.files) {
        // The loop continues past a failure, so every unwritable output is reported at once.
        if (file.output && !prepareOutput(file, problem)) {
            verdict.add(Failure, problem);
            ready = false;
        }
    }
    if (!ready) {
        return finish();
    }

    // The run, with the trace and the tones written as it goes.
    OutputStream trace;
    OutputStream tones;
    const auto open = [&](FileKind kind, OutputStream& stream) -> OutputStream* {
        File* file = fileOf(options, kind);
        if (file != nullptr && !openOutput(*file, stream, problem)) {
            verdict.add(Failure, problem);
        }
        // A failure to open adds Failure but the run still goes on; a stream whose descriptor is
        // not open yields null, as does a kind with no file.
        return file != nullptr && stream.descriptor >= 0 ? &stream : nullptr;
    };
    OutputStream* traceStream = open(FileKind::Trace, trace);
    host.tones = open(FileKind::Tones, tones);
    host.messages = &verdict; // the program's own message boxes, as they come
    result = runMachine(*machine, host, options, checkpoints, traceStream);
    // Cleared once runMachine returns, so the host refers to the verdict only while the run uses
    // it.
    host.messages = nullptr;
    // Both streams are closed whether or not they were opened; a write that fails late, on a full
    // disk say, shows here.
    for (OutputStream* stream : {&trace, &tones}) {
        if (!closeOutput(*stream, problem)) {
            verdict.add(Failure, problem);
        }
    }
    // An interrupted run is not judged; the finish then discards its outputs.
    if (result->end == RunEnd::Interrupted) {
        return finish();
    }
    if (options.benchmark) {
        // Zero seconds gives a rate of 0 instead of a division by zero; 1000000 steps in 0.5 s
        // prints "1000000 steps in 0.500000 s: 2000000 steps/s".
        const double rate = result->seconds > 0.0 ? static_cast<double>(result->steps) / result->seconds : 0.0;
        char line[128];
        const int length = std::snprintf(line, sizeof line, "%llu steps in %.6f s: %.0f steps/s\n",
                                         static_cast<unsigned long long>(result->steps), result->seconds, rate);
        if (!writeAll(console.out, {line, static_cast<std::size_t>(length)})) {
            // errno is whatever writeAll left, EIO when the descriptor took no bytes.
            verdict.add(Failure, "cannot write standard output: " + systemReason(errno));
        }
    }

    // What is due at the end.
    judgeEnd(options, *result, *machine, verdict);
    // The label names where the end fell, e.g. "after step 500 (in slice 3)" with frames, or
    // "after step 500" without.
    finishCheckpoints(checkpoints, options, *machine, result->steps,
                      "after step " + std::to_string(result->steps) +
                          (options.frames ? " (in slice " + std::to_string(result->frames) + ")" : ""));
    // After a strict stop judgeEnd has already named each skipped kind, so these warnings would
    // repeat them.
    if (result->end != RunEnd::StrictStop) {
        warnOfSkipped(machine->state.shortfalls, verdict);
    }
    return finish();
}

} // namespace runner
