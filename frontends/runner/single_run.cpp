#include "frontends/runner/single_run.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "core/machine.h"
#include "frontends/runner/checkpoints.h"
#include "frontends/runner/files.h"
#include "frontends/runner/host.h"
#include "frontends/runner/report.h"
#include "frontends/runner/run.h"
#include "frontends/runner/run_files.h"
#include "frontends/runner/trace.h"

namespace runner {

namespace {

using lumvexor::Machine;

// The load sequence of start-up or of Open ROM image, then the pokes. False when
// the program is not to run: the ROM image cannot be read, or --strict refuses it.
bool loadProgram(Machine& machine, const Options& options, Verdict& verdict)
{
    if (!options.romPath) {
        lumvexor::loadBootProgramSequence(machine);
    } else {
        const std::string& path = *options.romPath;
        if (const auto why = whyUnreadable(path)) {
            verdict.add(Failure, shownName(path) + ": " + *why);
            return false;
        }
        machine.host.romPath = path;
        lumvexor::loadRomImageSequence(machine);
        if (machine.state.shortfalls.romImageUnopened) {
            verdict.add(Failure, shownName(path) + ": it could not be opened");
            return false;
        }
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(path, error);
        if (machine.state.shortfalls.romImageCutOff) {
            const std::string line = shownName(path) + " holds " + std::to_string(size) + " bytes, more than the " +
                                     std::to_string(lumvexor::MaxRomImageSize) + " that load";
            if (options.strict) {
                verdict.add(StrictStop, line + "; --strict refuses it");
                return false;
            }
            verdict.messages->say("warning: " + line + ": the rest is left out");
        } else if (!error && size == 0) {
            verdict.messages->say("warning: " + shownName(path) + " is empty: the machine runs over zeros");
        }
    }
    machine.host.speed = options.speed;
    for (const Poke& poke : options.pokes) {
        lumvexor::writeByte(machine.state, poke.address, poke.value);
    }
    return true;
}

// "after step 240 (in slice 12)": where a run ended, for the moments it never reached.
std::string endedText(const RunResult& result, bool countedInFrames)
{
    return "after step " + std::to_string(result.steps) +
           (countedInFrames ? " (in slice " + std::to_string(result.frames) + ")" : "");
}

std::string unrecognisedLine(const lumvexor::Shortfalls& shortfalls)
{
    return instructionText(shortfalls.unrecognised.firstInstruction) + " at " +
           addressText(shortfalls.unrecognised.firstAddress);
}

// How the run ended, where that is a problem.
void judgeEnd(const Options& options, const RunResult& result, const Machine& machine, Verdict& verdict)
{
    const std::string steps = std::to_string(result.steps) + " steps";
    switch (result.end) {
    case RunEnd::StrictStop:
        verdict.add(StrictStop, "step " + std::to_string(result.steps) + ": " +
                                    unrecognisedLine(machine.state.shortfalls) +
                                    " is no instruction of this machine; --strict ends the run here");
        return;
    case RunEnd::BadHold:
        verdict.add(UsageError, result.problem);
        return;
    case RunEnd::Timeout: {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", *options.timeoutSeconds);
        verdict.add(TimedOut, "--timeout " + std::string(seconds) + " ended the run after " + steps +
                                  (options.frames ? " (in slice " + std::to_string(result.frames) + ")" : ""));
        return;
    }
    case RunEnd::Bound:
        if (options.untilHalt) {
            const std::string bound =
                options.frames ? std::to_string(*options.frames) + " frames (" + steps + ")" : steps;
            verdict.add(NoHalt, "no halt within " + bound +
                                    ": the program never jumped to itself, exited or waited for a key");
        }
        return;
    default:
        return;
    }
}

// Each output in place, or gone. The expected pictures of --update are put in place
// only when everything else went well, and never removed.
void commitOutputs(RunOutputs& outputs, Verdict& verdict, bool ran)
{
    std::vector<std::string> updated; // "'dark.txt', the picture after step 204"
    const bool keepUpdates = ran && verdict.status == Success;
    for (int index : outputs.updates) {
        OutputTarget& target = *outputs.at(index);
        if (!keepUpdates || !target.written) {
            discardOutput(target);
        } else if (std::string problem; !commitOutput(target, false, problem)) {
            verdict.add(Failure, problem);
        } else {
            updated.push_back(quotedName(target.file.path) + ", " +
                              (target.file.moment ? takenAt("the picture", target.file.moment) : "the picture at the end"));
        }
    }
    for (int index = 0; index < static_cast<int>(outputs.targets.size()); ++index) {
        OutputTarget& target = *outputs.at(index);
        if (index == outputs.report || target.file.role == FileRole::ExpectedPicture) {
            continue;
        }
        if (std::string problem; !commitOutput(target, true, problem)) {
            verdict.add(Failure, problem);
        }
    }
    for (const std::string& written : updated) {
        verdict.messages->say("wrote " + written);
    }
    if (!outputs.updates.empty() && !keepUpdates) {
        verdict.messages->say("--update wrote nothing: the run failed, and the expected pictures stay as they were");
    }
}

void writeReport(OutputTarget& report, const RunSummary& summary, Verdict& verdict)
{
    std::string problem;
    if (!writeWholeOutput(report, reportText(summary), problem) || !commitOutput(report, true, problem)) {
        verdict.add(Failure, problem);
    }
}

} // namespace

RunOutcome runOnce(const Options& options, const Console& console, Messages& messages)
{
    const auto started = std::chrono::steady_clock::now();
    RunOutcome outcome;
    Verdict verdict{&messages};
    RunOutputs outputs = resolveOutputs(options, console);
    const auto machine = std::make_unique<Machine>();
    Host host;
    host.random.seed(options.seed);
    const HostBinding binding(host);
    Checkpoints checkpoints;
    // The outcome once the run has gone as far as it goes; `ended` says how a run
    // that went well ended.
    const auto finish = [&](const std::string& ended = {}) {
        outcome.status = verdict.status;
        outcome.why = verdict.status == Success && !ended.empty() ? ended : verdict.why;
        for (const PictureCheck& check : checkpoints.pictures) {
            if (!check.differenceText.empty()) {
                outcome.differences.push_back(check.differenceText);
            }
        }
        outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        return outcome;
    };

    // Nothing is written over an input or another output.
    if (const auto conflict = findConflict(fileUsesOf(options, outputs))) {
        verdict.add(UsageError, *conflict);
        return finish();
    }

    // Everything the run reads is read, and every output made ready, before the first
    // step: a long run never ends in a problem that was there at its start.
    bool ready = loadProgram(*machine, options, verdict);
    ready = prepareCheckpoints(checkpoints, options, verdict, outputs) && ready;
    for (OutputTarget& target : outputs.targets) {
        if (std::string problem; !prepareOutput(target, problem)) {
            verdict.add(Failure, problem);
            ready = false;
        }
    }
    OutputTarget* report = outputs.at(outputs.report);
    if (report != nullptr && !report->ready) {
        report = nullptr;
    }
    if (!ready) {
        commitOutputs(outputs, verdict, false);
        if (report != nullptr) {
            writeReport(*report, {verdict, nullptr, options.frames.has_value(), *machine, &checkpoints, 0}, verdict);
        }
        return finish();
    }

    // The run, with the trace and the tones written as it goes.
    const auto trace = std::make_unique<OutputFile>();
    const auto tones = std::make_unique<OutputFile>();
    RunPlan plan{options.frames ? 0 : options.steps, options.frames, options.untilHalt, options.strict,
                 options.timeoutSeconds, options.holds, &checkpoints, nullptr};
    std::string problem;
    if (OutputTarget* target = outputs.at(outputs.trace); target != nullptr) {
        if (openOutputFile(*target, *trace, problem)) {
            plan.trace = trace.get();
        } else {
            verdict.add(Failure, problem);
        }
    }
    if (OutputTarget* target = outputs.at(outputs.tones); target != nullptr) {
        if (openOutputFile(*target, *tones, problem)) {
            host.tones = tones.get();
        } else {
            verdict.add(Failure, problem);
        }
    }
    host.messages = &messages; // the program's own message boxes, as they come
    const RunResult result = runMachine(*machine, host, plan);
    host.messages = nullptr;
    for (const auto& [index, output] : {std::pair{outputs.trace, trace.get()}, std::pair{outputs.tones, tones.get()}}) {
        if (output->descriptor < 0) {
            continue;
        }
        if (closeOutputFile(*output, problem)) {
            outputs.at(index)->written = true;
        } else {
            verdict.add(Failure, problem);
        }
    }
    if (result.end == RunEnd::Interrupted) {
        for (OutputTarget& target : outputs.targets) {
            discardOutput(target);
        }
        outcome.signal = stopSignal().load();
        return finish();
    }
    if (options.benchmark) {
        const double rate = result.seconds > 0.0 ? static_cast<double>(result.steps) / result.seconds : 0.0;
        char line[128];
        const int length = std::snprintf(line, sizeof line, "%llu steps in %.6f s: %.0f steps/s\n",
                                         static_cast<unsigned long long>(result.steps), result.seconds, rate);
        if (!writeAll(console.out, {line, static_cast<std::size_t>(length)})) {
            verdict.add(Failure, "cannot write standard output: " + systemReason(errno));
        }
    }

    // What is due at the end.
    judgeEnd(options, result, *machine, verdict);
    takeEnd(checkpoints, *machine, result.steps);
    if (OutputTarget* target = outputs.at(outputs.memory);
        target != nullptr && !writeWholeOutput(*target, memoryBytes(*machine), problem)) {
        verdict.add(Failure, problem);
    }
    if (OutputTarget* target = outputs.at(outputs.state);
        target != nullptr && !writeWholeOutput(*target, stateLine(*machine, result.steps), problem)) {
        verdict.add(Failure, problem);
    }
    sayUnreached(checkpoints, endedText(result, options.frames.has_value()));
    writeDifference(checkpoints);
    const lumvexor::Shortfalls& shortfalls = machine->state.shortfalls;
    if (shortfalls.unrecognised.count > 0 && result.end != RunEnd::StrictStop) {
        const std::uint64_t count = shortfalls.unrecognised.count;
        messages.say("warning: " + std::to_string(count) +
                     (count == 1 ? " instruction that is none of this machine's was skipped: "
                                 : " instructions that are none of this machine's were skipped, the first ") +
                     unrecognisedLine(shortfalls));
    }

    commitOutputs(outputs, verdict, true);
    if (report != nullptr) {
        writeReport(*report, {verdict, &result, options.frames.has_value(), *machine, &checkpoints, host.toneRequests},
                    verdict);
    }
    return finish(endDescription(result, options.frames.has_value()));
}

void writeUsageReport(const std::string& reportPath, const std::vector<std::string>& words,
                      const std::string& problem, const Console& console)
{
    Options options;
    options.reportPath = reportPath;
    RunOutputs outputs = resolveOutputs(options, console);
    OutputTarget& report = outputs.targets.front();
    // Any other word may name a file the user meant as an input: none is written over.
    std::size_t naming = 0;
    for (const std::string& word : words) {
        const std::size_t equals = word.starts_with("--") ? word.find('=') : std::string::npos;
        const Place place = locate(equals == std::string::npos ? word : word.substr(equals + 1));
        naming += place.identity && report.place.identity && *place.identity == *report.place.identity ? 1 : 0;
    }
    if (naming > 1 && !report.quiet) {
        return;
    }
    if (report.kind == TargetKind::StandardOutput || report.kind == TargetKind::StandardError ||
        findConflict(fileUsesOf(options, outputs))) {
        return;
    }
    std::string ignored;
    if (!prepareOutput(report, ignored)) {
        return;
    }
    Messages silent;
    Verdict verdict{&silent};
    verdict.add(UsageError, problem);
    const auto machine = std::make_unique<Machine>();
    writeReport(report, {verdict, nullptr, false, *machine, nullptr, 0}, verdict);
}

} // namespace runner
